# The Windows zips, made with cpack in a configured cross build
# (scripts/package-windows.sh): one zip of the whole installed tree, -win32
# or -win64: the three DLLs and zelmic.exe with their split debug
# information, the import libraries in both formats, the headers, the CMake
# package, zelmicspi.pc, the HTML manual, README.md, LICENSE and NEWS.md.
# The Debian packages are made with debhelper from debian/
# (scripts/package-deb.sh), from the same install components.
if(NOT WIN32)
    return()
endif()
set(CPACK_PACKAGE_NAME zelmicspi)
set(CPACK_PACKAGE_VENDOR "zelmicspi developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Talk to a portable gas analyser over USB or an RS-232 line")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_HOMEPAGE_URL ${PROJECT_HOMEPAGE_URL})
# No CPACK_STRIP_FILES: it would strip the programs as they are installed,
# before cmake/windows-debug-files.cmake keeps their debug information.

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/NEWS.md
    DESTINATION . COMPONENT runtime)
set(CPACK_GENERATOR ZIP)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME zelmicspi-${PROJECT_VERSION}-win64)
else()
    set(CPACK_PACKAGE_FILE_NAME zelmicspi-${PROJECT_VERSION}-win32)
endif()
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

set(CPACK_COMPONENTS_ALL runtime development tools)
include(CPack)
cpack_add_component(runtime DISPLAY_NAME "Libraries"
    DESCRIPTION "The zelmicspi library and the quenvoUSB and quenvoSerial transports")
cpack_add_component(development DISPLAY_NAME "Development files" DEPENDS runtime
    DESCRIPTION "Headers, the CMake package and zelmicspi.pc for building applications")
cpack_add_component(tools DISPLAY_NAME "Tools" DEPENDS runtime
    DESCRIPTION "zelmic, the command-line tool")
