*Brick,Brick ; a comment
0, 0,0, 0,.25
90, 0,0, .25,.25, .25,-.25,
