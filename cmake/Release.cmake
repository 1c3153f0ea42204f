# The shipped plug-in: lean link, no time stamp from the linker, a fixed
# image base, and a post-link step that writes the stripped DLL that tests,
# tools and the package use, plus its debug file. The stripped files carry
# VX_RELEASE_EPOCH (cmake/ReleaseInfo.cmake) as their time stamp.

# The unstripped link output stays in link/; ${CMAKE_BINARY_DIR}/<name>.dll
# is the stripped file that is shipped and that every suite loads.
#   vx_release_dll(target [IMAGE_BASE address])   (default 0x674c0000)
function(vx_release_dll target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "IMAGE_BASE" "")
  if(NOT arg_IMAGE_BASE)
    set(arg_IMAGE_BASE 0x674c0000)
  endif()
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
    # ld would derive the base from the output file's name. Fixed, it is
    # the same for every build, and crash addresses are read against it.
    -Wl,--image-base,${arg_IMAGE_BASE})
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
