;;; kastrel-mode.el --- Major mode for kastrel macro sources  -*- lexical-binding: t; -*-

;; Version: 1.0
;; Package-Requires: ((emacs "27.1"))
;; Keywords: languages
;; URL: /usr/share/doc/kastrel

;;; Commentary:

;; Highlighting, comments and the language server kastrel-lsp (through eglot) for the
;; keyboard macro sources of the palmtop that kastrel compiles into system macro files.
;;
;; A file named *.kmac opens in this mode, and so does a .txt file whose first line that is
;; not blank begins with ';' or with a header "{Fn+F" (any case, spaces inside the brace),
;; after a byte-order mark and spaces or tabs, among its first 4000 characters.
;;
;; `kastrel-code-page' is the palmtop's code page.  With one, sources are read as UTF-8
;; (kastrel --code-page converts them); without one each byte is one character, so they are
;; read as Latin-1.  Line ends are left as they are in the file (a carriage return is a byte
;; of the source, which the compiler drops), so the text the server gets is the file's.
;;
;; Put (require 'kastrel-mode) in your init file; M-x eglot in a source starts kastrel-lsp.

;;; Code:

(defgroup kastrel nil
  "Keyboard macro sources for kastrel."
  :group 'languages
  :prefix "kastrel-")

(defcustom kastrel-code-page nil
  "The palmtop's code page: nil, \"437\", \"850\" or \"932\"."
  :type '(choice (const :tag "None: one byte a character (Latin-1)" nil)
                 (const "437") (const "850") (const "932")))

(defcustom kastrel-strict nil
  "Non-nil: skipped key names and characters are errors, as with kastrel --strict."
  :type 'boolean)

(defcustom kastrel-lints nil
  "Lints to turn off or on, an alist of (CODE . ON).
For example ((\"typed-semicolon\" . nil)); every lint is on unless named."
  :type '(alist :key-type string :value-type boolean))

(defcustom kastrel-lsp-program "kastrel-lsp"
  "The language server program."
  :type 'string)

(defconst kastrel-key-names
  '("F1" "F2" "F3" "F4" "F5" "F6" "F7" "F8" "F9" "F10" "SHIFT+F1" "SHIFT+F2" "SHIFT+F3"
    "SHIFT+F4" "SHIFT+F5" "SHIFT+F6" "SHIFT+F7" "SHIFT+F8" "SHIFT+F9" "SHIFT+F10" "CTRL+F1"
    "CTRL+F2" "CTRL+F3" "CTRL+F4" "CTRL+F5" "CTRL+F6" "CTRL+F7" "CTRL+F8" "CTRL+F9" "CTRL+F10"
    "ALT+F1" "ALT+F2" "ALT+F3" "ALT+F4" "ALT+F5" "ALT+F6" "ALT+F7" "ALT+F8" "ALT+F9" "ALT+F10"
    "FN+F1" "FN+F2" "FN+F3" "FN+F4" "FN+F5" "FN+F6" "FN+F7" "FN+F8" "FN+F9" "FN+F10" "CTRL+A"
    "CTRL+B" "CTRL+C" "CTRL+D" "CTRL+E" "CTRL+F" "CTRL+G" "CTRL+H" "CTRL+I" "CTRL+J" "CTRL+K"
    "CTRL+L" "CTRL+M" "CTRL+N" "CTRL+O" "CTRL+P" "CTRL+Q" "CTRL+R" "CTRL+S" "CTRL+T" "CTRL+U"
    "CTRL+V" "CTRL+W" "CTRL+X" "CTRL+Y" "CTRL+Z" "ALT+A" "ALT+B" "ALT+C" "ALT+D" "ALT+E"
    "ALT+F" "ALT+G" "ALT+H" "ALT+I" "ALT+J" "ALT+K" "ALT+L" "ALT+M" "ALT+N" "ALT+O" "ALT+P"
    "ALT+Q" "ALT+R" "ALT+S" "ALT+T" "ALT+U" "ALT+V" "ALT+W" "ALT+X" "ALT+Y" "ALT+Z" "ON"
    "SHIFT+ON" "CTRL+ON" "ALT+ON" "END" "SHIFT+END" "CTRL+END" "HOME" "SHIFT+HOME" "CTRL+HOME"
    "PGUP" "SHIFT+PGUP" "CTRL+PGUP" "PGDN" "SHIFT+PGDN" "CTRL+PGDN" "UP" "SHIFT+UP" "CTRL+UP"
    "LEFT" "SHIFT+LEFT" "CTRL+LEFT" "RIGHT" "SHIFT+RIGHT" "CTRL+RIGHT" "DOWN" "SHIFT+DOWN"
    "CTRL+DOWN" "INS" "SHIFT+INS" "CTRL+INS" "DEL" "SHIFT+DEL" "CTRL+DEL" "BACKSP"
    "CTRL+BACKSP" "TAB" "SHIFT+TAB" "CTRL+TAB" "ALT+TAB" "ENTER" "CTRL+ENTER" "ALT+ENTER" "ESC"
    "ZOOM" "DATE" "TIME" "CUT" "COPY" "PASTE" "SHIFT+SPACE" "FILER" "APPT" "PHONE" "MEMO"
    "QUICKEN" "123" "CALC" "MORE" "SETUP" "STOPWATCH" "DATABASE" "NOTETAKER" "COMM" "DOS"
    "WORLDTIME" "MACROS" "LAPLINKRA" "ALT+APPT" "ALT+PHONE" "ALT+MEMO" "ALT+QUICKEN" "CC:MAIL"
    "ALT+CALC" "ALT+MORE" "MENU" "CTRL+MENU" "ALT+MENU")
  "The key names of kastrel's table (kastrel --list-keys).
Upper case, without spaces.")

;;;; The patterns, built from the rules of the compiler

(defconst kastrel--gap "[ \t]*"
  "Spaces and tabs, dropped inside braces.")

(defun kastrel--spaced (name)
  "A pattern for NAME with gaps allowed between every two characters."
  (mapconcat (lambda (c) (regexp-quote (string c))) name kastrel--gap))

(defun kastrel--alternatives (names)
  "A pattern for any of NAMES, each spaced out."
  (concat "\\(?:" (mapconcat #'kastrel--spaced names "\\|") "\\)"))

(defconst kastrel--chain-file
  (concat "\\(?:\\(<\\)\\(" kastrel--gap "\\(?:[^<>}\" \t\n]" kastrel--gap "\\)\\{0,39\\}\\)\\(>\\)"
          kastrel--gap "\\)")
  "A chain file name in angle brackets; groups 1 to 3.")

(defconst kastrel--fn-key
  (concat (kastrel--spaced "FN") kastrel--gap "\\+" kastrel--gap "F" kastrel--gap
          "\\(?:1" kastrel--gap "0\\|[1-9]\\)")
  "Fn+F1 to Fn+F10, the chain calls.")

(defun kastrel--key-pattern ()
  "A key token of the table or the Alt tap.
Groups: the '{' (1), a chain file name (2 to 4), then the modifier (5),
the '+' (6) and the key (7), or a key without modifier (8), and the '}' (9)."
  (let ((groups (list (list "SHIFT") (list "CTRL") (list "ALT") (list "" "ALT"))))
    (dolist (name kastrel-key-names)
      (let* ((plus (string-match-p "\\+" name))
             (modifier (if plus (substring name 0 plus) "")))
        (unless (equal modifier "FN")
          (nconc (assoc modifier groups) (list (if plus (substring name (1+ plus)) name))))))
    (concat "\\({\\)" kastrel--gap kastrel--chain-file "?"
            "\\(?:\\(" (mapconcat (lambda (m) (kastrel--spaced m)) '("SHIFT" "CTRL" "ALT") "\\|")
            "\\)" kastrel--gap "\\(\\+\\)" kastrel--gap
            "\\("
            (mapconcat (lambda (m)
                         (kastrel--alternatives (cdr (assoc m groups))))
                       '("SHIFT" "CTRL" "ALT") "\\|")
            "\\)\\|\\(" (kastrel--alternatives (cdr (assoc "" groups))) "\\)\\)"
            kastrel--gap "\\(}\\)")))

(defconst kastrel--slot
  (let ((kept (concat "[^}\" \t\n]" kastrel--gap)))
    (concat kastrel--gap "\\(?:" kept "\\)\\{4\\}[1-9]" kastrel--gap "\\(?:" kept "\\)\\{0,13\\}"
            "\\|" kastrel--gap "\\(?:" kept "\\)\\{5\\}0" kastrel--gap "\\(?:" kept "\\)\\{0,12\\}"))
  "The name of a header the compiler takes.
The digit fifth after the '{' is 1 to 9, or the sixth is 0.")

(defconst kastrel--any-name "[^}\"\t\n]*"
  "Anything in braces on one line.")

(defconst kastrel--control "\x01-\x08\x0b\x0c\x0e-\x1f"
  "Control characters, which no key types.")

(defun kastrel--modifier-check (modifier-group key-group)
  "Non-nil when the key of MODIFIER-GROUP and KEY-GROUP is in the table."
  (let ((modifier (match-string modifier-group))
        (key (match-string key-group)))
    (or (null modifier)
        (member (upcase (concat (replace-regexp-in-string "[ \t]" "" modifier) "+"
                                (replace-regexp-in-string "[ \t]" "" key)))
                kastrel-key-names))))

(defun kastrel--matcher (pattern &optional check)
  "A font-lock matcher for PATTERN that passes over text already highlighted.
A match that starts in a comment, a quoted stretch or a double-byte
character is no token; CHECK, when given, must also hold for the match."
  (lambda (limit)
    (let ((case-fold-search t)
          found)
      (while (and (not found) (re-search-forward pattern limit t))
        (if (and (not (get-text-property (match-beginning 0) 'face))
                 (or (null check) (funcall check)))
            (setq found t)
          (goto-char (1+ (match-beginning 0)))))
      found)))

(defun kastrel--match-long-comment (limit)
  "Find, before LIMIT, what a comment holds from its 80th character on.
That ends the run; group 1 is it."
  (let (found)
    (while (and (not found) (re-search-forward ";.\\{79\\}\\(.+\\)$" limit t))
      (let ((ppss (save-excursion (syntax-ppss (1+ (match-beginning 0))))))
        (if (and (nth 4 ppss) (eql (nth 8 ppss) (match-beginning 0)))
            (setq found t)
          (goto-char (1+ (match-beginning 0))))))
    found))

(defun kastrel--match-long-title (limit)
  "Find, before LIMIT, what a quoted stretch holds from its 56th character on.
That ends the run; group 1 is it, on the line where the stretch starts."
  (let (found)
    (while (and (not found) (re-search-forward "\"[^\"\n]\\{55\\}\\([^\"\n]+\\)" limit t))
      (let ((ppss (save-excursion (syntax-ppss (1+ (match-beginning 0))))))
        (if (and (nth 3 ppss) (eql (nth 8 ppss) (match-beginning 0)))
            (setq found t)
          (goto-char (1+ (match-beginning 0))))))
    found))

(defface kastrel-double-byte-face '((t))
  "Face of a double-byte character: two keystroke pairs, one a byte."
  :group 'kastrel)

(defvar kastrel-font-lock-keywords
  `(;; A lead byte (U+0080 to U+009F, as a file read as Latin-1 shows it) takes the next
    ;; character, a '{' too; with a second byte no key types, both are skipped.
    (,(concat "[\u0080-\u009f][" kastrel--control "{}\u00f0-\u00f2]") (0 'font-lock-warning-face))
    ("[\u0080-\u009f][^\"\t\n]" (0 'kastrel-double-byte-face))
    ;; Headers: the slot, or a name the compiler refuses.
    (,(kastrel--matcher (concat "\\({\\)\\(" kastrel--slot "\\)\\(}\\)\t*\\(=\\)"))
     (1 'font-lock-delimiter-face) (2 'font-lock-function-name-face)
     (3 'font-lock-delimiter-face) (4 'font-lock-keyword-face))
    (,(kastrel--matcher (concat "\\({\\)\\(" kastrel--any-name "\\)\\(}\\)\t*\\(=\\)"))
     (1 'font-lock-delimiter-face) (2 'font-lock-warning-face)
     (3 'font-lock-delimiter-face) (4 'font-lock-keyword-face))
    ;; Chain calls, with a file name or without.
    (,(kastrel--matcher (concat "\\({\\)" kastrel--gap kastrel--chain-file "?\\(" kastrel--fn-key "\\)"
                                kastrel--gap "\\(}\\)"))
     (1 'font-lock-delimiter-face) (2 'font-lock-delimiter-face nil t) (3 'font-lock-string-face nil t)
     (4 'font-lock-delimiter-face nil t) (5 'font-lock-function-name-face) (6 'font-lock-delimiter-face))
    ;; Key names of the table, the modifier apart.
    (,(kastrel--matcher (kastrel--key-pattern) (lambda () (kastrel--modifier-check 5 7)))
     (1 'font-lock-delimiter-face) (2 'font-lock-delimiter-face nil t) (3 'font-lock-string-face nil t)
     (4 'font-lock-delimiter-face nil t) (5 'font-lock-builtin-face nil t) (6 'font-lock-delimiter-face nil t)
     (7 'font-lock-constant-face nil t) (8 'font-lock-constant-face nil t) (9 'font-lock-delimiter-face))
    ;; Any other brace group on one line names no key: it is skipped.
    (,(kastrel--matcher (concat "\\({\\)\\(" kastrel--any-name "\\)\\(}\\)"))
     (1 'font-lock-delimiter-face) (2 'font-lock-warning-face) (3 'font-lock-delimiter-face))
    ;; A comment of 80 characters or more after its ';' ends the run.
    (kastrel--match-long-comment (1 'font-lock-warning-face t))
    ;; So does a title, or any quoted stretch, of 56 characters or more.
    (kastrel--match-long-title (1 'font-lock-warning-face t))
    ;; Bytes that no key types: controls, and a '}' outside braces.
    (,(concat "[" kastrel--control "}]") (0 'font-lock-warning-face)))
  "What kastrel-mode highlights beyond comments and quoted stretches.")

;;;; Comments, quoted stretches and the syntax table

(defvar kastrel-mode-syntax-table
  (let ((table (make-syntax-table)))
    (modify-syntax-entry ?\; "." table)
    (modify-syntax-entry ?\n ">" table)
    (modify-syntax-entry ?\" "\"" table)
    (modify-syntax-entry ?\\ "." table)
    (modify-syntax-entry ?{ "(}" table)
    (modify-syntax-entry ?} "){" table)
    (modify-syntax-entry ?< "." table)
    (modify-syntax-entry ?> "." table)
    (modify-syntax-entry ?' "." table)
    table)
  "Syntax of macro sources.
Quotes start a stretch that runs to the next quote; a ';' is
punctuation unless `kastrel--syntax-propertize' makes it open a comment.")

(defun kastrel--syntax-propertize (start end)
  "Make a ';' between START and END open a comment where kastrel opens one.
That is at the start of a line or after a tab, with spaces or tabs
between, outside a quoted stretch."
  (goto-char start)
  (funcall
   (syntax-propertize-rules
    ("\\(?:^\\|[\t\0]\\)[ \t\0]*\\(;\\)"
     (1 (unless (nth 3 (save-excursion (syntax-ppss (match-beginning 1))))
          (string-to-syntax "<")))))
   start end))

;;;; Detection and the coding system

(defconst kastrel--detection-limit 4000
  "How many characters of a file the detection looks at.")

;;;###autoload
(defun kastrel-source-p ()
  "Non-nil when the current buffer holds a macro source.
That is a .txt file whose first line that is not blank begins with ';'
or with a header \"{Fn+F\" (any case)."
  (and buffer-file-name
       (string-match-p "\\.txt\\'" (downcase buffer-file-name))
       (save-excursion
         (save-restriction
           (widen)
           (narrow-to-region (point-min) (min (point-max) (+ (point-min) kastrel--detection-limit)))
           (goto-char (point-min))
           (let ((case-fold-search t))
             (looking-at "\\(?:\ufeff\\|\u00ef\u00bb\u00bf\\)?[ \t\r\n]*\\(?:;\\|{[ \t]*f[ \t]*n[ \t]*\\+[ \t]*f\\)"))))))

(defun kastrel-coding-system ()
  "The coding system for sources.
UTF-8 with a code page, Latin-1 without; line ends as in the file."
  (if kastrel-code-page 'utf-8-unix 'latin-1-unix))

(defvar kastrel--rereading nil
  "Non-nil while a source is read again in the coding system it needs.")

(defun kastrel--apply-coding-system ()
  "Read the file again in `kastrel-coding-system' if it was read otherwise.
Only an unchanged file is read again; a new file gets it for writing."
  (let ((wanted (kastrel-coding-system)))
    (unless (and (eq (coding-system-base buffer-file-coding-system) (coding-system-base wanted))
                 (eq (coding-system-eol-type buffer-file-coding-system) 0))
      (if (and buffer-file-name (file-exists-p buffer-file-name) (not (buffer-modified-p))
               (not kastrel--rereading))
          (let ((kastrel--rereading t)
                (coding-system-for-read wanted))
            (revert-buffer t t t))
        (setq buffer-file-coding-system wanted)))))

;;;; The language server

(defun kastrel-lsp-settings ()
  "The settings kastrel-lsp reads under \"kastrel\", as eglot sends them."
  (list :codePage (or kastrel-code-page nil)
        :strict (if kastrel-strict t :json-false)
        :lints (if kastrel-lints
                   (let (plist)
                     (dolist (entry (reverse kastrel-lints) plist)
                       (setq plist (append (list (intern (concat ":" (car entry)))
                                                 (if (cdr entry) t :json-false))
                                           plist))))
                 (make-hash-table))))

(defun kastrel--eglot-initialization-options (_server)
  "The initializationOptions for kastrel-lsp."
  (list :kastrel (kastrel-lsp-settings)))

(defun kastrel-eglot-contact (&optional _interactive)
  "How eglot starts kastrel-lsp."
  (list kastrel-lsp-program :initializationOptions #'kastrel--eglot-initialization-options))

(defvar eglot-server-programs)
(defvar eglot-workspace-configuration)

(with-eval-after-load 'eglot
  (add-to-list 'eglot-server-programs '(kastrel-mode . kastrel-eglot-contact)))

;;;; The mode

;;;###autoload
(define-derived-mode kastrel-mode prog-mode "Kastrel"
  "Major mode for the palmtop's keyboard macro sources, compiled by kastrel."
  :syntax-table kastrel-mode-syntax-table
  (setq-local comment-start "; ")
  (setq-local comment-start-skip ";+[ \t]*")
  (setq-local font-lock-comment-start-skip ";")
  (setq-local comment-end "")
  (setq-local comment-use-syntax t)
  (setq-local syntax-propertize-function #'kastrel--syntax-propertize)
  (setq-local font-lock-defaults '(kastrel-font-lock-keywords nil t))
  (setq-local eglot-workspace-configuration (list :kastrel (kastrel-lsp-settings)))
  (kastrel--apply-coding-system))

;;;###autoload
(add-to-list 'magic-mode-alist '(kastrel-source-p . kastrel-mode))
;;;###autoload
(add-to-list 'auto-mode-alist '("\\.kmac\\'" . kastrel-mode))

(provide 'kastrel-mode)

;;; kastrel-mode.el ends here
