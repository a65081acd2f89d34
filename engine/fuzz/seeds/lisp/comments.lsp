;| block
 comment |;
(setq pts (list (list 1 2.5) (list -3e2 .5 0)))
; line comment
(mapcar (quote car) pts)
