# The shipped plug-in: lean link, no time stamp from the linker, a fixed
# image base, and a post-link step that writes the stripped DLL that tests,
# tools and the package use, plus its debug file.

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

# Read by scripts/dist.sh and the release checks.
file(WRITE ${CMAKE_BINARY_DIR}/release-info.txt
     "version=${PROJECT_VERSION}\nsource_date_epoch=${VX_RELEASE_EPOCH}\n")

# The unstripped link output stays in link/; ${CMAKE_BINARY_DIR}/<name>.dll
# is the stripped file that is shipped and that every suite loads.
function(vx_release_dll target)
  set(linked ${CMAKE_BINARY_DIR}/link)
  set(shipped ${CMAKE_BINARY_DIR}/${target}.dll)
  set(debug ${shipped}.debug)
  # Linked by the C driver: libstdc++ is not on the line, so a reference
  # into it fails the link instead of pulling it in. No thread library.
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${target}
    LINKER_LANGUAGE C
    RUNTIME_OUTPUT_DIRECTORY ${linked}
    ARCHIVE_OUTPUT_DIRECTORY ${linked}
    LINK_OPTIONS "")
  target_link_options(${target} PRIVATE
    -static-libgcc -no-pthread
    -Wl,--gc-sections -Wl,--no-insert-timestamp
    # ld would derive the base from the file name; this is the one it gave.
    -Wl,--image-base,0x674c0000)
  # CMake would add the C++ runtime for the C++ objects: not for this one.
  # Read per directory when the build is generated, hence the caller's scope.
  set(CMAKE_CXX_IMPLICIT_LINK_LIBRARIES "" PARENT_SCOPE)
  set(CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES "" PARENT_SCOPE)
  set(stamp ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VX_RELEASE_EPOCH})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${stamp} ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug}
    COMMAND ${stamp} ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${debug}
            $<TARGET_FILE:${target}> ${shipped}
    BYPRODUCTS ${shipped} ${debug}
    COMMENT "Stripping ${target}.dll; symbols to ${target}.dll.debug"
    VERBATIM)
endfunction()
