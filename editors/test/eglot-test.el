;;; eglot-test.el --- kastrel-lsp through eglot and flymake  -*- lexical-binding: t; -*-

;;; Commentary:

;; Emacs with eglot and flymake as the client of kastrel-lsp, in batch mode:
;;   emacs --batch -L editors/emacs -l ert -l editors/test/eglot-test.el \
;;         -f ert-run-tests-batch-and-exit
;; with KASTREL_LSP the server program and KASTREL_EXAMPLES the folder of the examples.
;; eglot 1.9 negotiates no position encoding, so the server counts in UTF-16 and eglot turns
;; those columns into the buffer's characters.  Checks the diagnostics flymake receives for an
;; example with a skipped character (no code page, Latin-1) and for a source with skipped key
;; names after accented letters (code page 850), a completion after '{' and a hover.

;;; Code:

(require 'ert)
(require 'eglot)
(require 'flymake)
(require 'kastrel-mode)

(defun eglot-test--wait (condition what)
  "Wait up to 15 seconds for CONDITION, a function; fail naming WHAT."
  (let ((deadline (+ (float-time) 15)))
    (while (and (not (funcall condition)) (< (float-time) deadline))
      (accept-process-output nil 0.05))
    (unless (funcall condition)
      (ert-fail (format "timed out waiting for %s" what)))))

(defun eglot-test--open (path)
  "Visit PATH, start kastrel-lsp for it through eglot; give the buffer."
  (let ((buffer (find-file-noselect path)))
    (switch-to-buffer buffer)
    (should (eq major-mode 'kastrel-mode))
    (let ((kastrel-lsp-program (getenv "KASTREL_LSP")))
      (apply #'eglot (eglot--guess-contact)))
    (eglot-test--wait (lambda () (eglot-current-server)) "eglot to connect")
    (flymake-start)
    (eglot-test--wait (lambda () (flymake-diagnostics)) "flymake's diagnostics")
    buffer))

(defun eglot-test--at (line column)
  "The position of LINE (from 1) and COLUMN (characters from 0)."
  (save-excursion
    (goto-char (point-min))
    (forward-line (1- line))
    (+ (point) column)))

(defun eglot-test--diagnostic-p (line start end type text)
  "Non-nil when flymake has a diagnostic of TYPE and TEXT from LINE, START to END.
START and END count characters from the start of the line."
  (seq-some (lambda (d)
              (and (= (flymake-diagnostic-beg d) (eglot-test--at line start))
                   (= (flymake-diagnostic-end d) (eglot-test--at line end))
                   (eq (flymake-diagnostic-type d) type)
                   ;; eglot puts the source and the code in front of the message.
                   (string-suffix-p (concat ": " text) (flymake-diagnostic-text d))))
            (flymake-diagnostics)))

(defun eglot-test--describe ()
  "Flymake's diagnostics, for a failure."
  (mapcar (lambda (d) (list (line-number-at-pos (flymake-diagnostic-beg d))
                            (save-excursion (goto-char (flymake-diagnostic-beg d))
                                            (- (point) (line-beginning-position)))
                            (flymake-diagnostic-type d) (flymake-diagnostic-text d)))
          (flymake-diagnostics)))

(defun eglot-test--stop ()
  "Shut the server down and close the buffer."
  (let ((server (eglot-current-server)))
    (when server (eglot-shutdown server)))
  (set-buffer-modified-p nil)
  (kill-buffer))

(ert-deftest eglot-kastrel-lsp-latin-1 ()
  "twobyte.txt without a code page: Latin-1, and the skipped character 82 F1 of line 14."
  (let ((kastrel-code-page nil))
    (with-current-buffer (eglot-test--open (expand-file-name "twobyte.txt" (getenv "KASTREL_EXAMPLES")))
      (should (eq buffer-file-coding-system 'iso-latin-1-unix))
      ;; '{Fn+F3}="', four characters of title, '",' and 82 B1: the character starts at 17.
      (ert-info ((format "diagnostics: %S" (eglot-test--describe)))
              (should (eglot-test--diagnostic-p 14 17 19 'eglot-warning "skipped : \u0082\u00f1")))
      (eglot-test--stop))))

(ert-deftest eglot-kastrel-lsp-code-page ()
  "With code page 850: diagnostics after accented letters, completion after '{', hover."
  (let* ((kastrel-code-page "850")
         (folder (make-temp-file "eglot-test" t))
         (path (expand-file-name "accents.txt" folder)))
    (unwind-protect
        (progn
          (let ((coding-system-for-write 'utf-8-unix))
            (with-temp-file path
              (insert "{Fn+F1}=\"Café\",Crème{HELP}x{Enter}\n{Fn+F2}=Ünï{Entr}\n{")))
          (with-current-buffer (eglot-test--open path)
            (should (eq buffer-file-coding-system 'utf-8-unix))
            (ert-info ((format "diagnostics: %S" (eglot-test--describe)))
              (should (eglot-test--diagnostic-p 1 20 26 'eglot-warning "skipped : {HELP}")))
            (ert-info ((format "diagnostics: %S" (eglot-test--describe)))
              (should (eglot-test--diagnostic-p 2 11 17 'eglot-warning "skipped : {ENTR}")))
            (ert-info ((format "diagnostics: %S" (eglot-test--describe)))
              (should (eglot-test--diagnostic-p 3 0 1 'eglot-error "key name is not closed by }")))
            ;; Completion right after the '{' of the last line, through eglot's own function.
            (goto-char (point-max))
            (let* ((capf (eglot-completion-at-point))
                   (candidates (all-completions "" (nth 2 capf))))
              (should (>= (length candidates) 180))
              (should (member "{Enter}" (mapcar #'substring-no-properties candidates))))
            ;; Hover on {Enter} of line 1, after the accented letters.
            (goto-char (eglot-test--at 1 28))
            (let (info)
              (eglot-hover-eldoc-function (lambda (text &rest _) (setq info (or text ""))))
              (eglot-test--wait (lambda () info) "the hover")
              (should (string-match-p "{Enter}" info))
              (should (string-match-p "0D 1C" info)))
            (eglot-test--stop)))
      (delete-directory folder t))))

;;; eglot-test.el ends here
