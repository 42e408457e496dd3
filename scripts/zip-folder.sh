#!/usr/bin/env bash
# Packs a folder into a zip that has the same bytes whenever the folder holds the same
# files, whoever builds it and whenever:
#
#   scripts/zip-folder.sh ZIP FOLDER
#
# The zip holds FOLDER under its own name (Pictorn/pictorn.exe...), its folders and
# files in the byte order of their paths, each with the time SOURCE_DATE_EPOCH (in
# seconds since 1970; by default the time of the repository's last commit) as UTC, mode
# 0755 for folders and 0644 for files, and no extra fields (no other times, no owners).
# The times and modes are set on FOLDER's contents themselves: it is a staging folder.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 ZIP FOLDER" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
zip=$(realpath -m "$1")
folder=$(realpath "$2")
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) || {
    echo "zip-folder: set SOURCE_DATE_EPOCH (no commit to take the time from)" >&2
    exit 1
  }
fi
# A zip's times start in 1980.
[ "$SOURCE_DATE_EPOCH" -ge 315532800 ] || SOURCE_DATE_EPOCH=315532800

parent=$(dirname "$folder")
name=$(basename "$folder")
find "$folder" -type d -exec chmod 0755 {} +
find "$folder" -type f -exec chmod 0644 {} +
find "$folder" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
rm -f "$zip"
# zip writes local times: in UTC they are the same everywhere. The list is sorted by
# bytes (LC_ALL=C) and given in that order; zip adds nothing of its own (-X, no
# recursion, names as listed).
(cd "$parent" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -q -X -@ "$zip")
