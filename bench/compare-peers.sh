#!/usr/bin/env bash
# Times `lexo parse` on the reference arithmetic workload beside four other
# parsers of the same language (bench/peers/): a hand-written lexer and
# recursive-descent parser, flex + bison, PEGTL and peggy. Each reads the
# file, tokenizes, parses and builds a tree of the whole input, then prints
# nothing. Prints one markdown table per sample size.
#
#   bash bench/compare-peers.sh [--large]     (--large adds 10^7 tokens)
#
# Installs what is missing, builds into build/peers/ only what is out of
# date, and checks every program before timing it: all accept the samples,
# reject broken ones, and build the same tree as Lexorbis.
set -euo pipefail

cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
OUT=$BUILD_DIR/peers
SIZES=(10000 1000000)
case "${1:-}" in
  "") ;;
  --large) SIZES+=(10000000) ;;
  *) echo "usage: bash bench/compare-peers.sh [--large]" >&2; exit 2 ;;
esac

if [[ -t 2 ]]; then BOLD=$'\033[1m' PLAIN=$'\033[0m'; else BOLD="" PLAIN=""; fi
say() { printf '%s\n' "${BOLD}compare-peers:${PLAIN} $*" >&2; }
die() { say "error: $*"; exit 1; }

# --- what the peers and the measurements need ------------------------------
install_missing() {
  # A command or file, and the Debian package that brings it.
  local -a wanted=(
    g++ g++  flex flex  bison bison  hyperfine hyperfine  python3 python3
    node nodejs  npm npm  /usr/bin/time time  /usr/include/tao/pegtl.hpp tao-pegtl-dev
  )
  local -a missing=()
  local i
  for ((i = 0; i < ${#wanted[@]}; i += 2)); do
    if [[ ${wanted[i]} == /* ]]; then
      [[ -e ${wanted[i]} ]] || missing+=("${wanted[i + 1]}")
    else
      command -v "${wanted[i]}" >/dev/null 2>&1 || missing+=("${wanted[i + 1]}")
    fi
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  command -v apt-get >/dev/null 2>&1 || die "no apt-get here; please install: ${missing[*]}"
  local -a sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null 2>&1 || die "not root and no sudo; please install as root: ${missing[*]}"
    sudo_cmd=(sudo)
  fi
  say "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# True when $1 is missing or older than any of the other files.
stale() {
  local target=$1 source
  shift
  [[ -e $target ]] || return 0
  for source in "$@"; do
    [[ $source -nt $target ]] && return 0
  done
  return 1
}

build_lexorbis() {
  if [[ -x $BUILD_DIR/lexo && -x $BUILD_DIR/lexorbis-workload ]]; then return 0; fi
  say "building Lexorbis (make build)"
  make build BUILD_DIR="$BUILD_DIR"
}

build_peers() {
  mkdir -p "$OUT"
  if [[ ! -f $OUT/node_modules/peggy/package.json ]]; then
    say "installing peggy into $OUT/node_modules"
    npm install --prefix "$OUT" --no-audit --no-fund --loglevel=error peggy@5 >/dev/null ||
      die "npm could not install peggy"
  fi
  # The same allocator as the lexo being measured: PEGTL's tree is a heap
  # object per node, as Lexorbis's is.
  local -a libs=()
  if ldd "$BUILD_DIR/lexo" | grep tcmalloc >/dev/null; then libs=(-ltcmalloc_minimal); fi
  local -a cxx=(g++ -std=c++20 -O2 -Wall -Wextra -Ibench/peers "-I$OUT")
  # A change of compiler or flags rebuilds everything.
  local flags
  flags="$(g++ --version | sed -n 1p) ${cxx[*]} ${libs[*]}"
  if [[ ! -f $OUT/build-flags || $(cat "$OUT/build-flags") != "$flags" ]]; then
    printf '%s\n' "$flags" >"$OUT/build-flags"
  fi
  local common=(bench/peers/PeerArena.h "$OUT/build-flags")

  if stale "$OUT/handwritten" bench/peers/handwritten.cpp "${common[@]}"; then
    say "building $OUT/handwritten"
    "${cxx[@]}" -o "$OUT/handwritten" bench/peers/handwritten.cpp "${libs[@]}"
  fi
  if stale "$OUT/flexbison" bench/peers/flexbison.y bench/peers/flexbison.l "${common[@]}"; then
    say "building $OUT/flexbison"
    bison -Wall --header="$OUT/flexbison.tab.h" -o "$OUT/flexbison.tab.cpp" bench/peers/flexbison.y
    flex -Cf -o "$OUT/flexbison.lex.cpp" bench/peers/flexbison.l
    "${cxx[@]}" -o "$OUT/flexbison" "$OUT/flexbison.tab.cpp" "$OUT/flexbison.lex.cpp" "${libs[@]}"
  fi
  if stale "$OUT/pegtl" bench/peers/pegtl.cpp "${common[@]}"; then
    say "building $OUT/pegtl"
    "${cxx[@]}" -o "$OUT/pegtl" bench/peers/pegtl.cpp "${libs[@]}"
  fi
  local f
  for f in peggy.js arith.peggy; do
    stale "$OUT/$f" "bench/peers/$f" && cp "bench/peers/$f" "$OUT/$f"
  done
  return 0
}

make_samples() {
  local n
  for n in "${SIZES[@]}"; do
    if stale "$OUT/sample-$n.txt" "$BUILD_DIR/lexorbis-workload"; then
      say "writing $OUT/sample-$n.txt ($n tokens)"
      "$BUILD_DIR/lexorbis-workload" "$n" >"$OUT/sample-$n.txt.part"
      mv "$OUT/sample-$n.txt.part" "$OUT/sample-$n.txt"
    fi
  done
  # Broken copies of the smallest sample, each wrong in another place.
  local base=$OUT/sample-${SIZES[0]}.txt
  { cat "$base"; printf ' )\n'; } >"$OUT/broken-close.txt"
  { printf '( '; cat "$base"; } >"$OUT/broken-open.txt"
  sed '0,/+/s//+ */' "$base" >"$OUT/broken-operator.txt"
  sed '0,/ /s// x /' "$base" >"$OUT/broken-character.txt"
}

# --- the programs -------------------------------------------------------------
NAMES=(lexorbis handwritten flex+bison pegtl peggy)
CMD=()
# Sets CMD to the command of program $1 on file $2.
set_cmd() {
  case "$1" in
    lexorbis) CMD=("$BUILD_DIR/lexo" parse examples/arithmetic.lexo --rule expr "$2" --quiet) ;;
    handwritten) CMD=("$OUT/handwritten" "$2") ;;
    flex+bison) CMD=("$OUT/flexbison" "$2") ;;
    pegtl) CMD=("$OUT/pegtl" "$2") ;;
    peggy) CMD=(node "$OUT/peggy.js" "$2") ;;
  esac
}

