(defun c:hello (/ msg)
  (setq msg "Hello,\tworld\n")
  (princ msg)
  (princ))
