#!/usr/bin/env bash
# Checks the installation of a build (build/, or $BUILD_DIR, already built): installs it
# into a scratch folder (DESTDIR) and checks the tree; validates the desktop entries,
# the AppStream metadata and the MIME packages with the desktop's own tools; builds the
# desktop's MIME and application databases of a scratch copy and checks how it types a
# table of files and which program opens each;
# renders every manual page and checks that it names the commands and options of its
# program's --help; checks --version; and builds the Debian package, lists it and runs
# lintian on it (errors fail, warnings are shown). Run by scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "install-check: $*" >&2
  failures=$((failures + 1))
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
package=pictorn-coffrane
ids=(example.brindlecot.Pictorn example.brindlecot.Coffrane)
programs=(pictorn coffrane pictorn-cli coffrane-cli)

# What the installation holds, as paths under the prefix.
expected=(
  bin/pictorn bin/coffrane bin/pictorn-cli bin/coffrane-cli
  "share/doc/$package/copyright" "share/doc/$package/changelog.gz"
  "share/doc/$package/pictorn/ReadMe.txt" "share/doc/$package/coffrane/ReadMe.txt"
)
for program in "${programs[@]}"; do expected+=("share/man/man1/$program.1.gz"); done
for id in "${ids[@]}"; do
  expected+=("share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" "share/mime/packages/$id.xml")
  for size in 16 32 48 256; do expected+=("share/icons/hicolor/${size}x$size/apps/$id.png"); done
done
for size in 16 32 48 256; do
  for type in application-x-gta3-texture-dictionary application-x-gta3-image-archive; do
    expected+=("share/icons/hicolor/${size}x$size/mimetypes/$type.png")
  done
done
sorted_expected=$(printf '%s\n' "${expected[@]}" | sort)

