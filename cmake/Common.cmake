# Our own targets link vx_warnings; third-party code (GoogleTest) is left alone.
add_library(vx_warnings INTERFACE)
target_compile_options(vx_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Werror)

set(VX_GOOGLETEST_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")

# GoogleTest built from source with this tree's compiler and flags.
macro(vx_use_googletest)
  if(NOT TARGET gtest)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${VX_GOOGLETEST_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
  include(GoogleTest)
endmacro()

# Compile options of the code that goes into the shipped plug-in (plug-in,
# effect and imaging sources). The toolchain's file fills it where that code
# is built for the plug-in; tests, tools and benchmarks never link it.
add_library(vx_dll_code INTERFACE)

# The coverage the fuzzers steer by, compiled into the code they test, once:
# the fuzzers and the ordinary tests link the same objects, and the sanitizer
# runtime answers the hooks where no fuzzer is linked. Clang under the
# sanitizers only (the native tree).
function(vx_fuzz_instrument target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND VX_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

