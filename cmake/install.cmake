# Install rules, in three components, which the Debian packages follow
# (debian/*.install):
#   runtime      the library and the two transports, versioned
#   development  the headers, the unversioned library links, the CMake
#                package (zelmicspi::zelmicspi, zelmicspi::quenvoUSB,
#                zelmicspi::quenvoSerial) and zelmicspi.pc
#   tools        zelmic and zelmic-sim, their manual pages, zelmic's bash
#                completion
#   doc          the HTML manual (cmake/install-docs.cmake, which also puts
#                the section-3 pages with the development files)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
include(${CMAKE_CURRENT_LIST_DIR}/rpath.cmake)

set(zelmicspi_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zelmicspi)

# The library finds the transports beside it.
zelmicspi_library_rpath(zelmicspi)
install(TARGETS zelmicspi quenvoUSB quenvoSerial EXPORT zelmicspiTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    INCLUDES DESTINATION ${ZELMICSPI_INSTALL_INCLUDEDIR})
# The Microsoft-format import libraries, beside GCC's, which every Windows
# build makes (cmake/windows-dll.cmake).
if(WIN32)
    foreach(target zelmicspi quenvoUSB quenvoSerial)
        zelmicspi_msvc_import_library(msvc_import_library ${target})
        install(FILES ${msvc_import_library} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
    endforeach()
endif()
install(FILES include/zelmicspi.h include/zelmicspi_version.h
    drivers/include/quenvo.h drivers/include/quenvoUSB.h drivers/include/quenvoSerial.h
    DESTINATION ${ZELMICSPI_INSTALL_INCLUDEDIR} COMPONENT development)
install(EXPORT zelmicspiTargets NAMESPACE zelmicspi:: DESTINATION ${zelmicspi_cmake_dir}
    COMPONENT development)

file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/zelmicspiConfig.cmake
    "# zelmicspi ${PROJECT_VERSION}, ${PROJECT_HOMEPAGE_URL}\n"
    "# Licence: MIT (the LICENSE file, or a Debian package's copyright file).\n"
    "set(zelmicspi_LICENSE MIT)\n"
    "set(zelmicspi_HOMEPAGE_URL [[${PROJECT_HOMEPAGE_URL}]])\n"
    "# zelmicspi::zelmicspi brings zelmicspi::quenvoUSB and zelmicspi::quenvoSerial,\n"
    "# the transports an application opens its connection with.\n"
    "include(\${CMAKE_CURRENT_LIST_DIR}/zelmicspiTargets.cmake)\n")
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/zelmicspiConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zelmicspiConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/zelmicspiConfigVersion.cmake
    DESTINATION ${zelmicspi_cmake_dir} COMPONENT development)

# The licence and the news go with every tree: beside the libraries' other
# documents on Linux, at the top of a Windows zip (cmake/package.cmake).
if(NOT WIN32)
    install(FILES LICENSE NEWS.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
endif()

# zelmicspi.pc is written when it is installed, for the prefix the tree goes
# to (cmake/write_pc.cmake). The one written now, in the build tree, for the
# configured prefix, is the one the version test reads.
set(zelmicspi_pc_libdir ${CMAKE_INSTALL_LIBDIR})
set(zelmicspi_pc_includedir ${CMAKE_INSTALL_INCLUDEDIR})
set(zelmicspi_pc_version ${PROJECT_VERSION})
set(zelmicspi_pc_url ${PROJECT_HOMEPAGE_URL})
# A Windows tree is a zip, unpacked wherever its user puts it.
set(zelmicspi_pc_relocatable ${WIN32})
set(zelmicspi_pc_prefix ${CMAKE_INSTALL_PREFIX})
set(zelmicspi_pc_output ${CMAKE_CURRENT_BINARY_DIR}/zelmicspi.pc)
include(${CMAKE_CURRENT_LIST_DIR}/write_pc.cmake)
set(zelmicspi_pc ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/zelmicspi.pc)
install(CODE "
    set(zelmicspi_pc_libdir [[${CMAKE_INSTALL_LIBDIR}]])
    set(zelmicspi_pc_includedir [[${CMAKE_INSTALL_INCLUDEDIR}]])
    set(zelmicspi_pc_version [[${PROJECT_VERSION}]])
    set(zelmicspi_pc_url [[${PROJECT_HOMEPAGE_URL}]])
    set(zelmicspi_pc_relocatable [[${zelmicspi_pc_relocatable}]])
    set(zelmicspi_pc_prefix \"\${CMAKE_INSTALL_PREFIX}\")
    set(zelmicspi_pc_output [[${zelmicspi_pc}]])
    include([[${CMAKE_CURRENT_LIST_DIR}/write_pc.cmake]])
    " COMPONENT development)
install(FILES ${zelmicspi_pc} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

if(ZELMICSPI_BUILD_TOOLS)
    foreach(program zelmic zelmic-sim)
        if(TARGET ${program})
            zelmicspi_program_rpath(${program})
            install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
        endif()
    endforeach()
    if(ZELMICSPI_MAN_PAGES)
        install(FILES ${ZELMICSPI_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
    endif()
    if(TARGET zelmic AND NOT WIN32)
        # Where bash-completion looks for a command's completion when it is
        # first completed.
        install(FILES completion/zelmic.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
            RENAME zelmic COMPONENT tools)
    endif()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/install-docs.cmake)

# Last, once every program is installed.
if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/windows-debug-files.cmake)
endif()
