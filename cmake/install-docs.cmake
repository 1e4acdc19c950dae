# The manual's install rules (docs/CMakeLists.txt makes it):
#   doc          the HTML manual in share/doc/zelmicspi/html, the Debian
#                package zelmicspi-doc
#   development  the section-3 pages: one per header and, leading to its
#                header's page, one per call, constant and type
#                (man ZELMICSPI_GetIdent); not the guide's pages, which the
#                HTML holds, nor the struct member "bytes"
# A Windows zip holds the HTML as docs/, which scripts/package-windows.sh has
# the cross build make before it packs.
if(ZELMICSPI_DOCS_INSTALLED)
    install(DIRECTORY ${ZELMICSPI_DOCS_HTML}/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/html COMPONENT doc)
    install(DIRECTORY ${ZELMICSPI_DOCS_MAN3}/ DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT development
        FILES_MATCHING REGEX "/(ZELMICSPI_|QUENVO|quenvo|Simple|LogData|zelmicspi)[^/]*\\.3$")
endif()
if(WIN32 AND TARGET docs)
    install(DIRECTORY ${ZELMICSPI_DOCS_HTML}/ DESTINATION docs COMPONENT runtime OPTIONAL)
endif()
