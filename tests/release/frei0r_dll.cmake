# What ships from the 64-bit Windows tree: vexelchroma.dll as an editor's
# loader and a crash reader see it, the editors' zip, and a second build from
# a copy of the tree.
set(VX_WIN7_IMPORT_LISTS ${CMAKE_CURRENT_SOURCE_DIR}/win7-x64 CACHE PATH
    "Names vexelchroma.dll may import from KERNEL32 and msvcrt, checked for Windows 7")

add_test(NAME release_frei0r_dll
         COMMAND ${VX_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/check_frei0r_dll.py
                 ${CMAKE_BINARY_DIR}/vexelchroma.dll
                 --debug ${CMAKE_BINARY_DIR}/vexelchroma.dll.debug
                 --lists ${VX_WIN7_IMPORT_LISTS}
                 --release-info ${CMAKE_BINARY_DIR}/release-info.txt
                 --nm ${CMAKE_NM} --addr2line ${CMAKE_ADDR2LINE})

set(package_dir ${CMAKE_CURRENT_BINARY_DIR}/package)
add_test(NAME release_frei0r_package_build
         COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/dist-win64.sh ${CMAKE_BINARY_DIR} ${package_dir}
                 ${PROJECT_VERSION} ${VX_RELEASE_EPOCH})
set_tests_properties(release_frei0r_package_build PROPERTIES FIXTURES_SETUP vx_win64_package)
add_test(NAME release_frei0r_package
         COMMAND ${VX_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/check_package.py
                 ${package_dir}/vexelchroma-${PROJECT_VERSION}-frei0r-win64.zip
                 --build ${CMAKE_BINARY_DIR} --source ${CMAKE_SOURCE_DIR} --layout win64)
set_tests_properties(release_frei0r_package PROPERTIES FIXTURES_REQUIRED vx_win64_package)

add_test(NAME release_frei0r_reproducible
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check_reproducible.sh
                 ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/reproduce win64)
set_tests_properties(release_frei0r_reproducible PROPERTIES TIMEOUT 600)
