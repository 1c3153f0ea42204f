# The build trees, each in one call: what it builds. A preset names its tree
# in VX_TREE; without one, a Windows toolchain builds win32 and any other
# native. SETUP names the file in cmake/ with the tree's flags; the folders
# after PRODUCTS are always built, those after TESTS with BUILD_TESTING,
# those after BENCHES with VX_BENCHMARKS; SUBJECTS are the folders under
# tests/ that tests/CMakeLists.txt adds.
function(vx_tree name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SETUP" "PRODUCTS;TESTS;SUBJECTS;BENCHES")
  set_property(GLOBAL APPEND PROPERTY VX_TREES ${name})
  if(name STREQUAL VX_TREE)
    set(VX_SETUP ${CMAKE_CURRENT_LIST_DIR}/${arg_SETUP}.cmake PARENT_SCOPE)
    set(VX_PRODUCT_DIRS ${arg_PRODUCTS} PARENT_SCOPE)
    set(VX_TEST_DIRS ${arg_TESTS} PARENT_SCOPE)
    set(VX_TEST_SUBJECTS ${arg_SUBJECTS} PARENT_SCOPE)
    set(VX_BENCH_DIRS ${arg_BENCHES} PARENT_SCOPE)
  endif()
endfunction()

if(WIN32)
  set(default_tree win32)
else()
  set(default_tree native)
endif()
set(VX_TREE ${default_tree} CACHE STRING "The build tree: what it builds (cmake/Trees.cmake)")

# The 32-bit Windows DLL, its tools and its tests under Wine.
vx_tree(win32 SETUP Win32 PRODUCTS imaging plugin hostkit tools
              TESTS tests SUBJECTS support imaging effect dialog sequence hostkit tools release
                    selftest
              BENCHES bench/common bench/win32 bench/pipe)
# The 64-bit Windows frei0r plug-in for the editors, tested under Wine, in
# MLT built for Windows too.
vx_tree(win64 SETUP Win64 PRODUCTS imaging frei0r TESTS tests
              SUBJECTS support frei0r mlt-windows release)
# The image primitives and the frei0r plug-in under the sanitizers, the
# portable host code, the fuzzers.
vx_tree(native SETUP Native PRODUCTS imaging frei0r TESTS tools tests fuzz
               SUBJECTS support imaging effect frei0r tools
               BENCHES bench/common bench/native bench/pipe bench/frei0r)
# The frei0r plug-in as shipped, in its hosts and package.
vx_tree(frei0r SETUP Native PRODUCTS imaging frei0r
               TESTS tests SUBJECTS support frei0r debian-package editors)
# The imaging and frei0r tests on emulated processors.
vx_tree(emulated SETUP Native PRODUCTS imaging frei0r
                 TESTS tests SUBJECTS support imaging frei0r emulated)

get_property(trees GLOBAL PROPERTY VX_TREES)
set_property(CACHE VX_TREE PROPERTY STRINGS ${trees})
if(NOT VX_TREE IN_LIST trees)
  message(FATAL_ERROR "VX_TREE is '${VX_TREE}'; expected one of: ${trees}")
endif()
