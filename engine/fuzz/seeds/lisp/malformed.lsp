(a .) (a . b c) ') "open
