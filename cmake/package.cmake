# Packages, made with cpack in a configured build (scripts/package-deb.sh,
# scripts/package-windows.sh):
#   Linux     Debian packages from the install components:
#             libzelmicspi1 (runtime), libzelmicspi-dev (development),
#             zelmicspi-tools (tools), and libzelmicspi-doc (doc) where the
#             manual is made
#   Windows   one zip of the whole installed tree, -win32 or -win64: the
#             three DLLs, their import libraries in both formats, the
#             headers, zelmic.exe, README.md and the manual (docs/)
set(CPACK_PACKAGE_NAME zelmicspi)
set(CPACK_PACKAGE_VENDOR "zelmicspi developers")
set(CPACK_PACKAGE_CONTACT "zelmicspi developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Talk to a portable gas analyser over USB or an RS-232 line")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

if(WIN32)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . COMPONENT runtime)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(CPACK_PACKAGE_FILE_NAME zelmicspi-${PROJECT_VERSION}-win64)
    else()
        set(CPACK_PACKAGE_FILE_NAME zelmicspi-${PROJECT_VERSION}-win32)
    endif()
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION libs)
    # Each package's Depends come from what its files link. Our own
    # libraries, which the tools link, are found in the build tree; the
    # tools and the development files depend on the runtime by version.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/src ${PROJECT_BINARY_DIR}/drivers)
    set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
    set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

    set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libzelmicspi${PROJECT_VERSION_MAJOR})
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libzelmicspi-dev)
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
    set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME zelmicspi-tools)
    set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_DOC_PACKAGE_NAME libzelmicspi-doc)
    set(CPACK_DEBIAN_DOC_PACKAGE_SECTION doc)
    set(CPACK_DEBIAN_DOC_PACKAGE_ARCHITECTURE all)
endif()

set(CPACK_COMPONENTS_ALL runtime development tools)
if(ZELMICSPI_DOCS_INSTALLED AND NOT WIN32)
    list(APPEND CPACK_COMPONENTS_ALL doc)
endif()
include(CPack)
cpack_add_component(runtime DISPLAY_NAME "Libraries"
    DESCRIPTION "The zelmicspi library and the quenvoUSB and quenvoSerial transports")
cpack_add_component(development DISPLAY_NAME "Development files" DEPENDS runtime
    DESCRIPTION "Headers, the CMake package and zelmicspi.pc for building applications")
cpack_add_component(tools DISPLAY_NAME "Tools" DEPENDS runtime
    DESCRIPTION "zelmic, the command-line tool, and zelmic-sim, the instrument simulator")
cpack_add_component(doc DISPLAY_NAME "Manual"
    DESCRIPTION "The zelmicspi manual as HTML: the guide, and a page for every call of the library and its transports")
