#!/usr/bin/env bash
# Installs the build tree into a scratch prefix and checks what a desktop needs from it.
# Usage: check-install.sh BUILD_DIR RELATIVE_PATH...   (exit 77 = skipped)
set -uo pipefail
build=$1; shift
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail=0
problem() { echo "FAIL: $*" >&2; fail=1; }

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log" >&2; rm -f "$prefix.log"; exit 1; }
rm -f "$prefix.log"

for path in "$@"; do
  [ -s "$prefix/$path" ] || problem "missing or empty: $path"
done

# Each hicolor PNG must be drawn at the size its folder claims.
for png in "$prefix"/share/icons/hicolor/*x*/apps/tarq-player.png; do
  [ -e "$png" ] || continue
  size=$(basename "$(dirname "$(dirname "$png")")")
  drawn=$(identify -format '%wx%h' "$png" 2>&1)
  [ "$drawn" = "$size" ] || problem "$png is not $size: $drawn"
done
logo="$prefix/share/tarq-player/tarqlogo.bmp"
if [ -e "$logo" ]; then
  drawn=$(identify -format '%m %wx%h' "$logo" 2>&1)
  [ "$drawn" = "BMP3 144x144" ] || [ "$drawn" = "BMP 144x144" ] || problem "$logo is not a 144x144 bitmap: $drawn"
fi
[ -e "$prefix/bin/tarq-player" ] && { [ -x "$prefix/bin/tarq-player" ] || problem "tarq-player is not executable"; }

desktop="$prefix/share/applications/tarq-player.desktop"
# Every type the menu entry claims that is ours must be defined by our MIME package.
mime_xml="$prefix/share/mime/packages/tarq-player.xml"
if [ -f "$desktop" ] && [ -f "$mime_xml" ]; then
  for type in $(sed -n 's/^MimeType=//p' "$desktop" | tr ';' ' '); do
    case $type in application/x-tarq-*) grep -q "type=\"$type\"" "$mime_xml" || problem "$type is not defined in the MIME package";; esac
  done
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ -e "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || problem "Icon=$icon has no scalable icon"
fi
if command -v update-mime-database >/dev/null && [ -f "$mime_xml" ]; then
  out=$(XDG_DATA_DIRS="$prefix/share" update-mime-database "$prefix/share/mime" 2>&1)
  [ -z "$out" ] || problem "update-mime-database: $out"
  grep -q '^application/x-tarq-playlist:\*\.pl$' "$prefix/share/mime/globs" || problem "*.pl is not mapped to the playlist type"
fi

if ! command -v desktop-file-validate >/dev/null; then
  echo "desktop-file-validate is missing (package desktop-file-utils); the entry itself was not validated"
  [ $fail -eq 0 ] && exit 77
elif [ -f "$desktop" ]; then
  out=$(desktop-file-validate "$desktop" 2>&1) || problem "desktop-file-validate: $out"
  [ -z "$out" ] || problem "desktop-file-validate warns: $out"
fi
exit $fail
