// The grammar of peer 4 (peggy.js), compiled at run time. A node per
// number, { text }, and per operation, { op, left, right }; each run
// "a + b - c" folds to the left, so the tree matches the other peers'.
{{
  function fold(left, [op, right]) {
    return { op, left, right };
  }
}}

start = _ @expr

// expr -> term { ('+' | '-') term }
expr = head:term tail:(@("+" / "-") _ @term)* { return tail.reduce(fold, head); }

// term -> factor { ('*' | '/') factor }
term = head:factor tail:(@("*" / "/") _ @factor)* { return tail.reduce(fold, head); }

// factor -> NUMBER | '(' expr ')'
factor = @number _ / "(" _ @expr ")" _

number "number" = digits:$[0-9]+ { return { text: digits }; }

// Blanks, tabs, carriage returns and line feeds separate tokens.
_ = [ \t\r\n]*
