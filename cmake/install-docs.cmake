# The manual's install rules (docs/CMakeLists.txt makes it):
#   doc          the HTML manual in share/doc/zelmicspi/html, the Debian
#                package libzelmicspi-doc
#   development  the section-3 pages: one per header and, leading to its
#                header's page, one per call, constant and type
#                (man ZELMICSPI_GetIdent); not the guide's pages, which the
#                HTML holds, nor the struct member "bytes"
# A Windows build has no manual of its own: given ZELMICSPI_MANUAL_HTML, a
# Linux build's docs/html, its zip holds it as docs/ (scripts/package-windows.sh).
if(ZELMICSPI_DOCS_INSTALLED)
    install(DIRECTORY ${ZELMICSPI_DOCS_HTML}/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/html COMPONENT doc)
    install(DIRECTORY ${ZELMICSPI_DOCS_MAN3}/ DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT development
        FILES_MATCHING REGEX "/(ZELMICSPI_|QUENVO|quenvo|Simple|LogData|zelmicspi)[^/]*\\.3$")
endif()
set(ZELMICSPI_MANUAL_HTML "" CACHE PATH "A Linux build's docs/html, for the Windows zip's docs/")
if(WIN32 AND ZELMICSPI_MANUAL_HTML)
    if(NOT EXISTS ${ZELMICSPI_MANUAL_HTML}/index.html)
        message(FATAL_ERROR "ZELMICSPI_MANUAL_HTML: no index.html in ${ZELMICSPI_MANUAL_HTML}")
    endif()
    install(DIRECTORY ${ZELMICSPI_MANUAL_HTML}/ DESTINATION docs COMPONENT runtime)
endif()
