# Where the install puts things. On Windows everything goes into one folder that the ZIP
# archive holds: the programs at its top, the documents beside them.
include(GNUInstallDirs)
set(KASTREL_PACKAGE_NAME kastrel)
if(WIN32)
    set(KASTREL_BIN_DIR .)
    set(KASTREL_DOC_DIR doc)
    set(KASTREL_EXAMPLES_DIR examples)
else()
    set(KASTREL_BIN_DIR ${CMAKE_INSTALL_BINDIR})
    set(KASTREL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${KASTREL_PACKAGE_NAME})
    set(KASTREL_EXAMPLES_DIR ${KASTREL_DOC_DIR}/examples)
endif()
