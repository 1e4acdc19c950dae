# Write zelmicspi.pc from zelmicspi.pc.in for one install prefix. Included at
# install time (cmake/install.cmake), so that the file names the prefix the
# tree goes to (cmake --install --prefix, or a package's), not the one chosen
# at configure time; tests/install runs it with prefixes of its own:
#
#   cmake -Dzelmicspi_pc_prefix=P -Dzelmicspi_pc_libdir=lib
#         -Dzelmicspi_pc_includedir=include -Dzelmicspi_pc_version=x.y.z
#         -Dzelmicspi_pc_output=FILE -P write_pc.cmake
#
# The directories are CMAKE_INSTALL_LIBDIR and CMAKE_INSTALL_INCLUDEDIR:
# relative ones become ${prefix}/dir, absolute ones stay as given.

# "/opt/z/" and "/" must not give "${prefix}/lib" a doubled slash.
string(REGEX REPLACE "/+$" "" ZELMICSPI_PC_PREFIX "${zelmicspi_pc_prefix}")
foreach(kind libdir includedir)
    if(IS_ABSOLUTE "${zelmicspi_pc_${kind}}")
        set(ZELMICSPI_PC_${kind} "${zelmicspi_pc_${kind}}")
    else()
        set(ZELMICSPI_PC_${kind} "\${prefix}/${zelmicspi_pc_${kind}}")
    endif()
endforeach()
set(ZELMICSPI_PC_VERSION "${zelmicspi_pc_version}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/zelmicspi.pc.in "${zelmicspi_pc_output}" @ONLY)
