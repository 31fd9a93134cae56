" Macro sources for kastrel: files named *.kmac, and text files whose first line that is not
" blank begins with ';' or with a header '{Fn+F' (any case, spaces inside the brace), after a
" UTF-8 byte-order mark and spaces or tabs; only the first 4000 characters are looked at.
" Such sources are usually .TXT files, so this must win over the *.txt rule: 'set filetype='
" rather than 'setfiletype'.

function! s:IsMacroSource() abort
  let l:start = strcharpart(join(getline(1, 200), "\n"), 0, 4000)
  return substitute(l:start, '^\%ufeff', '', '') =~? '^[ \t\r\n]*\%(;\|{[ \t]*f[ \t]*n[ \t]*+[ \t]*f\)'
endfunction

autocmd BufNewFile,BufRead *.[kK][mM][aA][cC] set filetype=kastrel
autocmd BufRead *.[tT][xX][tT] if s:IsMacroSource() | set filetype=kastrel | endif
