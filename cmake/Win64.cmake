# The 64-bit Windows tree: vexelchroma.dll, the frei0r plug-in of the
# editors' Windows builds, and its tests.
# The Windows of this tree's Wine prefix (cmake/wine-run.sh).
set(VX_WINE_ARCH win64 CACHE INTERNAL "")
# Tests: only system DLLs at run time, so libgcc, libstdc++ and winpthreads
# go in statically. No link time stamp in any PE file.
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp)

# The plug-in throws nothing and asks no type at run time: no C++ runtime.
# Unwind tables stay: on x86-64 Windows they are how the system walks the
# stack through the plug-in (the host's exceptions, its crash reports).
# -g feeds vexelchroma.dll.debug, with paths relative to the source tree.
target_compile_options(vx_dll_code INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>
  -ffunction-sections -fdata-sections -g
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
  -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)

include(${CMAKE_CURRENT_LIST_DIR}/Release.cmake)
