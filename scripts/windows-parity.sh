#!/usr/bin/env bash
# The Windows tools against the Linux tools: both run every command of pictorn-cli and
# coffrane-cli once, on the samples the project makes (tools/*-sample), each side in a
# folder of its own with the same files, and then every file of both folders and what
# each command printed and returned must be the same bytes (CR LF as LF on the Windows
# side). The imports go into every texture of the sample dictionary, so into every layout
# it holds, and of the dictionary of every other layout (make-pictorn-sample
# --every-layout), with pictures of more colours than a palette holds and of other sizes.
#
#   scripts/windows-parity.sh [LINUX_BIN WINDOWS_BIN]
#
# The folders default to $BUILD_DIR/bin and $BUILD_DIR-windows/bin (BUILD_DIR is build/);
# the Windows programs run through scripts/wine-run.sh (start `wineserver -p` first to
# save Wine's start-up on each). Exit status 1 on the first difference, which is shown.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
linux_bin=$(realpath "${1:-$build/bin}")
windows_bin=$(realpath "${2:-$build-windows/bin}")
# A program that Wine ended before it started (no output, a failing status) runs again.
wine_run=$root/scripts/wine-test.sh

log() { echo "parity: $*" >&2; }
die() { log "$*"; exit 1; }

for tool in pictorn-cli coffrane-cli make-pictorn-sample make-coffrane-sample; do
  [ -x "$linux_bin/$tool" ] || die "no $linux_bin/$tool"
  [ -f "$windows_bin/$tool.exe" ] || die "no $windows_bin/$tool.exe"
done

work=$(mktemp -d)
[ "${GTA_PARITY_KEEP:-0}" = 1 ] && log "working in $work" || trap 'rm -rf "$work"' EXIT
mkdir -p "$work/linux" "$work/windows" "$work/printed/linux" "$work/printed/windows"
# The same names of the user and the same text for both sides.
export LC_ALL=C.UTF-8
# One Wine server for all the steps (one that runs already serves as well; see
# scripts/test.sh).
cache=${GTA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/gta-windows}
export WINEPREFIX=${WINEPREFIX:-$cache/wine}
wineserver -p30 2>/dev/null || true

# run_in SIDE ID COMMAND...: runs the command in the side's folder, keeping its output
# and its exit status under the step's id.
run_in() {
  local side=$1 id=$2 status=0
  shift 2
  local printed=$work/printed/$side/$id
  (cd "$work/$side" && "$@" >"$printed.out" 2>"$printed.err" </dev/null) || status=$?
  echo "$status" >"$printed.status"
}

steps=0
# step NAME TOOL ARGS...: runs the command in both folders (paths relative to them) and
# keeps what it printed and its exit status.
step() {
  local name=$1 tool=$2
  shift 2
  steps=$((steps + 1))
  local id
  id=$(printf '%02d-%s' "$steps" "$name")
  run_in linux "$id" "$linux_bin/$tool" "$@"
  run_in windows "$id" "$wine_run" "$windows_bin/$tool.exe" "$@"
  local f
  for f in "$work/printed/windows/$id".out "$work/printed/windows/$id".err; do
    sed -i 's/\r$//' "$f"
  done
  compare "$id"
}

# Both folders and everything printed so far must be the same.
compare() {
  if ! diff -r "$work/printed/linux" "$work/printed/windows" >"$work/diff" 2>&1; then
    cat "$work/diff" >&2
    die "step $1: the tools printed or returned different things"
  fi
  if ! diff -r "$work/linux" "$work/windows" >"$work/diff" 2>&1; then
    cat "$work/diff" >&2
    die "step $1: the files differ"
  fi
}

step make-pictorn-sample make-pictorn-sample . --every-layout
step make-coffrane-sample make-coffrane-sample .

# --- pictorn-cli ----------------------------------------------------------------------

step dicts pictorn-cli dicts sample.img
step list pictorn-cli list sample.txd
step list-entry pictorn-cli list sample.img --entry B.TXD
step help pictorn-cli --help
textures=$(cd "$work/linux" && "$linux_bin/pictorn-cli" list sample.txd | cut -f1)
for t in $textures; do
  step "export-$t" pictorn-cli export sample.txd "#$t" "texture$t.bmp"
  step "export-alpha-$t" pictorn-cli export sample.txd "#$t" "alpha$t.bmp" --alpha
done
step export-entry pictorn-cli export sample.img "#0" entry.bmp --entry generic.txd
step export-exists pictorn-cli export sample.txd "#0" texture0.bmp
# The pictures imported: the sky (32 bits, thousands of colours, 256 x 128) into every
# texture, scaled where the sizes differ; then every texture's own alpha, and a grey
# picture as alpha where the layout has alpha.
for t in $textures; do
  step "import-$t" pictorn-cli import sample.txd "#$t" texture1.bmp
  step "import-alpha-$t" pictorn-cli import sample.txd "#$t" "texture$(( (t + 3) % 12 )).bmp" --alpha
done
# The layouts the sample does not hold, from layouts.txd: each texture exported, then
# the sky imported as colours and a texture of the sample as alpha, then exported again.
layouts=$(cd "$work/linux" && "$linux_bin/pictorn-cli" list layouts.txd | cut -f1)
for t in $layouts; do
  step "layout-export-$t" pictorn-cli export layouts.txd "#$t" "layout$t.bmp"
  step "layout-export-alpha-$t" pictorn-cli export layouts.txd "#$t" "layout-alpha$t.bmp" --alpha
  step "layout-import-$t" pictorn-cli import layouts.txd "#$t" texture1.bmp
  step "layout-import-alpha-$t" pictorn-cli import layouts.txd "#$t" texture10.bmp --alpha
  step "layout-export-after-$t" pictorn-cli export layouts.txd "#$t" "layout-after$t.bmp"
done
step import-entry pictorn-cli import sample.img "#0" texture8.bmp --entry B.TXD
step import-missing pictorn-cli import sample.txd "#0" missing.bmp
for t in $textures; do
  step "export-after-$t" pictorn-cli export sample.txd "#$t" "after$t.bmp"
done

# --- coffrane-cli ---------------------------------------------------------------------

step c-help coffrane-cli --help
step c-list coffrane-cli list sample.img
step c-list-by-name coffrane-cli list sample.img --by-name
step c-find coffrane-cli find sample.img txd
step c-find-none coffrane-cli find sample.img nothing
mkdir -p "$work/linux/out" "$work/windows/out"
step c-extract coffrane-cli extract sample.img out generic.txd "#3" B.TXD
step c-extract-all coffrane-cli extract sample.img out
for side in linux windows; do cp "$work/$side/texture0.bmp" "$work/$side/a name longer than twenty-four.bmp"; done
step c-add coffrane-cli add sample.img texture0.bmp sample.txd "a name longer than twenty-four.bmp"
step c-replace coffrane-cli replace sample.img generic.txd entry.bmp
step c-replace-too-big coffrane-cli replace sample.img readme.txt sample.txd
step c-rename coffrane-cli rename sample.img Zebra.dff zebra.dff
step c-delete coffrane-cli delete sample.img barrel.col "#0"
step c-rebuild coffrane-cli rebuild sample.img
step c-list-after coffrane-cli list sample.img
mkdir -p "$work/linux/after" "$work/windows/after"
step c-extract-after coffrane-cli extract sample.img after generic.txd zebra.dff
step c-usage coffrane-cli extract

log "the Windows tools gave the Linux tools' bytes in all $steps steps"
