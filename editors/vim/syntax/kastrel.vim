" Vim syntax file for the palmtop's keyboard macro sources, compiled by kastrel.
" The rules are those of the compiler, line by line:
" - a ';' opens a comment at the start of a line or after a tab, with spaces or tabs between;
"   anywhere else it is typed text; from the 80th character after the ';' on, a comment ends
"   the run;
" - a '"' starts a quoted stretch that runs to the next '"', over lines: after a header's '='
"   the title, elsewhere typed text in which no comment opens; its 56th character ends the
"   run;
" - spaces and tabs inside braces are dropped: { Shift + F3 } is {SHIFT+F3}; in a quoted
"   stretch they are copied, so there such a group names no key;
" - a header is a brace group directly followed by '='; its slot is the digit fifth after the
"   '{' (1 to 9), or 10 when the sixth is '0';
" - a key name is one of the table's names in any case; {Fn+F1} to {Fn+F10} are chain calls;
" - a character from U+0080 to U+009F (a lead byte, in a file opened as Latin-1) takes the
"   character after it, a '{' too;
" - control characters and a '}' outside braces cannot be typed.
" A key name broken over lines is highlighted as a brace group only; the language server
" tells what it names.

if exists('b:current_syntax')
  finish
endif
let s:cpo_save = &cpo
set cpo&vim

" The key names of kastrel's table (kastrel --list-keys), upper case without spaces, and the
" Alt tap.
let s:key_names = split(
      \ 'F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 SHIFT+F1 SHIFT+F2 SHIFT+F3 SHIFT+F4 SHIFT+F5 SHIFT+F6 '
      \ . 'SHIFT+F7 SHIFT+F8 SHIFT+F9 SHIFT+F10 CTRL+F1 CTRL+F2 CTRL+F3 CTRL+F4 CTRL+F5 CTRL+F6 '
      \ . 'CTRL+F7 CTRL+F8 CTRL+F9 CTRL+F10 ALT+F1 ALT+F2 ALT+F3 ALT+F4 ALT+F5 ALT+F6 ALT+F7 ALT+F8 '
      \ . 'ALT+F9 ALT+F10 FN+F1 FN+F2 FN+F3 FN+F4 FN+F5 FN+F6 FN+F7 FN+F8 FN+F9 FN+F10 CTRL+A CTRL+B '
      \ . 'CTRL+C CTRL+D CTRL+E CTRL+F CTRL+G CTRL+H CTRL+I CTRL+J CTRL+K CTRL+L CTRL+M CTRL+N CTRL+O '
      \ . 'CTRL+P CTRL+Q CTRL+R CTRL+S CTRL+T CTRL+U CTRL+V CTRL+W CTRL+X CTRL+Y CTRL+Z ALT+A ALT+B '
      \ . 'ALT+C ALT+D ALT+E ALT+F ALT+G ALT+H ALT+I ALT+J ALT+K ALT+L ALT+M ALT+N ALT+O ALT+P ALT+Q '
      \ . 'ALT+R ALT+S ALT+T ALT+U ALT+V ALT+W ALT+X ALT+Y ALT+Z ON SHIFT+ON CTRL+ON ALT+ON END '
      \ . 'SHIFT+END CTRL+END HOME SHIFT+HOME CTRL+HOME PGUP SHIFT+PGUP CTRL+PGUP PGDN SHIFT+PGDN '
      \ . 'CTRL+PGDN UP SHIFT+UP CTRL+UP LEFT SHIFT+LEFT CTRL+LEFT RIGHT SHIFT+RIGHT CTRL+RIGHT DOWN '
      \ . 'SHIFT+DOWN CTRL+DOWN INS SHIFT+INS CTRL+INS DEL SHIFT+DEL CTRL+DEL BACKSP CTRL+BACKSP TAB '
      \ . 'SHIFT+TAB CTRL+TAB ALT+TAB ENTER CTRL+ENTER ALT+ENTER ESC ZOOM DATE TIME CUT COPY PASTE '
      \ . 'SHIFT+SPACE FILER APPT PHONE MEMO QUICKEN 123 CALC MORE SETUP STOPWATCH DATABASE NOTETAKER '
      \ . 'COMM DOS WORLDTIME MACROS LAPLINKRA ALT+APPT ALT+PHONE ALT+MEMO ALT+QUICKEN CC:MAIL '
      \ . 'ALT+CALC ALT+MORE MENU CTRL+MENU ALT+MENU')
