# zelmicspi.pc for the prefixes and directories a user installs with: the
# file cmake/write_pc.cmake writes must let pkg-config give the right
# folders, with no doubled slash, whatever the prefix's spelling and whether
# CMAKE_INSTALL_LIBDIR is relative or absolute.
#
#   cmake -DWORK=DIR -P check_pc.cmake
cmake_minimum_required(VERSION 3.20)

# prefix | libdir | includedir | the libdir and includedir pkg-config must give
set(cases
    "/opt/z|lib|include|/opt/z/lib|/opt/z/include"
    "/opt/z/|lib/x86_64-linux-gnu|include|/opt/z/lib/x86_64-linux-gnu|/opt/z/include"
    "/opt/z|/srv/abs/lib|/srv/abs/include|/srv/abs/lib|/srv/abs/include"
    "/|lib|include|/lib|/include")

set(failures "")
set(index 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 zelmicspi_pc_prefix)
    list(GET fields 1 zelmicspi_pc_libdir)
    list(GET fields 2 zelmicspi_pc_includedir)
    list(GET fields 3 expected_libdir)
    list(GET fields 4 expected_includedir)
    set(zelmicspi_pc_version 1.2.3)
    math(EXPR index "${index} + 1")
    set(zelmicspi_pc_output ${WORK}/${index}/zelmicspi.pc)
    include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/write_pc.cmake)

    foreach(variable libdir includedir)
        execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${WORK}/${index}
                pkg-config --variable=${variable} zelmicspi
            OUTPUT_VARIABLE actual OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        if(NOT actual STREQUAL expected_${variable})
            string(APPEND failures "\n  prefix ${zelmicspi_pc_prefix}, ${variable} "
                "${zelmicspi_pc_${variable}}: '${actual}', expected '${expected_${variable}}'")
        endif()
    endforeach()
endforeach()

if(failures)
    message(FATAL_ERROR "zelmicspi.pc gives the wrong folders:${failures}")
endif()
