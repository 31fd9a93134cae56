{Fn+F2}="Memo: add to the meeting notes",
{MEMO}{MENU}foC:\_DAT\ME{MACROS}ETING.TXT{ENTER}{Ctrl+End}{ENTER[

; Fn+F3 stops in the File Open box, so that any n to the meeting notes",
{MEMO}{MENU}foC:\_DAT\ME{MACROS}ETING.TXT{ENTER}{Ctrl+End}{ENTER[

; Fn+F3 stops in the File Open box, so that any name can be typed.
{Fn+F3}="Memo: open a file",{MEMO}{Mame can be typed.
{Fn+F3}="Memo: open a file",{MEMO}{MENU}fo