let s:alt_tap = 'ALT'

" Spaces and tabs, dropped inside braces.
let s:gap = '[ \t]*'

" A name with the gap given allowed between every two characters.
function! s:Spaced(name, gap) abort
  return join(map(split(a:name, '\zs'), 'escape(v:val, ''\/.*$^~[]'')'), a:gap)
endfunction

" The keys that are no chain calls, grouped by modifier so that the pattern stays short.
function! s:KeyPattern(gap) abort
  let l:groups = {'SHIFT': [], 'CTRL': [], 'ALT': [], '': [s:alt_tap]}
  for l:name in s:key_names
    let l:plus = stridx(l:name, '+')
    let l:modifier = l:plus > 0 ? l:name[: l:plus - 1] : ''
    if l:modifier ==# 'FN'
      continue
    endif
    call add(l:groups[l:modifier], l:plus > 0 ? l:name[l:plus + 1 :] : l:name)
  endfor
  let l:alternatives = []
  for l:modifier in ['SHIFT', 'CTRL', 'ALT']
    call add(l:alternatives, s:Spaced(l:modifier, a:gap) . a:gap . '+' . a:gap
          \ . '\%(' . join(map(l:groups[l:modifier], 's:Spaced(v:val, a:gap)'), '\|') . '\)')
  endfor
  call add(l:alternatives, join(map(l:groups[''], 's:Spaced(v:val, a:gap)'), '\|'))
  return '\%(' . join(l:alternatives, '\|') . '\)'
endfunction

function! s:FnKey(gap) abort
  return s:Spaced('FN', a:gap) . a:gap . '+' . a:gap . 'F' . a:gap . '\%(1' . a:gap . '0\|[1-9]\)'
endfunction
function! s:ChainFile(gap) abort
  return '\%(<' . a:gap . '\%([^<>}" \t]' . a:gap . '\)\{,39}>' . a:gap . '\)'
endfunction
let s:kept = '[^}" \t]'
let s:slot = s:gap . '\%(' . s:kept . s:gap . '\)\{4}[1-9]' . s:gap . '\%(' . s:kept . s:gap . '\)\{,13}'
      \ . '\|' . s:gap . '\%(' . s:kept . s:gap . '\)\{5}0' . s:gap . '\%(' . s:kept . s:gap . '\)\{,12}'
" Anything in braces on one line, but a tab that lets a ';' open a comment.
let s:any_name = '\%([^}"\t]\|\t\%([ \t]*;\)\@!\)*'