check_programs() {
  say "checking that every program accepts the samples and rejects broken ones"
  local name n file status
  for n in "${SIZES[@]}"; do
    for name in "${NAMES[@]}"; do
      set_cmd "$name" "$OUT/sample-$n.txt"
      "${CMD[@]}" >/dev/null ||
        die "$name rejected $OUT/sample-$n.txt"
    done
  done
  for file in "$OUT"/broken-*.txt; do
    for name in "${NAMES[@]}"; do
      status=0
      set_cmd "$name" "$file"
      "${CMD[@]}" >/dev/null 2>&1 || status=$?
      # 1..125 is a rejection; 0 accepted it, above that it crashed.
      ((status >= 1 && status <= 125)) || die "$name on $file: exit status $status, expected a rejection"
    done
  done

  # The peers dump their trees in one prefix form; Lexorbis's JSON tree is
  # brought to it too, on the smallest sample (the conversion is slow).
  say "checking that every program builds the same tree"
  local small=$OUT/sample-${SIZES[0]}.txt expected reference=${NAMES[0]} tree
  expected=$("$BUILD_DIR/lexo" parse examples/arithmetic.lexo --rule expr "$small" --json |
    python3 bench/peers/lexo-prefix.py | md5sum) || die "could not read Lexorbis's tree of $small"
  for n in "${SIZES[@]}"; do
    for name in "${NAMES[@]:1}"; do
      set_cmd "$name" "$OUT/sample-$n.txt"
      tree=$("${CMD[@]}" --dump | md5sum) ||
        die "$name --dump failed on $OUT/sample-$n.txt"
      if [[ $n != "${SIZES[0]}" && $name == "${NAMES[1]}" ]]; then
        expected=$tree reference=$name  # the larger samples: all peers alike
      elif [[ $tree != "$expected" ]]; then
        die "$name builds another tree than $reference on $OUT/sample-$n.txt"
      fi
    done
  done
}

