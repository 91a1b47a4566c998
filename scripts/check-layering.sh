#!/usr/bin/env bash
# Fails when a source file includes a folder that its own folder may not
# depend on. The engine is layered foundation <- tokenizer <- analyzer <-
# compiler; document sits on the engine, views on document, and ui and cli
# side by side on views, never on each other. Tests, benchmarks and fuzz
# targets follow the folder they exercise.
#
# Usage: check-layering.sh [SOURCE_ROOT]
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

# The folders each folder may include, its own among them.
declare -A allowed=(
  [foundation]="foundation"
  [tokenizer]="foundation tokenizer"
  [analyzer]="foundation tokenizer analyzer"
  [compiler]="foundation tokenizer analyzer compiler"
  [document]="foundation tokenizer analyzer compiler document"
  [views]="foundation tokenizer analyzer compiler document views"
  [ui]="foundation tokenizer analyzer compiler document views ui"
  [cli]="foundation tokenizer analyzer compiler document views cli"
  [bench]="foundation tokenizer analyzer compiler document views bench"
  [fuzz]="foundation tokenizer analyzer compiler document views fuzz"
)
# The token list names tokens by the atom table's ids: the one arrow that
# runs from tokenizer to analyzer.
exceptions=" tokenizer/cxToken.cpp:analyzer/cxAtomTable.h "

status=0
check_file() {  # file layer
  local file="$1" layer="$2" target folder
  while IFS= read -r target; do
    folder="${target%%/*}"
    [[ "$target" == */* ]] || continue
    [[ -n "${allowed[$folder]+x}" || "$folder" == tests ]] || continue
    if [[ "$folder" == tests ]]; then
      # A test may use the helpers of tests that sit at or below its layer.
      local sub="${target#tests/}"
      sub="${sub%%/*}"
      [[ "$sub" == *.h || " ${allowed[$layer]} " == *" $sub "* ]] && continue
    elif [[ " ${allowed[$layer]} " == *" $folder "* ]]; then
      continue
    fi
    [[ "$exceptions" == *" $file:$target "* ]] && continue
    echo "$file: includes \"$target\", but ${file%%/*}/ may not depend on $folder/" >&2
    status=1
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
}

for layer in "${!allowed[@]}"; do
  for dir in "$layer" "tests/$layer"; do
    [[ -d "$dir" ]] || continue
    # An engine test may build what it needs through the whole engine.
    as="$layer"
    [[ "$dir" == tests/* && " ${allowed[compiler]} " == *" $layer "* ]] && as=compiler
    while IFS= read -r -d '' file; do
      check_file "$file" "$as"
    done < <(find "$dir" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
  done
done
# The tests' shared helpers at the top of tests/ use the engine only.
if [[ -d tests ]]; then
  while IFS= read -r -d '' file; do
    check_file "$file" compiler
  done < <(find tests -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
fi

if [[ $status -eq 0 ]]; then echo "layering: no include runs against the layers"; fi
exit $status
