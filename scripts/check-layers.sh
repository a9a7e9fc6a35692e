#!/usr/bin/env bash
# Fails when a source file of the project includes a header that its folder's line of
# cmake/layers.txt does not allow, or lies in a folder without a line. The build enforces the same
# lines for the files it compiles; this also covers files no target of the build at hand compiles
# (the page's, the fuzzer's, the desktop's in the page's build) and says plainly what is wrong.
# A header that a line allows by its own name is held to that line too: its includes are seen
# through it.
# Usage: scripts/check-layers.sh [project root]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
table=cmake/layers.txt

declare -A entries=()
names=()
while IFS= read -r line; do
  line="${line%%#*}"
  [[ "$line" =~ ^[[:space:]]*$ ]] && continue
  if ! [[ "$line" =~ ^([^:[:space:]]+):(.*)$ ]]; then
    echo "$table: not a layer line: $line" >&2
    exit 1
  fi
  names+=("${BASH_REMATCH[1]}")
  entries["${BASH_REMATCH[1]}"]="${BASH_REMATCH[2]}"
done <"$table"

# The paths a line allows, its @names expanded.
declare -A expanded=()
expand() {
  local name="$1" depth="$2" entry out=""
  if [ "$depth" -gt 20 ]; then
    echo "$table: @$name refers back to itself" >&2
    exit 1
  fi
  if [ -z "${entries[$name]+set}" ]; then
    echo "$table: no line named $name" >&2
    exit 1
  fi
  for entry in ${entries[$name]}; do
    if [ "${entry:0:1}" = @ ]; then
      out+=" $(expand "${entry:1}" $((depth + 1)))"
    else
      out+=" $entry"
    fi
  done
  echo "$out"
}
for name in "${names[@]}"; do
  expanded[$name]="$(expand "$name" 0)"
  for path in ${expanded[$name]}; do
    if [ ! -e "$path" ]; then
      echo "$table: $name allows $path, which does not exist" >&2
      exit 1
    fi
  done
done

# The line a path follows: its longest name.
layer_of() {
  local path="$1" name best=""
  for name in "${names[@]}"; do
    if [ "$path" = "$name" ] || [ "${path#"$name"/}" != "$path" ]; then
      [ ${#name} -gt ${#best} ] && best="$name"
    fi
  done
  echo "$best"
}

allowed() {
  local header="$1" path
  for path in ${expanded[$2]}; do
    if [ "$header" = "$path" ] || [ "${header#"$path"/}" != "$header" ]; then return 0; fi
  done
  return 1
}

status=0
# check FILE LINE: FILE's includes against LINE's paths.
check() {
  local file="$1" name="$2" header
  while IFS= read -r header; do
    [ "${header#*/}" = "$header" ] && continue  # a header beside the file
    if ! allowed "$header" "$name"; then
      if [ "$(layer_of "$file")" = "$name" ]; then
        echo "$file includes $header: $name may include only${entries[$name]}" >&2
      else
        echo "$file includes $header, which the files of $name see through it: $name may include only${entries[$name]}" >&2
      fi
      status=1
    fi
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$file")
}

# Every source file outside build trees and installed packages.
while IFS= read -r file; do
  file="${file#./}"
  name="$(layer_of "$file")"
  if [ -z "$name" ]; then
    echo "$file: its folder has no line in $table" >&2
    status=1
    continue
  fi
  check "$file" "$name"
done < <(find . \( -name .git -o -name node_modules -o -path './build*' -o -type d -exec test -e '{}/CMakeCache.txt' ';' \) \
  -prune -o -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) -print | sort)

# Single headers a line allows by name.
for name in "${names[@]}"; do
  for path in ${expanded[$name]}; do
    [ -f "$path" ] && check "$path" "$name"
  done
done
exit "$status"
