# The editor packages of editors/. On Linux they go where Debian's editors look: Vim's
# vimfiles and Neovim's site folder (syntax, filetype detection, filetype plugin, and for
# Neovim the client set-up of kastrel-lsp), a folder of Emacs's site-lisp (which Debian puts on
# the load path), and the TextMate grammar for other readers of that format. The Windows ZIP
# archive holds the VS Code extension, when KASTREL_VSIX names one (.ci/vsix packs it).
if(WIN32)
    set(KASTREL_VSIX "$ENV{KASTREL_VSIX}" CACHE FILEPATH
        "The VS Code extension (.vsix) that the ZIP archive ships in editors/")
    if(KASTREL_VSIX)
        install(FILES ${KASTREL_VSIX} DESTINATION editors)
    endif()
else()
    foreach(runtime ${CMAKE_INSTALL_DATAROOTDIR}/vim/vimfiles ${CMAKE_INSTALL_DATAROOTDIR}/nvim/site)
        foreach(kind syntax ftdetect ftplugin)
            install(FILES ${PROJECT_SOURCE_DIR}/editors/vim/${kind}/kastrel.vim DESTINATION ${runtime}/${kind})
        endforeach()
    endforeach()
    install(FILES ${PROJECT_SOURCE_DIR}/editors/vim/lua/kastrel/lsp.lua
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/nvim/site/lua/kastrel)
    install(FILES ${PROJECT_SOURCE_DIR}/editors/emacs/kastrel-mode.el
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/emacs/site-lisp/kastrel-mode)
    install(FILES ${PROJECT_SOURCE_DIR}/editors/textmate/kastrel.tmLanguage.json
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/kastrel)
endif()
