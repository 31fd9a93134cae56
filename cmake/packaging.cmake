# Installation of both programs, the examples, the bash, zsh and fish completions and the
# documents (the manual pages are installed by man/), and the packages built by CPack: a
# Debian package, or a ZIP archive when building for Windows.

install(TARGETS kastrel mirvane RUNTIME DESTINATION ${KASTREL_BIN_DIR})

# A stripped install (cmake --install --strip, and every package) also drops the .comment
# section, which only names the compiler versions, and the .note section, as Debian's own
# packages are stripped.
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF" AND CMAKE_STRIP)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            foreach(program $<TARGET_FILE_NAME:kastrel> $<TARGET_FILE_NAME:mirvane>
                            $<$<TARGET_EXISTS:kastrel-lsp>:$<TARGET_FILE_NAME:kastrel-lsp>>)
                set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KASTREL_BIN_DIR}/\${program}\")
                execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                                        --remove-section=.note \"\${installed}\"
                                RESULT_VARIABLE status)
                if(NOT status EQUAL 0)
                    message(FATAL_ERROR \"stripping \${installed} failed: \${status}\")
                endif()
            endforeach()
        endif()")
endif()

# The example sources and their list.
file(GLOB example_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.txt)
install(FILES ${example_sources} ${PROJECT_SOURCE_DIR}/examples/README.md
        DESTINATION ${KASTREL_EXAMPLES_DIR})

if(WIN32)
    # The README for Windows users (the developers' README stays out) and the licence, as text
    # files with carriage return and line feed line ends.
    set(crlf_files)
    foreach(pair "packaging/README-windows.txt;README.txt" "LICENSE;LICENSE.txt")
        list(GET pair 0 source)
        list(GET pair 1 target)
        set(output ${CMAKE_CURRENT_BINARY_DIR}/packaging/${target})
        add_custom_command(
            OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/${source} -DOUTPUT=${output}
                    -P ${PROJECT_SOURCE_DIR}/cmake/to_crlf.cmake
            DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/cmake/to_crlf.cmake
            COMMENT "Writing ${target}"
            VERBATIM)
        list(APPEND crlf_files ${output})
    endforeach()
    add_custom_target(crlf_documents ALL DEPENDS ${crlf_files})
    install(FILES ${crlf_files} DESTINATION .)
else()
    # The changelog is shipped compressed; -n keeps the name and time out of the archive, so the
    # same changelog always gives the same bytes.
    set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz)
    add_custom_command(
        OUTPUT ${changelog_gz}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog
                ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog
        COMMAND gzip -9nf ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog
        DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
        COMMENT "Compressing the changelog"
        VERBATIM)
    add_custom_target(changelog_gz ALL DEPENDS ${changelog_gz})
    install(FILES packaging/copyright ${changelog_gz} DESTINATION ${KASTREL_DOC_DIR})
    # The lintian overrides belong to the Debian package alone: a component that a plain
    # cmake --install leaves out and the package takes in (CPACK_INSTALL_CMAKE_PROJECTS below).
    install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
            RENAME ${KASTREL_PACKAGE_NAME} COMPONENT debian_package EXCLUDE_FROM_ALL)

    # Bash completions go where bash-completion loads them on demand: its completionsdir, taken
    # relative to its prefix so that the install prefix applies, or else the usual folder.
    set(KASTREL_BASH_COMPLETION_DIR "" CACHE STRING
        "Folder for the bash completions (default: bash-completion's completionsdir)")
    set(completion_dir ${KASTREL_BASH_COMPLETION_DIR})
    if(NOT completion_dir)
        set(completion_dir ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
        find_package(PkgConfig QUIET)
        if(PKG_CONFIG_FOUND)
            pkg_get_variable(found_dir bash-completion completionsdir)
            pkg_get_variable(found_prefix bash-completion prefix)
            if(found_dir AND found_prefix)
                string(LENGTH "${found_prefix}/" prefix_length)
                string(SUBSTRING "${found_dir}" 0 ${prefix_length} head)
                if(head STREQUAL "${found_prefix}/")
                    string(SUBSTRING "${found_dir}" ${prefix_length} -1 completion_dir)
                else()
                    set(completion_dir ${found_dir})
                endif()
            endif()
        endif()
    endif()
    install(FILES completions/kastrel completions/mirvane DESTINATION ${completion_dir})

    # zsh finds completions of packages in vendor-completions, and those installed locally in
    # site-functions; fish looks in vendor_completions.d under either prefix.
    if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
        set(zsh_dir ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions)
    else()
        set(zsh_dir ${CMAKE_INSTALL_DATAROOTDIR}/zsh/site-functions)
    endif()
    set(KASTREL_ZSH_COMPLETION_DIR ${zsh_dir} CACHE STRING "Folder for the zsh completions")
    set(KASTREL_FISH_COMPLETION_DIR ${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d
        CACHE STRING "Folder for the fish completions")
    install(FILES completions/_kastrel completions/_mirvane
            DESTINATION ${KASTREL_ZSH_COMPLETION_DIR})
    install(FILES completions/kastrel.fish completions/mirvane.fish
            DESTINATION ${KASTREL_FISH_COMPLETION_DIR})
endif()

set(CPACK_PACKAGE_NAME ${KASTREL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "kastrel developers")
set(CPACK_PACKAGE_CONTACT "kastrel developers <dev@kastrel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compiler and renderer for palmtop keyboard macro files")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "kastrel compiles macro source text (definition headers, typed characters\n"
    "and key names in braces) into a system macro file: the ten keyboard macros\n"
    "of a palmtop, bound to Fn+F1 to Fn+F10. mirvane renders such a file back\n"
    "into source text that kastrel reads again.")
set(CPACK_STRIP_FILES ON)
# Every timestamp in a package is the last commit's (cmake/cpack_project_config.cmake).
set(CPACK_KASTREL_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_project_config.cmake)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(CPACK_SYSTEM_NAME win64)
    else()
        set(CPACK_SYSTEM_NAME win32)
    endif()
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "kastrel developers <dev@kastrel.invalid>")
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    # The dependencies are what dpkg-shlibdeps finds the programs linked against: the C library
    # when the C++ runtime is linked in (KASTREL_LINK=static-runtime), nothing when static.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    # Everything a plain install holds, then the package-only files.
    set(CPACK_INSTALL_CMAKE_PROJECTS
        "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/"
        "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian_package;/")
endif()
include(CPack)