" Typed text: bytes no key types, and double-byte characters.
syn match kastrelUntypeable /[\x01-\x08\x0b\x0c\x0e-\x1f}]/
syn match kastrelDoubleByte /[\u0080-\u009f][^"\t]/
syn match kastrelUntypeable /[\u0080-\u009f][\x01-\x08\x0b\x0c\x0e-\x1f{}\u00f0-\u00f2]/

" A quoted stretch outside a header: typed, and no comment opens in it.
" Spaces and tabs are copied in it, so a brace group with them names no key there.
syn region kastrelQuoted start=/"/ end=/"/
      \ contains=kastrelTitleOver,kastrelDoubleByte,kastrelUntypeable,kastrelQuotedKey,kastrelUnknownKey,kastrelQuotedChain

" Brace groups: over lines (the server tells what they name), unknown on one line, keys.
syn region kastrelKey matchgroup=kastrelKeyBrace start=/{/ end=/}/ contains=kastrelTabComment,kastrelQuoted
exe 'syn match kastrelUnknownKey /{' . s:any_name . '}/ contains=kastrelKeyBrace'
for [s:group, s:in_quotes, s:with] in [['', '', s:gap], ['Quoted', ' contained', '']]
  exe 'syn match kastrel' . s:group . 'Key /\c{' . s:with . s:ChainFile(s:with) . '\=' . s:KeyPattern(s:with)
        \ . s:with . '}/' . s:in_quotes
        \ . ' contains=kastrelKeyBrace,kastrelKeyName,kastrelModifier,kastrelKeyPlus,kastrelChainAngle,kastrelChainFile'
  exe 'syn match kastrel' . s:group . 'Chain /\c{' . s:with . s:ChainFile(s:with) . '\=' . s:FnKey(s:with)
        \ . s:with . '}/' . s:in_quotes . ' contains=kastrelKeyBrace,kastrelChainAngle,kastrelChainFile,kastrelChainSlot'
endfor
syn match kastrelKeyBrace /[{}]/ contained
syn match kastrelKeyName /[^{}+ \t<>]\%([ \t]*[^{}+ \t<>]\)*/ contained
syn match kastrelModifier /\c\%(s[ \t]*h[ \t]*i[ \t]*f[ \t]*t\|c[ \t]*t[ \t]*r[ \t]*l\|a[ \t]*l[ \t]*t\)\ze[ \t]*+/ contained
syn match kastrelKeyPlus /+/ contained
syn match kastrelChainAngle /[<>]/ contained
syn match kastrelChainFile /\%(<\)\@<=[^>]*/ contained
exe 'syn match kastrelChainSlot /\c' . s:FnKey(s:gap) . '/ contained'

" Headers: the brace group, '=' and the title after it, even after tabs, line ends and
" comment lines.
exe 'syn match kastrelHeader /{\%(' . s:any_name . '\)}\t*=/ contains=kastrelHeaderBrace,kastrelBadSlot,kastrelAssign'
      \ . ' nextgroup=kastrelTitle,kastrelHeaderGap,kastrelHeaderComment skipnl'
exe 'syn match kastrelHeader /{\%(' . s:slot . '\)}\t*=/ contains=kastrelHeaderBrace,kastrelSlot,kastrelAssign'
      \ . ' nextgroup=kastrelTitle,kastrelHeaderGap,kastrelHeaderComment skipnl'
syn match kastrelHeaderBrace /[{}]/ contained
syn match kastrelAssign /=/ contained
syn match kastrelBadSlot /[^{}=\t]\%([^}]*[^}\t ]\)\=/ contained
syn match kastrelSlot /[^{}=\t]\%([^}]*[^}\t ]\)\=/ contained
syn match kastrelHeaderGap /\t\+/ contained nextgroup=kastrelTitle,kastrelHeaderGap,kastrelHeaderComment skipnl
syn match kastrelHeaderComment /^\t*\zs;.*/ contained contains=kastrelCommentOver nextgroup=kastrelTitle,kastrelHeaderGap,kastrelHeaderComment skipnl
syn region kastrelTitle start=/"/ end=/"/ contained contains=kastrelTitleOver nextgroup=kastrelTitleComma
" A quoted stretch of 56 characters or more ends the run (seen on the line it starts on).
syn match kastrelTitleOver /\%("[^"]\{55}\)\@<=[^"]\+/ contained
syn match kastrelTitleComma /\t*,/ contained

" Comments, last: at a line's start they win over everything else. From the 80th character
" after the ';' on, a comment ends the run.
syn match kastrelComment /\%(\%(^\|\t\)[ \t]*\)\@<=;.*/ contains=kastrelCommentOver
syn match kastrelTabComment /\%(\t[ \t]*\)\@<=;.*/ contained contains=kastrelCommentOver
syn match kastrelCommentOver /\%(\%(^\|\t\)[ \t]*;.\{79}\)\@<=.\+/ contained

hi def link kastrelComment Comment
hi def link kastrelTabComment Comment
hi def link kastrelHeaderComment Comment
hi def link kastrelCommentOver Error
hi def link kastrelHeaderBrace Delimiter
hi def link kastrelAssign Operator
hi def link kastrelSlot Function
hi def link kastrelBadSlot Error
hi def link kastrelTitle String
hi def link kastrelTitleComma Delimiter
hi def link kastrelTitleOver Error
hi def link kastrelKeyBrace Delimiter
hi def link kastrelKeyName Constant
hi def link kastrelModifier StorageClass
hi def link kastrelKeyPlus Delimiter
hi def link kastrelUnknownKey Error
hi def link kastrelChainAngle Delimiter
hi def link kastrelChainFile String
hi def link kastrelChainSlot Function
hi def link kastrelQuoted Special
hi def link kastrelUntypeable Error
hi def link kastrelDoubleByte Character

let b:current_syntax = 'kastrel'
let &cpo = s:cpo_save
unlet s:cpo_save
