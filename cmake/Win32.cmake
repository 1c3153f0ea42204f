# The Windows of this tree's Wine prefix (cmake/wine-run.sh): 32-bit, as the
# host application's.
set(VX_WINE_ARCH win32 CACHE INTERNAL "")
# The 32-bit Windows tree: RC for the dialog and version resources, ASM for
# the checked call thunks.
enable_language(RC)
enable_language(ASM)
# The host may call on a stack aligned to 4 bytes only: every function must
# assume so and realign itself where it keeps SSE data on the stack.
add_compile_options(-march=i686 -mtune=generic -mincoming-stack-boundary=2)
# Tests and tools: only system DLLs at run time, so libgcc, libstdc++ and
# winpthreads go in statically. No link time stamp in any PE file.
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp)

# The plug-in's own code throws nothing and asks no type at run time, so it
# needs none of the C++ runtime: no unwinder, demangler or thread library.
# -g feeds Vexelchroma.dll.debug. Its paths are relative to the source tree
# wherever it and the build tree lie (GCC takes the last map that matches).
target_compile_options(vx_dll_code INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>
  -fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections -g
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
  -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)

include(${CMAKE_CURRENT_LIST_DIR}/Release.cmake)

# Programs that run where the plug-in runs, Windows XP SP3 included, are
# compiled and linked by the win32-thread driver: its C++ runtime brings no
# winpthreads, which imports Vista's GetTickCount64. The rules are read per
# directory when the build is generated, hence the caller's scope: call it
# after the directory's add_subdirectory() calls so that the tests below keep
# the posix drivers (GoogleTest and std::thread need them).
function(vx_win32_thread_rules)
  string(REGEX REPLACE "-posix$" "-win32" cxx "${CMAKE_CXX_COMPILER}")
  if(cxx STREQUAL CMAKE_CXX_COMPILER OR NOT EXISTS ${cxx})
    message(FATAL_ERROR "no win32-thread driver beside ${CMAKE_CXX_COMPILER} (expected ${cxx})")
  endif()
  foreach(rule CMAKE_CXX_COMPILE_OBJECT CMAKE_CXX_LINK_EXECUTABLE)
    string(REPLACE "<CMAKE_CXX_COMPILER>" "${cxx}" value "${${rule}}")
    set(${rule} "${value}" PARENT_SCOPE)
  endforeach()
endfunction()

# A shipped program: in the top of the build tree, stripped in place, its
# symbols and lines in <program>.exe.debug beside it (paths relative to the source tree), and the
# source date as its PE time stamp.
function(vx_release_program target)
  target_compile_options(${target} PRIVATE -g -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
                                           -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
  set(stamp ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VX_RELEASE_EPOCH})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  set(debug ${CMAKE_BINARY_DIR}/${target}.exe.debug)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${stamp} ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug}
    COMMAND ${stamp} ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${debug}
            $<TARGET_FILE:${target}>
    BYPRODUCTS ${debug}
    COMMENT "Stripping ${target}.exe; symbols to ${target}.exe.debug"
    VERBATIM)
endfunction()
