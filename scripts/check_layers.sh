#!/usr/bin/env bash
# Checks that every include under a source tree points down the stack of layers: a file in
# src/FOLDER/ may include "FOLDER/..." and "LOWER/..." for the folders below FOLDER, nothing else.
# Prints each offending include as FILE:LINE and exits 1 when there is one.
#   scripts/check_layers.sh [SOURCE_ROOT]     (default: src/ of this repository)
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src}"

# Bottom to top.
layers=(text encoding run paths scan rewrite pipeline app update net browser gui cli)

if [ ! -d "$root" ]; then
  echo "check_layers: no such folder: $root" >&2
  exit 2
fi

declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

status=0
while IFS= read -r -d '' file; do
  relative="${file#"$root"/}"
  folder="${relative%%/*}"
  if [ -z "${rank[$folder]+x}" ]; then
    echo "$relative: in a folder that is not a layer (${layers[*]})"
    status=1
    continue
  fi
  line=0
  while IFS= read -r text; do
    line=$((line + 1))
    [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]] || continue
    target="${BASH_REMATCH[1]}"
    if [[ "$target" != */* ]]; then
      echo "$relative:$line: include \"$target\" names no layer folder"
      status=1
      continue
    fi
    to="${target%%/*}"
    if [ -z "${rank[$to]+x}" ]; then
      echo "$relative:$line: include \"$target\" is not in a layer folder"
      status=1
    elif [ "${rank[$to]}" -gt "${rank[$folder]}" ]; then
      echo "$relative:$line: include \"$target\" points up from $folder/ to $to/"
      status=1
    fi
  done <"$file"
done < <(find "$root" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \) -print0 | sort -z)

exit $status