# --- measurements ---------------------------------------------------------------
measure() {
  local n=$1 file=$OUT/sample-$1.txt name
  local -a args=()
  # hyperfine -N splits a command at blanks: no blanks in BUILD_DIR.
  for name in "${NAMES[@]}"; do
    set_cmd "$name" "$file"
    args+=(-n "$name" "${CMD[*]}")
  done
  say "timing on $n tokens ($(du -h "$file" | cut -f1)): hyperfine --warmup 2 --runs 7"
  hyperfine -N --warmup 2 --runs 7 --style basic \
    --export-json "$OUT/hyperfine-$n.json" --export-markdown "$OUT/hyperfine-$n.md" "${args[@]}" >&2
  say "peak memory on $n tokens: /usr/bin/time -f %M"
  : >"$OUT/memory-$n.txt"
  for name in "${NAMES[@]}"; do
    set_cmd "$name" "$file"
    /usr/bin/time -f %M -o "$OUT/memory.part" "${CMD[@]}" >/dev/null
    printf '%s\t%s\n' "$name" "$(tail -1 "$OUT/memory.part")" >>"$OUT/memory-$n.txt"
  done
  rm -f "$OUT/memory.part"
}

print_table() {
  python3 - "$1" "$OUT/hyperfine-$1.json" "$OUT/memory-$1.txt" "$OUT/sample-$1.txt" <<'EOF'
import json, os, sys
n, timings, memory, sample = sys.argv[1:]
medians = {r["command"]: r["median"] for r in json.load(open(timings))["results"]}
peaks = dict(line.rstrip("\n").split("\t") for line in open(memory))
base = medians["lexorbis"]
size = os.path.getsize(sample)
print(f"\n#### {int(n):,} tokens ({size / 1e6:.1f} MB)\n" if size >= 1e6 else
      f"\n#### {int(n):,} tokens ({size / 1e3:.0f} kB)\n")
print("| program | median time | × Lexorbis | peak memory |")
print("| --- | ---: | ---: | ---: |")
for name, median in medians.items():
    print(f"| {name} | {median * 1e3:.1f} ms | {median / base:.2f} | {int(peaks[name]) / 1024:.1f} MiB |")
EOF
}

install_missing
build_lexorbis
build_peers
make_samples
check_programs
for n in "${SIZES[@]}"; do measure "$n"; done

echo "### Lexorbis beside other parsers of the arithmetic workload"
echo
echo "Median of 7 runs after 2 warm-up runs (hyperfine), peak resident memory"
echo "from /usr/bin/time; × Lexorbis is the median time over Lexorbis's."
build_type=$(sed -n "s/^CMAKE_BUILD_TYPE:STRING=//p" "$BUILD_DIR/CMakeCache.txt" 2>/dev/null || true)
echo "$(nproc) cores, $(g++ --version | sed -n 1p), node $(node --version)," \
  "Lexorbis built ${build_type:-RelWithDebInfo}, peers g++ -O2."
for n in "${SIZES[@]}"; do print_table "$n"; done
echo
echo "hyperfine's own tables: $OUT/hyperfine-*.md"
