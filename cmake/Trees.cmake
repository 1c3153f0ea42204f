# What a tree builds. Each tree is described once, by its presets in
# CMakePresets.json (the hidden "tree" preset says what each variable
# holds); this file takes the configure preset's word for it.
set(VX_SETUP "" CACHE STRING "The file in cmake/ with the tree's flags, without .cmake")
set(VX_PRODUCTS "" CACHE STRING "Folders always built")
set(VX_TESTS "" CACHE STRING "Folders built with BUILD_TESTING")
set(VX_TEST_SUBJECTS "" CACHE STRING "Folders under tests/ that tests/CMakeLists.txt adds")
set(VX_BENCHES "" CACHE STRING "Folders built with VX_BENCHMARKS")

if(NOT VX_SETUP OR NOT VX_PRODUCTS)
  message(FATAL_ERROR "A tree is configured by its preset: cmake --preset NAME "
                      "(cmake --list-presets names them)")
endif()
set(VX_SETUP_FILE ${CMAKE_CURRENT_LIST_DIR}/${VX_SETUP}.cmake)
if(NOT EXISTS ${VX_SETUP_FILE})
  message(FATAL_ERROR "VX_SETUP is '${VX_SETUP}'; expected the name of a file in cmake/")
endif()
foreach(dir ${VX_PRODUCTS} ${VX_TESTS} ${VX_BENCHES})
  if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${dir})
    message(FATAL_ERROR "the tree's preset names '${dir}', which is no folder of the project")
  endif()
endforeach()
foreach(subject ${VX_TEST_SUBJECTS})
  if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/${subject})
    message(FATAL_ERROR "the tree's preset names the subject '${subject}', which is no folder of tests/")
  endif()
endforeach()
