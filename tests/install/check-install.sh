#!/bin/sh
# check-install.sh BUILD_DIR SOURCE_DIR: installs the build into a temporary
# DESTDIR under /usr and checks every installed file: the exact list, the
# desktop entry and AppStream data with their validators, the icon sizes, and
# that the installed rekovo-cli points to the installed help.
set -eu
build=$1
source=$2
stage=$(mktemp -d "${TMPDIR:-/tmp}/rekovo-test-install.XXXXXX")
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
root=$stage/usr
id=org.vantrel.Rekovo

expected=$stage/expected
{
  echo bin/rekovo
  echo bin/rekovo-cli
  echo share/applications/$id.desktop
  echo share/metainfo/$id.metainfo.xml
  echo share/rekovo/screenshots/results.png
  echo share/icons/hicolor/scalable/apps/$id.svg
  for size in 16 24 32 48 64 128 256; do echo share/icons/hicolor/${size}x$size/apps/$id.png; done
  echo share/doc/rekovo/README.md
  echo share/doc/rekovo/LICENSE
  for page in "$source"/help/*.htm; do echo share/doc/rekovo/help/$(basename "$page"); done
} | sort > "$expected"
(cd "$root" && find . -type f | sed 's|^\./||' | sort) > "$stage/installed"
diff -u "$expected" "$stage/installed" || fail "the installed files differ from the list above"
[ "$(find "$stage" -mindepth 1 -maxdepth 1 ! -name usr ! -name expected ! -name installed | wc -l)" = 0 ] ||
  fail "something was installed outside the prefix"

for program in rekovo rekovo-cli; do
  [ -x "$root/bin/$program" ] || fail "$program is not executable"
done
for page in "$source"/help/*.htm; do
  cmp -s "$page" "$root/share/doc/rekovo/help/$(basename "$page")" || fail "help page $(basename "$page") differs"
done

desktop-file-validate "$root/share/applications/$id.desktop" || fail "desktop-file-validate"
grep -qx "Icon=$id" "$root/share/applications/$id.desktop" || fail "the desktop entry names another icon"
grep -qx "Exec=rekovo %F" "$root/share/applications/$id.desktop" || fail "the desktop entry starts something else"
appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$root/share/metainfo/$id.metainfo.xml" ||
  fail "the AppStream data names another desktop entry"
grep -q '<screenshot type="default">' "$root/share/metainfo/$id.metainfo.xml" || fail "no screenshot"

# PNG width and height: big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'; }
for size in 16 24 32 48 64 128 256; do
  got=$(png_size "$root/share/icons/hicolor/${size}x$size/apps/$id.png")
  [ "$got" = "${size}x$size" ] || fail "the ${size}x$size icon is $got"
done
grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is no SVG"
[ "$(png_size "$root/share/rekovo/screenshots/results.png")" = 672x500 ] || fail "the screenshot's size"

help=$("$root/bin/rekovo-cli" --help)
echo "$help" | grep -qF "Help for the windows: start rekovo, then Help (F1); the same pages are in $root/share/doc/rekovo/help/index.htm" ||
  fail "rekovo-cli --help does not point to the installed help: $help"
echo "installed and checked $(wc -l < "$expected") files"
