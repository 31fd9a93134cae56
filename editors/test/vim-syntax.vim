" The Vim package in Vim or Neovim, headless: run as
"   vim -es -N -u NONE -i NONE --cmd 'set rtp^=editors/vim' -S editors/test/vim-syntax.vim
" (or nvim --headless with the same arguments) with the environment
"   KASTREL_CASES     the JSON that "editor-cases.mjs vim" writes: the grammar's tricky lines with the
"                     syntax group expected at chosen columns;
"   KASTREL_KEYS      the output of kastrel --list-keys;
"   KASTREL_EXAMPLES  the folder of the shipped examples.
" Checks the syntax groups, that every key name of the table is highlighted as a key, the
" detection of macro sources among .txt files (and that other text files stay text), the
" comment settings, and the file encoding with and without a code page. Prints one line for
" each failure and a last line "N passed, N failed"; exits non-zero on a failure.
set nocompatible noswapfile
filetype plugin on
syntax on

let s:passed = 0
let s:failures = []

function! s:Check(ok, what) abort
  if a:ok
    let s:passed += 1
  else
    call add(s:failures, a:what)
  endif
endfunction

function! s:GroupAt(line, column) abort
  return synIDattr(synID(a:line, a:column, 0), 'name')
endfunction

function! s:Scratch(lines) abort
  enew!
  setlocal buftype=nofile
  set filetype=kastrel
  call setline(1, a:lines)
  syntax sync fromstart
endfunction

" The grammar's table of tricky lines.
for s:case in json_decode(join(readfile($KASTREL_CASES), "\n"))
  call s:Scratch(s:case.lines)
  for s:at in s:case.checks
    let s:found = s:GroupAt(s:at.line, s:at.column)
    call s:Check(s:found ==# s:at.group, printf('%s: line %d column %d (%s): %s, not %s',
          \ s:case.name, s:at.line, s:at.column, string(s:at.text), string(s:found), string(s:at.group)))
  endfor
endfor

" Every key name of the table, as listed and in lower case, is a key or a chain call.
for s:listed in readfile($KASTREL_KEYS)
  let s:written = matchstr(s:listed, '^{\zs.\{-}\ze}  ')
  for s:form in [s:written, tolower(s:written)]
    call s:Scratch(['{' . s:form . '}x'])
    let s:want = s:form =~? '^fn+f' ? 'kastrelChainSlot' : 'kastrelKeyName'
    let s:last = 1 + strlen(s:form)
    let s:first = s:form =~? '^\%(shift\|ctrl\|alt\)+' ? 'kastrelModifier' : s:want
    call s:Check(s:GroupAt(1, 2) ==# s:first && s:GroupAt(1, s:last) ==# s:want && s:GroupAt(1, s:last + 2) ==# '',
          \ printf('{%s}: %s ... %s', s:form, s:GroupAt(1, 2), s:GroupAt(1, s:last)))
  endfor
  call s:Scratch(['{' . s:written . 'Q}'])
  call s:Check(s:GroupAt(1, 2) ==# 'kastrelUnknownKey', printf('{%sQ}: %s', s:written, s:GroupAt(1, 2)))
endfor

" Detection: every shipped example is a macro source, and so are the files of the rule.
let s:work = tempname()
call mkdir(s:work, 'p')
function! s:Detected(name, lines) abort
  let l:path = s:work . '/' . a:name
  call writefile(a:lines, l:path)
  execute 'edit! ' . fnameescape(l:path)
  let l:type = &filetype
  bwipeout!
  return l:type
endfunction
for s:example in glob($KASTREL_EXAMPLES . '/*.txt', 0, 1)
  execute 'edit! ' . fnameescape(s:example)
  call s:Check(&filetype ==# 'kastrel', fnamemodify(s:example, ':t') . ' is ' . string(&filetype))
  bwipeout!
endfor
for [s:name, s:lines, s:want] in [
      \ ['header.txt', ['{Fn+F1}="T",x'], 'kastrel'],
      \ ['LOWER.TXT', ['', '  ', '{ fn + f2 }=x'], 'kastrel'],
      \ ['comment.txt', ["\t; macros"], 'kastrel'],
      \ ['letter.txt', ['Dear Jo,', '; not a macro'], 'text'],
      \ ['keys.txt', ['{Enter}'], 'text'],
      \ ['f1.txt', ['{F1}=x'], 'text'],
      \ ['far.txt', map(range(3000), '""') + [';x'], 'text'],
      \ ['named.kmac', ['anything'], 'kastrel'],
      \ ['Mixed.tXt', ['{Fn+F1}=x'], 'kastrel'],
      \ ['NAMED.KMAC', ['anything'], 'kastrel'],
      \ ]
  let s:found = s:Detected(s:name, s:lines)
  call s:Check(s:found ==# s:want, printf('%s: filetype %s, not %s', s:name, string(s:found), s:want))
endfor

" The ftplugin: comments, and the encoding: Latin-1 without a code page, UTF-8 with one.
let s:accented = s:work . '/accented.txt'
call writefile(['{Fn+F1}="Caf' . "\xc3\xa9" . '",x'], s:accented, 'b')
execute 'edit! ' . fnameescape(s:accented)
call s:Check(&l:commentstring ==# ';%s', 'commentstring is ' . string(&l:commentstring))
call s:Check(&l:fileencoding ==# 'latin1', 'without a code page the encoding is ' . string(&l:fileencoding))
call s:Check(getline(1) ==# '{Fn+F1}="Caf' . "\u00c3\u00a9" . '",x', 'read as Latin-1: ' . string(getline(1)))
bwipeout!
let g:kastrel_code_page = '850'
execute 'edit! ' . fnameescape(s:accented)
call s:Check(&l:fileencoding ==# 'utf-8', 'with a code page the encoding is ' . string(&l:fileencoding))
call s:Check(getline(1) ==# '{Fn+F1}="Caf' . "\u00e9" . '",x', 'read as UTF-8: ' . string(getline(1)))
bwipeout!
unlet g:kastrel_code_page
call delete(s:work, 'rf')

" Ex mode prints no :echo; the report goes straight to standard output.
call writefile(map(copy(s:failures), '"FAIL " . v:val')
      \ + [printf('%d passed, %d failed', s:passed, len(s:failures))], '/dev/stdout')
if empty(s:failures)
  qall!
endif
cquit!
