#!/usr/bin/env bash
# scripts/zip-folder.sh makes the same zip of the same files however the folder came to
# be: files made in another order, at other times, with other modes, in another time
# zone. Its entries come in the byte order of their paths, each with the given time.
#
#   zip_folder_test.sh PATH/TO/zip-folder.sh
set -euo pipefail
zip_folder=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The files of a package, made in the order given, each with its own time and mode.
make_stage() {
  local stage=$1/Pictorn
  shift
  mkdir -p "$stage/platforms" "$stage/styles"
  local file
  for file in "$@"; do
    printf 'bytes of %s\n' "$file" >"$stage/$file"
  done
}
files=(pictorn.exe pictorn-cli.exe ReadMe.txt Qt6Core.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll)

(umask 022 && make_stage "$work/a" "${files[@]}")
touch -d '2001-02-03 04:05:06' "$work/a/Pictorn/pictorn.exe"
(umask 077 && make_stage "$work/b" styles/qwindowsvistastyle.dll ReadMe.txt platforms/qwindows.dll Qt6Core.dll \
  pictorn-cli.exe pictorn.exe)
chmod 0755 "$work/b/Pictorn/pictorn.exe" "$work/b/Pictorn/styles"
touch -d '2024-12-31 23:59:59' "$work/b/Pictorn/ReadMe.txt"

epoch=1700000000  # 2023-11-14 22:13:20 UTC
SOURCE_DATE_EPOCH=$epoch TZ=UTC "$zip_folder" "$work/a.zip" "$work/a/Pictorn"
SOURCE_DATE_EPOCH=$epoch TZ=Pacific/Auckland "$zip_folder" "$work/b.zip" "$work/b/Pictorn"
cmp "$work/a.zip" "$work/b.zip" || fail "the same files gave different zips"

# Another time is another zip: the time comes from SOURCE_DATE_EPOCH, not from the files.
SOURCE_DATE_EPOCH=$((epoch + 86400)) "$zip_folder" "$work/c.zip" "$work/a/Pictorn"
cmp -s "$work/a.zip" "$work/c.zip" && fail "SOURCE_DATE_EPOCH did not reach the zip"

# The entries: every folder and file under the top folder, in byte order, each at the
# given time as UTC.
listing=$(TZ=UTC unzip -Z -T "$work/a.zip" | awk '/^[-d]/ { print $7, $8 }')
expected="20231114.221320 Pictorn/
20231114.221320 Pictorn/Qt6Core.dll
20231114.221320 Pictorn/ReadMe.txt
20231114.221320 Pictorn/pictorn-cli.exe
20231114.221320 Pictorn/pictorn.exe
20231114.221320 Pictorn/platforms/
20231114.221320 Pictorn/platforms/qwindows.dll
20231114.221320 Pictorn/styles/
20231114.221320 Pictorn/styles/qwindowsvistastyle.dll"
[ "$listing" = "$expected" ] || fail "the entries are
$listing
not
$expected"
(cd "$work" && mkdir x && cd x && unzip -q ../a.zip && cmp Pictorn/platforms/qwindows.dll ../a/Pictorn/platforms/qwindows.dll) ||
  fail "an entry does not hold its file"
echo "zip-folder: the same zip from both folders"
