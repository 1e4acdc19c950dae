# Install the library, its header and the transports' headers, with a CMake
# package (zelmicspi::zelmicspi) and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS zelmicspi quenvoUSB quenvoSerial EXPORT zelmicspiTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES include/zelmicspi.h drivers/include/quenvo.h drivers/include/quenvoUSB.h
    drivers/include/quenvoSerial.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT zelmicspiTargets NAMESPACE zelmicspi:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zelmicspi)

file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/zelmicspiConfig.cmake
    "include(\${CMAKE_CURRENT_LIST_DIR}/zelmicspiTargets.cmake)\n")
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/zelmicspiConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zelmicspiConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/zelmicspiConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zelmicspi)

configure_file(${CMAKE_CURRENT_LIST_DIR}/zelmicspi.pc.in ${CMAKE_CURRENT_BINARY_DIR}/zelmicspi.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zelmicspi.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
