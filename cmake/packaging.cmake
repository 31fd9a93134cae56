# Installation of both programs (the manual pages are installed by man/), and the Debian
# package built by CPack.

install(TARGETS kastrel mirvane RUNTIME DESTINATION ${KASTREL_BIN_DIR})

# The changelog is shipped compressed; -n keeps the name and time out of the archive, so the
# same changelog always gives the same bytes.
set(KASTREL_CHANGELOG_GZ ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
    OUTPUT ${KASTREL_CHANGELOG_GZ}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog
            ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog
    COMMAND gzip -9nf ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
add_custom_target(changelog_gz ALL DEPENDS ${KASTREL_CHANGELOG_GZ})
install(FILES packaging/copyright ${KASTREL_CHANGELOG_GZ} DESTINATION ${KASTREL_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KASTREL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "kastrel developers <dev@kastrel.invalid>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "kastrel developers <dev@kastrel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compiler and renderer for palmtop keyboard macro files")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "kastrel compiles macro source text (definition headers, typed characters\n"
    "and key names in braces) into a system macro file: the ten keyboard macros\n"
    "of a palmtop, bound to Fn+F1 to Fn+F10. mirvane renders such a file back\n"
    "into source text that kastrel reads again.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The programs link the C++ runtime statically; at most the C library is left to share.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libc6)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
