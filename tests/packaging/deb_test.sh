#!/usr/bin/env bash
# Builds the Debian package from the build tree into a scratch folder, as
# `make package` does, and checks what a user would get from it: the files,
# the control fields, and the packaged programs and data working together.
#
# Usage: deb_test.sh CPACK BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail

cpack=$1 build_dir=$2 source_dir=$3 version=$4

scratch=$(mktemp -d)
# Every install writes its manifest into the build tree, this one too; it is
# removed again unless an earlier install or `make package` left it there.
manifest=$build_dir/install_manifest.txt
keep_manifest=$([ -e "$manifest" ] && echo yes || echo no)
cleanup() {
  rm -rf "$scratch"
  [ "$keep_manifest" = yes ] || rm -f "$manifest"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! "$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  echo "FAIL: cpack could not build the package" >&2
  exit 1
fi
debs=("$scratch"/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: cpack made ${#debs[@]} packages, expected one .deb" >&2
  exit 1
fi
deb=${debs[0]}

# The control fields.
[ "$(dpkg-deb -f "$deb" Package)" = lexorbis ] || fail "Package is '$(dpkg-deb -f "$deb" Package)'"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is '$(dpkg-deb -f "$deb" Version)', not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libstdc++6 libqt6widgets6; do
  [[ $depends == *"$library "* ]] || fail "Depends does not name $library: '$depends'"
done

# The files, as dpkg-deb lists them ("./usr/bin/lexo").
listing=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
expected=(usr/bin/lexo usr/bin/lexorbis usr/share/applications/lexorbis.desktop
  usr/share/icons/hicolor/128x128/apps/lexorbis.png usr/share/mime/packages/lexorbis.xml
  usr/share/man/man1/lexo.1.gz)
while IFS= read -r -d '' example; do
  expected+=("usr/share/lexorbis/examples/${example#"$source_dir"/examples/}")
done < <(find "$source_dir/examples" -type f -print0)
for path in "${expected[@]}"; do
  grep -qxF "./$path" <<<"$listing" || fail "the package has no /$path"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"
lexo=$root/usr/bin/lexo

# The packaged programs and data.
actual_version=$("$lexo" --version 2>&1) || fail "the packaged lexo --version failed: $actual_version"
[ "$actual_version" = "lexo $version" ] || fail "the packaged lexo says '$actual_version', not 'lexo $version'"
examples=$root/usr/share/lexorbis/examples
"$lexo" test "$examples/arithmetic.lexo" >"$scratch/cases.log" 2>&1 ||
  fail "the packaged lexo fails the packaged arithmetic cases: $(cat "$scratch/cases.log")"

# The desktop entry starts a packaged program with a packaged icon, for the
# packaged type of file.
desktop=$root/usr/share/applications/lexorbis.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects lexorbis.desktop"
entry() { sed -n "s/^$1=//p" "$desktop"; }
exec_program=$(entry Exec | awk '{ print $1 }')
[ -x "$root/usr/bin/$exec_program" ] || fail "the desktop entry runs '$exec_program', which the package has not"
icon=$(entry Icon)
compgen -G "$root/usr/share/icons/hicolor/*/apps/$icon.png" >/dev/null ||
  fail "the desktop entry's icon '$icon' is not in the package"
update-mime-database "$root/usr/share/mime" 2>"$scratch/mime.log" || fail "update-mime-database: $(cat "$scratch/mime.log")"
mime_types=$(entry MimeType | tr ';' ' ')
[ -n "$mime_types" ] || fail "the desktop entry names no MimeType"
for type in $mime_types; do
  grep -qxF "$type:*.lexo" "$root/usr/share/mime/globs" 2>/dev/null ||
    fail "the MIME database built from the package has no *.lexo for $type"
done

# The manual page: of this version, with a subsection for every command.
page=$(gzip -dc "$root/usr/share/man/man1/lexo.1.gz")
grep -q "^\.TH LEXO \"1\" .* \"lexo $version\"" <<<"$page" || fail "the manual page is not of lexo $version"
for command in $("$lexo" --help | awk '/^Subcommands:/ { listed = 1; next } listed && NF { print $1 }'); do
  grep -q "^\.SS \"lexo $command " <<<"$page" || fail "the manual page has no subsection for lexo $command"
done

[ "$failures" -eq 0 ] || exit 1
echo "$(basename "$deb"): $(wc -l <<<"$listing") entries, Depends: $depends"
