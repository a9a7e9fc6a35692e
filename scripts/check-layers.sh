#!/usr/bin/env bash
# Fails when a source file includes a header of a folder its layer may not use. The layers, lowest
# first: files; field <- flow <- ai, editor (the core); field <- art, the pictures in memory;
# platform on its own; render over the core, the art and the platform's interface; app over
# everything. tools/, tests/ and bench/ may use any.
# Above the platform only its interface is seen: the canvas, the platform and the control panel.
# app/main.cpp alone picks the desktop implementation.
# field/screen_geometry.h, the screen's geometry, sits in the lowest core layer and depends on
# nothing, so the platform may use it too for its window and panel sizes.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

# Folder -> the folders its files may include.
declare -A allowed=(
  [files]="files"
  [field]="field"
  [flow]="field flow"
  [ai]="files field flow ai"
  [editor]="files field editor"
  [record]="files field flow record"
  [art]="field art"
  [platform]="platform"
  [render]="files field flow ai editor art platform render"
  [app]="files field flow ai editor record art platform render app"
)

status=0
geometry=field/screen_geometry.h
if grep -qE '^[[:space:]]*#[[:space:]]*include "' "$geometry"; then
  echo "$geometry includes a header of the project: the platform uses it, so it may use none" >&2
  status=1
fi
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r line; do
    file="${line%%:*}"
    header="$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${line#*:}")"
    target="${header%%/*}"
    [ "$target" = "$header" ] && continue  # a header beside the file
    ok=0
    for a in ${allowed[$folder]}; do [ "$a" = "$target" ] && ok=1; done
    [ "$folder" = platform ] && [ "$header" = "$geometry" ] && ok=1
    if [ "$ok" -eq 1 ] && [ "$target" = platform ] && [ "$folder" != platform ] && [ "$file" != app/main.cpp ]; then
      case "$header" in
        platform/canvas.h | platform/platform.h | platform/control_panel.h) ;;
        *)
          echo "$file includes $header: above the platform only its interface may be included" >&2
          status=1
          ;;
      esac
    fi
    if [ "$ok" -eq 0 ]; then
      echo "$file includes $header: $folder/ may include only ${allowed[$folder]}" >&2
      status=1
    fi
  done < <(grep -HE '^[[:space:]]*#[[:space:]]*include "' "$folder"/*.h "$folder"/*.cpp 2>/dev/null | cut -d: -f1,2- || true)
done
exit "$status"
