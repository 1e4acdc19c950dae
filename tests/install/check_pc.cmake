# zelmicspi.pc for the prefixes and directories a user installs with: the
# file cmake/write_pc.cmake writes must let pkg-config give the right
# folders, with no doubled slash, whatever the prefix's spelling and whether
# CMAKE_INSTALL_LIBDIR is relative or absolute; and a relocatable one (the
# Windows zips') must give the folders of wherever it is unpacked.
#
#   cmake -DWORK=DIR -P check_pc.cmake
cmake_minimum_required(VERSION 3.20)

# prefix | libdir | includedir | relocatable | the libdir and the -I flag
# pkg-config must give. A relocatable file is written to
# <case folder>/<libdir>/pkgconfig, and "@" in an expected folder is that
# case folder, as if the tree were unpacked there.
set(cases
    "/opt/z|lib|include|OFF|/opt/z/lib|-I/opt/z/include/zelmicspi"
    "/opt/z/|lib/x86_64-linux-gnu|include|OFF|/opt/z/lib/x86_64-linux-gnu|-I/opt/z/include/zelmicspi"
    "/opt/z|/srv/abs/lib|/srv/abs/include|OFF|/srv/abs/lib|-I/srv/abs/include/zelmicspi"
    "/|lib|include|OFF|/lib|-I/include/zelmicspi"
    "/home/builder/stage|lib|include|ON|@/lib|-I@/include/zelmicspi"
    "/home/builder/stage|lib/x86_64-linux-gnu/|include|ON|@/lib/x86_64-linux-gnu|-I@/include/zelmicspi")

set(failures "")
set(index 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 zelmicspi_pc_prefix)
    list(GET fields 1 zelmicspi_pc_libdir)
    list(GET fields 2 zelmicspi_pc_includedir)
    list(GET fields 3 zelmicspi_pc_relocatable)
    list(GET fields 4 expected_libdir)
    list(GET fields 5 expected_cflags)
    set(zelmicspi_pc_version 1.2.3)
    set(zelmicspi_pc_url https://example.invalid/)
    math(EXPR index "${index} + 1")
    set(folder ${WORK}/${index})
    file(REMOVE_RECURSE ${folder})
    if(zelmicspi_pc_relocatable)
        set(pcdir ${folder}/${zelmicspi_pc_libdir}/pkgconfig)
    else()
        set(pcdir ${folder})
    endif()
    set(zelmicspi_pc_output ${pcdir}/zelmicspi.pc)
    include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/write_pc.cmake)
    string(REPLACE "@" "${folder}" expected_libdir "${expected_libdir}")
    string(REPLACE "@" "${folder}" expected_cflags "${expected_cflags}")

    foreach(query libdir cflags)
        if(query STREQUAL "libdir")
            set(option --variable=libdir)
        else()
            set(option --cflags-only-I)
        endif()
        execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pcdir}
                pkg-config ${option} zelmicspi
            OUTPUT_VARIABLE actual OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        if(zelmicspi_pc_relocatable)
            # ${pcfiledir}/../.. is right, and pkg-config leaves it as it is.
            string(REGEX REPLACE "^-I" "" actual_path "${actual}")
            cmake_path(NORMAL_PATH actual_path)
            string(REGEX REPLACE "/$" "" actual_path "${actual_path}")
            if(query STREQUAL "cflags")
                set(actual "-I${actual_path}")
            else()
                set(actual "${actual_path}")
            endif()
        endif()
        if(NOT actual STREQUAL expected_${query})
            string(APPEND failures "\n  prefix ${zelmicspi_pc_prefix}, libdir ${zelmicspi_pc_libdir}, "
                "relocatable ${zelmicspi_pc_relocatable}, ${query}: '${actual}', expected '${expected_${query}}'")
        endif()
    endforeach()
endforeach()

if(failures)
    message(FATAL_ERROR "zelmicspi.pc gives the wrong folders:${failures}")
endif()
