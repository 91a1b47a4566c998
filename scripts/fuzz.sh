#!/usr/bin/env bash
# Runs each fuzz target for a while on a corpus seeded from the examples and
# the test fixtures. Usage: fuzz.sh BUILD_DIR SECONDS TARGET...
set -euo pipefail
build_dir=$1
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
corpus_root=$build_dir/corpus

seed() {
  local target=$1 dir=$corpus_root/$1
  mkdir -p "$dir"
  case $target in
    fuzz_grammar|fuzz_errors) cp "$root"/examples/*.lexo "$root"/tests/cli/fixtures/*.lexo "$dir"/ ;;
    fuzz_sample) cp "$root"/examples/*.txt "$root"/tests/cli/fixtures/*.txt "$dir"/ ;;
    fuzz_both)
      for grammar in "$root"/examples/*.lexo; do
        local name
        name=$(basename "$grammar" .lexo)
        { cat "$grammar"; printf '\0'; head -c 20 "$root/examples/$name.txt"; } > "$dir/$name"
      done ;;
  esac
}

status=0
for target in "$@"; do
  seed "$target"
  echo "fuzz: $target for ${seconds}s"
  mkdir -p "$build_dir/findings/$target"
  if ! "$build_dir/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build_dir/findings/$target/" -print_final_stats=1 \
      "$corpus_root/$target" 2>&1 | grep -E "^(Done|stat::number_of_executed_units|==|SUMMARY)"; then
    :
  fi
  if [ -n "$(ls -A "$build_dir/findings/$target")" ]; then
    echo "fuzz: $target found something, see $build_dir/findings/$target" >&2
    status=1
  fi
done
exit $status
