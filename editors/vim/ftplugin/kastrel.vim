" Filetype plugin for kastrel macro sources: comments, the file encoding, and in Neovim the
" language server kastrel-lsp.
"
" g:kastrel_code_page  '437', '850' or '932': the palmtop's code page. With one, sources are
"                      read as UTF-8 (kastrel --code-page converts them); without one (the
"                      default) each byte is one character, so they are read as Latin-1.
" g:kastrel_strict     1: skipped key names and characters are errors (kastrel --strict).
" g:kastrel_lints      a dictionary of lint codes to turn off or on, such as
"                      {'typed-semicolon': v:false}.
" g:kastrel_lsp        0: Neovim does not start kastrel-lsp (default 1).
" g:kastrel_lsp_cmd    the server program (default 'kastrel-lsp').

if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

setlocal commentstring=;%s comments=:;
let b:undo_ftplugin = 'setlocal commentstring< comments<'

" The encoding the server expects: UTF-8 with a code page, Latin-1 (one byte a character)
" without. A file that was read another way and is not changed yet is read again.
let s:wanted = empty(get(g:, 'kastrel_code_page', '')) ? 'latin1' : 'utf-8'
if &l:fileencoding !=# s:wanted && !&modified && filereadable(expand('%:p'))
      \ && !get(b:, 'kastrel_rereading', 0)
  let b:kastrel_rereading = 1
  try
    execute 'silent edit ++enc=' . s:wanted
  finally
    unlet! b:kastrel_rereading
  endtry
elseif &l:fileencoding !=# s:wanted && !filereadable(expand('%:p'))
  let &l:fileencoding = s:wanted
endif

if has('nvim-0.7') && get(g:, 'kastrel_lsp', 1) && executable(get(g:, 'kastrel_lsp_cmd', 'kastrel-lsp'))
  lua require('kastrel.lsp').attach()
endif
