#!/usr/bin/env python3
"""Writes the tree of `lexo parse ... --json` in the peers' prefix form,
"(+ 1 (* 2 3))", so that the script can check that Lexorbis and the peers
build the same tree.

Lexorbis grows a run "a + b - c" as a row of sibling branches; each branch
that opens with a placeholder takes the item before it as its left operand.
Parentheses keep their tokens in the tree and drop out here.
Reads the JSON on standard input. Quadratic in the length of a run, which
is fine for the small sample it checks."""

import json
import sys

OPERATORS = {"+", "-", "*", "/"}


def fold(branch, outer):
    """Appends the value of branch to outer, the items read before it."""
    items = []
    for child in branch["children"]:
        kind = child["kind"]
        if kind == "placeholder":
            if not outer:
                sys.exit("lexo-prefix: a placeholder with nothing before it")
            items.append(outer.pop())
        elif kind == "branch":
            fold(child, items)
        elif child["text"] not in ("(", ")"):
            items.append(child["text"])
    if len(items) == 3 and items[1] in OPERATORS:
        outer.append(f"({items[1]} {items[0]} {items[2]})")
    elif len(items) == 1:
        outer.append(items[0])
    else:
        sys.exit(f"lexo-prefix: a {branch['atom'] or 'root'} branch of {len(items)} items")


def main():
    root = json.load(sys.stdin)
    values = []
    fold(root, values)
    if len(values) != 1:
        sys.exit(f"lexo-prefix: {len(values)} values at the top, expected 1")
    sys.stdout.write(values[0] + "\n")


if __name__ == "__main__":
    main()
