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
