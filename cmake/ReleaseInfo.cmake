# What every build tree says about its release: the version, from
# project(VERSION), and the time stamp of its release files.
#   version/vx_version.h         VX_VERSION_MAJOR .. VX_VERSION_TWEAK and VX_VERSION,
#                        for the code and the resources (target vx_version);
#   release-info.txt     version=... and source_date_epoch=..., for the package
#                        scripts and the release checks.

if(NOT PROJECT_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "project(VERSION) must have four numbers, got '${PROJECT_VERSION}'")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${CMAKE_BINARY_DIR}/version/vx_version.h
               @ONLY)
add_library(vx_version INTERFACE)
target_include_directories(vx_version INTERFACE ${CMAKE_BINARY_DIR})

# PE time stamp of the stripped files and time of the package's members:
# the commit's time, so the same commit gives the same bytes.
set(VX_SOURCE_DATE_EPOCH "" CACHE STRING "Time stamp of release files (default: commit time)")
set(vx_fallback_epoch 1700000000)  # a source tree without git
if(NOT VX_SOURCE_DATE_EPOCH STREQUAL "")
  set(vx_epoch ${VX_SOURCE_DATE_EPOCH})
elseif(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(vx_epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE vx_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE vx_git_status ERROR_QUIET)
  if(NOT vx_git_status EQUAL 0 OR NOT vx_epoch MATCHES "^[0-9]+$")
    set(vx_epoch ${vx_fallback_epoch})
  endif()
  # HEAD's log grows with every commit or checkout: configure again then.
  execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} rev-parse --path-format=absolute
                          --git-path logs/HEAD
                  OUTPUT_VARIABLE vx_head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(vx_head_log AND EXISTS ${vx_head_log})
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${vx_head_log})
  endif()
endif()
if(NOT vx_epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "VX_SOURCE_DATE_EPOCH/SOURCE_DATE_EPOCH must be seconds, got '${vx_epoch}'")
endif()
set(VX_RELEASE_EPOCH ${vx_epoch})

file(WRITE ${CMAKE_BINARY_DIR}/release-info.txt
     "version=${PROJECT_VERSION}\nsource_date_epoch=${VX_RELEASE_EPOCH}\n")