echo "install-check: installing into a scratch folder"
DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >/dev/null
usr=$scratch/root/usr
installed=$(cd "$usr" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$installed" = "$sorted_expected" ] ||
  fail "the installed files differ from the expected ones:$(diff <(echo "$sorted_expected") <(echo "$installed") | sed -n 's/^[<>]/\n&/p' | tr -d '\n')"
for program in "${programs[@]}"; do
  [ -x "$usr/bin/$program" ] || fail "bin/$program is not executable"
done

echo "install-check: validating the desktop entries, the AppStream metadata and the MIME packages"
for id in "${ids[@]}"; do
  desktop-file-validate "$usr/share/applications/$id.desktop" || fail "$id.desktop is not valid"
  appstreamcli validate --no-net --pedantic "$usr/share/metainfo/$id.metainfo.xml" >"$scratch/appstream.log" 2>&1 ||
    { cat "$scratch/appstream.log" >&2; fail "$id.metainfo.xml is not valid"; }
  xmllint --noout "$usr/share/mime/packages/$id.xml" || fail "$id.xml is not well-formed"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$usr/share/metainfo/$id.metainfo.xml" ||
    fail "$id.metainfo.xml does not launch $id.desktop"
  grep -q "<release version=\"$version\"" "$usr/share/metainfo/$id.metainfo.xml" ||
    fail "$id.metainfo.xml does not name the release $version"
  icon=$(sed -n 's/^Icon=//p' "$usr/share/applications/$id.desktop")
  [ -f "$usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "$id.desktop has no installed icon $icon"
  # Every type an entry opens is defined by one of the packages.
  for type in $(sed -n 's/^MimeType=//p' "$usr/share/applications/$id.desktop" | tr ';' ' '); do
    grep -q "<mime-type type=\"$type\">" "$usr"/share/mime/packages/example.brindlecot.*.xml ||
      fail "$id.desktop opens $type, which no MIME package defines"
  done
done

echo "install-check: typing files with the installed MIME types"
# A scratch copy of the system's types and ours, so that the disk image type is there.
# The installed desktop entries go with them, with their cache of types, and the
# installed programs are in $PATH: the desktop lists no entry whose program it cannot find.
mime_root=$scratch/mime-root
mkdir -p "$mime_root/mime/packages" "$mime_root/applications" "$scratch/files" "$scratch/no-home" "$scratch/no-config"
cp /usr/share/mime/packages/freedesktop.org.xml "$usr"/share/mime/packages/*.xml "$mime_root/mime/packages/"
update-mime-database "$mime_root/mime" 2>"$scratch/mime.log" || { cat "$scratch/mime.log" >&2; fail "update-mime-database failed"; }
cp "$usr"/share/applications/*.desktop "$mime_root/applications/"
update-desktop-database "$mime_root/applications" || fail "update-desktop-database failed"
desktop() {
  PATH="$usr/bin:$PATH" XDG_DATA_DIRS="$mime_root" XDG_DATA_HOME="$scratch/no-home" \
    XDG_CONFIG_HOME="$scratch/no-config" XDG_CONFIG_DIRS="$scratch/no-config" "$@"
}
files=$scratch/files
# A GTA3 archive: headerless sectors, and its directory of 32-byte records.
{ printf 'RW\x16\x00\x00\x00'; head -c 4090 /dev/zero; } >"$files/gta3.img"
{ printf '\x00\x00\x00\x00\x02\x00\x00\x00'; printf 'a.txd'; head -c 19 /dev/zero; } >"$files/gta3.dir"
# A San Andreas archive: "VER2", the entry count, then the records.
{ printf 'VER2\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00'; printf 'a.txd'; head -c 4075 /dev/zero; } \
  >"$files/gta3sa.img"
cp "$files/gta3sa.img" "$files/renamed.bin"
# A texture dictionary: its RenderWare chunk header (type 0x16).
printf '\x16\x00\x00\x00\x10\x00\x00\x00\xff\xff\x03\x18' >"$files/generic.txd"
# Plain disk images: all zeros, and one with a partition table's boot signature.
head -c 1048576 /dev/zero >"$files/disk.img"
{ head -c 510 /dev/zero; printf '\x55\xaa'; head -c 1024 /dev/zero; } >"$files/boot.img"
# Each file's type, and the installed program that opens it ("-" for none of ours).
while read -r name type opener; do
  got=$(desktop gio info -a standard::content-type "$files/$name" | sed -n 's/^ *standard::content-type: //p')
  [ "$got" = "$type" ] || fail "$name is typed $got, not $type"
  default=$(desktop gio mime "$type" | sed -n 's/^Default application for .*: //p')
  if [ "$opener" = - ]; then
    [[ "$default" != example.brindlecot.* ]] || fail "$name ($type) opens with $default"
  else
    [ "$default" = "$opener" ] || fail "$name ($type) opens with \"$default\", not $opener"
  fi
done <<'EOF'
gta3sa.img application/x-gta3-image-archive example.brindlecot.Coffrane.desktop
renamed.bin application/x-gta3-image-archive example.brindlecot.Coffrane.desktop
gta3.img application/x-raw-disk-image -
gta3.dir application/x-gta3-archive-directory -
generic.txd application/x-gta3-texture-dictionary example.brindlecot.Pictorn.desktop
disk.img application/x-raw-disk-image -
boot.img application/x-raw-disk-image -
EOF

echo "install-check: the manual pages and --version"
# The commands ("  <tool> <command>" in --help, ".B <tool> <command>" in the page) and
# the long options of a program, one a line.
help_names() { sed -n "s/^  $1 \([a-z][a-z-]*\).*/\1/p" | sort -u; }
page_names() { sed 's/\\-/-/g' | sed -n "s/^\.B $1 \([a-z][a-z-]*\).*/\1/p" | sort -u; }
long_options() { sed 's/\\-/-/g' | grep -o -- '--[a-z][a-z-]*' | sort -u; }
for program in "${programs[@]}"; do
  page=$usr/share/man/man1/$program.1.gz
  warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >"$scratch/page.txt") ||
    fail "man -l $program.1 failed"
  [ -z "$warnings" ] || fail "man -l $program.1 warns: $warnings"
  grep -q "^NAME" "$scratch/page.txt" || fail "$program.1 renders without a NAME section"
  help=$("$usr/bin/$program" --help)
  source=$(gzip -dc "$page")
  [ "$(help_names "$program" <<<"$help")" = "$(page_names "$program" <<<"$source")" ] ||
    fail "$program.1 does not list the commands of $program --help"
  [ "$(long_options <<<"$help")" = "$(long_options <<<"$source")" ] ||
    fail "$program.1 does not name the options of $program --help:" \
      "$(diff <(long_options <<<"$help") <(long_options <<<"$source") | grep '^[<>]' | tr '\n' ' ')"
  grep -q "$version" <<<"$source" || fail "$program.1 does not name the version $version"
  # No display: the window programs answer without starting a window.
  got=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$usr/bin/$program" --version) ||
    fail "$program --version failed"
  [ "$got" = "$program $version" ] || fail "$program --version printed \"$got\""
done

echo "install-check: the Debian package"
(cd "$build" && cpack -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$scratch/package/"*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
  fail "no .deb was made"
else
  listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/||' | sort)
  [ "$listed" = "$sorted_expected" ] ||
    fail "the package's files differ from the expected ones:$(diff <(echo "$sorted_expected") <(echo "$listed") | sed -n 's/^[<>]/\n&/p' | tr -d '\n')"
  depends=$(dpkg-deb -f "$deb" Depends)
  for needed in qt6-qpa-plugins libqt6widgets6 libjpeg62-turbo libsquish0 libimagequant0; do
    grep -q "$needed" <<<"$depends" || fail "the package does not depend on $needed: $depends"
  done
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
  # lintian's status is 1 when it finds errors, above when it could not check.
  status=0
  lintian "$deb" >"$scratch/lintian.log" 2>&1 || status=$?
  grep -v "^running with root privileges" "$scratch/lintian.log" >&2 || true
  [ "$status" -le 1 ] || fail "lintian could not check the package (status $status)"
  ! grep -q '^E:' "$scratch/lintian.log" && [ "$status" -eq 0 ] || fail "lintian finds errors in the package"
fi

if [ "$failures" -ne 0 ]; then
  echo "install-check: $failures failure(s)" >&2
  exit 1
fi
echo "install-check: the installation is complete and valid"
