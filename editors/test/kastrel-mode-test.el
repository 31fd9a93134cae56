;;; kastrel-mode-test.el --- Tests of kastrel-mode  -*- lexical-binding: t; -*-

;;; Commentary:

;; Run in batch mode:
;;   emacs -Q --batch -L editors/emacs -l ert -l editors/test/kastrel-mode-test.el \
;;         -f ert-run-tests-batch-and-exit
;; with the environment
;;   KASTREL_CASES     the JSON that "editor-cases.mjs emacs" writes: the grammar's tricky
;;                     lines with the face expected at chosen positions;
;;   KASTREL_KEYS      the output of kastrel --list-keys;
;;   KASTREL_EXAMPLES  the folder of the shipped examples.

;;; Code:

(require 'ert)
(require 'json)
(require 'kastrel-mode)

(defconst kastrel-test--over-lines
  '("an unclosed brace goes on to the next line"
    "an unclosed brace at the end"
    "inside braces a tab still lets a ';' open a comment")
  "Cases of brace groups broken over lines, which kastrel-mode leaves to the server.")

(defun kastrel-test--read-json (variable)
  "The JSON of the file that the environment VARIABLE names."
  (let ((json-object-type 'alist) (json-array-type 'list) (json-key-type 'symbol))
    (json-read-file (getenv variable))))

(defun kastrel-test--face-at (position)
  "The face at POSITION, a single face."
  (let ((face (get-text-property position 'face)))
    (if (consp face) (car face) face)))

(defun kastrel-test--fontify (text)
  "A buffer in kastrel-mode holding TEXT, fontified."
  (let ((buffer (generate-new-buffer "*kastrel-test*")))
    (with-current-buffer buffer
      (insert text)
      (kastrel-mode)
      (font-lock-ensure))
    buffer))

(ert-deftest kastrel-mode-faces-of-the-tricky-lines ()
  "Every token of the grammar's table has the face its scopes stand for."
  (let (failures (checked 0))
    (dolist (case (kastrel-test--read-json "KASTREL_CASES"))
      (let ((name (alist-get 'name case)))
        (unless (member name kastrel-test--over-lines)
          (with-current-buffer (kastrel-test--fontify (alist-get 'text case))
            (dolist (check (alist-get 'checks case))
              (let ((want (and (alist-get 'face check) (intern (alist-get 'face check))))
                    (found (kastrel-test--face-at (alist-get 'position check))))
                (setq checked (1+ checked))
                (unless (eq want found)
                  (push (format "%s: %S at %d is %S, not %S" name (alist-get 'text check)
                                (alist-get 'position check) found want)
                        failures))))
            (kill-buffer)))))
    (should (> checked 100))
    (should (equal (reverse failures) nil))))

(defun kastrel-test--listed-names ()
  "The written forms of kastrel --list-keys."
  (with-temp-buffer
    (insert-file-contents (getenv "KASTREL_KEYS"))
    (let (names)
      (while (re-search-forward "^{\\(.*?\\)}  [0-9A-F][0-9A-F] [0-9A-F][0-9A-F]$" nil t)
        (push (match-string 1) names))
      (nreverse names))))

(ert-deftest kastrel-mode-key-names-are-the-table ()
  "The mode's key names are those of kastrel --list-keys."
  (should (equal kastrel-key-names
                 (mapcar (lambda (name) (upcase (replace-regexp-in-string " " "" name)))
                         (kastrel-test--listed-names)))))

(ert-deftest kastrel-mode-every-key-name-is-a-key ()
  "Each listed name, as written and in lower case, is a key; one letter more is unknown."
  (let (failures)
    (dolist (name (kastrel-test--listed-names))
      (dolist (form (list name (downcase name)))
        (with-current-buffer (kastrel-test--fontify (concat "{" form "}x"))
          (let* ((chain (string-match-p "\\`fn\\+f" (downcase form)))
                 (modified (string-match-p "\\`\\(?:shift\\|ctrl\\|alt\\)\\+" (downcase form)))
                 (want-last (if chain 'font-lock-function-name-face 'font-lock-constant-face))
                 (want-first (cond (modified 'font-lock-builtin-face) (t want-last))))
            (unless (and (eq (kastrel-test--face-at 2) want-first)
                         (eq (kastrel-test--face-at (1+ (length form))) want-last)
                         (eq (kastrel-test--face-at (+ 3 (length form))) nil))
              (push form failures)))
          (kill-buffer)))
      (with-current-buffer (kastrel-test--fontify (concat "{" name "Q}"))
        (unless (eq (kastrel-test--face-at 2) 'font-lock-warning-face)
          (push (concat name "Q") failures))
        (kill-buffer)))
    (should (equal failures nil))))

(defmacro kastrel-test--with-files (&rest body)
  "Run BODY with `kastrel-test--folder' a new folder, removed afterwards."
  (declare (indent 0))
  `(let ((kastrel-test--folder (make-temp-file "kastrel-mode-test" t)))
     (unwind-protect (progn ,@body)
       (delete-directory kastrel-test--folder t))))

(defvar kastrel-test--folder nil)

(defun kastrel-test--visit (name bytes)
  "Write BYTES to NAME in the test folder, visit it; give the major mode and the buffer."
  (let ((path (expand-file-name name kastrel-test--folder))
        (coding-system-for-write 'no-conversion))
    (with-temp-file path (set-buffer-multibyte nil) (insert bytes))
    (let ((buffer (find-file-noselect path)))
      (cons (buffer-local-value 'major-mode buffer) buffer))))

(ert-deftest kastrel-mode-detection ()
  "Macro sources among .txt files by their first line that is not blank, and *.kmac."
  (dolist (example (directory-files (getenv "KASTREL_EXAMPLES") t "\\.txt\\'"))
    (let ((buffer (find-file-noselect example)))
      (should (equal (cons (file-name-nondirectory example) (buffer-local-value 'major-mode buffer))
                     (cons (file-name-nondirectory example) 'kastrel-mode)))
      (kill-buffer buffer)))
  (kastrel-test--with-files
    (dolist (row `(("header.txt" "{Fn+F1}=\"T\",x" kastrel-mode)
                   ("LOWER.TXT" "\n  \n{ fn + f2 }=x" kastrel-mode)
                   ("comment.txt" "\t; macros\n" kastrel-mode)
                   ("bom.txt" "\xef\xbb\xbf{Fn+F1}=x" kastrel-mode)
                   ("letter.txt" "Dear Jo,\n; not a macro\n" text-mode)
                   ("keys.txt" "{Enter}" text-mode)
                   ("far.txt" ,(concat (make-string 4000 ?\n) ";x") text-mode)
                   ("settings.ini" "; a comment\n" conf-windows-mode)
                   ("named.kmac" "anything" kastrel-mode)
                   ("NAMED.KMAC" "anything" kastrel-mode)
                   ("Mixed.tXt" "{Fn+F1}=x" kastrel-mode)))
      (let ((visited (kastrel-test--visit (nth 0 row) (nth 1 row))))
        (should (equal (list (nth 0 row) (car visited)) (list (nth 0 row) (nth 2 row))))
        (kill-buffer (cdr visited))))))

(ert-deftest kastrel-mode-coding-system ()
  "Latin-1 without a code page, UTF-8 with one; carriage returns stay in the text."
  (kastrel-test--with-files
    (let* ((source "{Fn+F1}=\"Caf\xc3\xa9\",x\r\n")
           (visited (kastrel-test--visit "cafe.txt" source)))
      (with-current-buffer (cdr visited)
        (should (eq (car visited) 'kastrel-mode))
        (should (eq buffer-file-coding-system 'iso-latin-1-unix))
        (should (equal (buffer-string) "{Fn+F1}=\"Caf\u00c3\u00a9\",x\r\n"))
        (kill-buffer)))
    (let* ((kastrel-code-page "850")
           (visited (kastrel-test--visit "cafe850.txt" "{Fn+F1}=\"Caf\xc3\xa9\",x\r\n")))
      (with-current-buffer (cdr visited)
        (should (eq buffer-file-coding-system 'utf-8-unix))
        (should (equal (buffer-string) "{Fn+F1}=\"Caf\u00e9\",x\r\n"))
        (kill-buffer)))))

(ert-deftest kastrel-mode-comments ()
  "Comment commands write ';' comments."
  (with-temp-buffer
    (insert "{Fn+F1}=x")
    (kastrel-mode)
    (comment-region (point-min) (point-max))
    (should (equal (buffer-string) "; {Fn+F1}=x"))))

(ert-deftest kastrel-mode-eglot-entry ()
  "eglot starts kastrel-lsp for kastrel-mode, with the settings as initializationOptions."
  (require 'eglot)
  (let ((contact (alist-get 'kastrel-mode eglot-server-programs)))
    (should (eq contact 'kastrel-eglot-contact))
    (let* ((kastrel-lsp-program "/opt/bin/kastrel-lsp")
           (started (funcall contact t))
           (options (plist-get (cdr started) :initializationOptions)))
      (should (equal (car started) "/opt/bin/kastrel-lsp"))
      (should (functionp options))
      (should (equal (json-serialize (funcall options nil) :false-object :json-false :null-object nil)
                     "{\"kastrel\":{\"codePage\":null,\"strict\":false,\"lints\":{}}}"))
      (let ((kastrel-code-page "932")
            (kastrel-strict t)
            (kastrel-lints '(("typed-semicolon" . nil) ("chain-name" . t))))
        (should (equal (json-serialize (funcall options nil) :false-object :json-false :null-object nil)
                       (concat "{\"kastrel\":{\"codePage\":\"932\",\"strict\":true,"
                               "\"lints\":{\"typed-semicolon\":false,\"chain-name\":true}}}")))))))

;;; kastrel-mode-test.el ends here
