# MLT's Windows build asks for dlfcn-win32; the calls are in our dlfcn.h here.
if(NOT TARGET dlfcn-win32::dl)
  add_library(dlfcn-win32::dl INTERFACE IMPORTED)
  set_target_properties(dlfcn-win32::dl PROPERTIES
                        INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_CURRENT_LIST_DIR})
endif()
