#!/bin/sh
# What help2man reads to write lexo's manual page: `lexo --help`, then the
# --help of every command as a subsection of COMMANDS, so that the page lists
# each command's arguments as well. $LEXO names the lexo binary.
#
# help2man makes a subsection of a line that ends in a colon and is followed
# by an indented line, and a tagged paragraph of each indented "tag  text"
# line; the commands' help is reshaped to that: its usage line as the
# heading, its description below, then its arguments and options as one list
# without CLI11's group headings and without -h,--help. An untagged line (an
# option group's description) stands alone, or help2man would run the next
# lines into it.
set -eu
: "${LEXO:?LEXO must name the lexo binary}"

if [ "${1:-}" = --version ]; then
  exec "$LEXO" --version
fi

"$LEXO" --help
printf '\n*Commands*\n'
for command in $("$LEXO" --help | awk '/^Subcommands:/ { listed = 1; next } listed && NF { print $1 }'); do
  "$LEXO" "$command" --help | awk '
    NR == 1 { description = $0; next }
    /^Usage: / { sub(/^Usage: /, ""); printf "%s:\n  %s\n\n", $0, description; next }
    /^ *[A-Za-z]+:$/ || /^ *\[.*\] *$/ || /^ *-h,--help / || !NF { next }
    { sub(/^ +/, "  "); sub(/ +$/, "") }
    /^  [^ ]+( [^ ]+)*$/ { printf "\n%s\n\n", $0; next }
    { print }
  '
  echo
done
