# Write zelmicspi.pc from zelmicspi.pc.in for one install prefix. Included at
# install time (cmake/install.cmake), so that the file names the prefix the
# tree goes to (cmake --install --prefix, or a package's), not the one chosen
# at configure time; tests/install runs it with prefixes of its own:
#
#   cmake -Dzelmicspi_pc_prefix=P -Dzelmicspi_pc_libdir=lib
#         -Dzelmicspi_pc_includedir=include -Dzelmicspi_pc_version=x.y.z
#         -Dzelmicspi_pc_url=URL [-Dzelmicspi_pc_relocatable=ON]
#         -Dzelmicspi_pc_output=FILE -P write_pc.cmake
#
# The directories are CMAKE_INSTALL_LIBDIR and CMAKE_INSTALL_INCLUDEDIR:
# relative ones become ${prefix}/dir, absolute ones stay as given. The headers
# are in a zelmicspi folder below includedir.
#
# A relocatable file (the Windows zips, which are unpacked anywhere) finds
# its prefix from its own folder, ${pcfiledir}, which is
# <prefix>/<libdir>/pkgconfig, instead of naming the machine that made it.

# "/opt/z/" and "/" must not give "${prefix}/lib" a doubled slash.
string(REGEX REPLACE "/+$" "" ZELMICSPI_PC_PREFIX "${zelmicspi_pc_prefix}")
if(zelmicspi_pc_relocatable AND NOT IS_ABSOLUTE "${zelmicspi_pc_libdir}")
    set(ZELMICSPI_PC_PREFIX "\${pcfiledir}/..")
    string(REGEX REPLACE "/+$" "" up "${zelmicspi_pc_libdir}")
    string(REGEX REPLACE "[^/]+" ".." up "${up}")
    string(APPEND ZELMICSPI_PC_PREFIX "/${up}")
endif()
foreach(kind libdir includedir)
    if(IS_ABSOLUTE "${zelmicspi_pc_${kind}}")
        set(ZELMICSPI_PC_${kind} "${zelmicspi_pc_${kind}}")
    else()
        set(ZELMICSPI_PC_${kind} "\${prefix}/${zelmicspi_pc_${kind}}")
    endif()
endforeach()
set(ZELMICSPI_PC_VERSION "${zelmicspi_pc_version}")
set(ZELMICSPI_PC_URL "${zelmicspi_pc_url}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/zelmicspi.pc.in "${zelmicspi_pc_output}" @ONLY)
