#!/usr/bin/env bash
# Fails, naming file and line, when a source file includes a header of a
# higher floor. Folders stand in floors; a file may include its own floor and
# those below. Includes are resolved as the compiler does: the including
# file's folder first, then -I src and -I flowcomputer. Tests may include
# anything, so tests/ is not read.
#
# usage: check_layers.sh [source-root]     (default: this repository)
set -euo pipefail

root=$(cd "${1:-$(dirname "$0")/..}" && pwd)

# Low to high. Folders in one entry share a floor; a folder's subfolders share
# its floor unless listed themselves (the longest listed name wins). The last
# entry is the plug-in entry, the files directly in flowcomputer/.
FLOORS=(
  "src/common"
  "src/report"
  "src/comms"
  "src/host src/views"
  "flowcomputer/ids"
  "flowcomputer/setup"
  "flowcomputer/unit"
  "flowcomputer/modbus flowcomputer/sdcard flowcomputer/customcalc"
  "flowcomputer/ui"
  "flowcomputer/pages flowcomputer/customcalc/sheet flowcomputer/diagnostics"
  "flowcomputer"
)
top=$((${#FLOORS[@]} - 1))

declare -A floor_index floor_name

# Sets `floor` (index, -1 for none) and `floor_folder` for a folder relative to the root.
floor_of() {
  local dir=$1 i name
  if [[ -n ${floor_index[$dir]+set} ]]; then
    floor=${floor_index[$dir]}
    floor_folder=${floor_name[$dir]}
    return
  fi
  floor=-1
  floor_folder="no floor"
  local best=""
  for ((i = 0; i <= top; i++)); do
    for name in ${FLOORS[i]}; do
      if [[ $dir == "$name" || ($i -lt $top && $dir == "$name"/*) ]] && ((${#name} > ${#best})); then
        best=$name
        floor=$i
        floor_folder=$name
      fi
    done
  done
  floor_index[$dir]=$floor
  floor_name[$dir]=$floor_folder
}

# Sets `normal` to a relative path without "." and ".." parts.
normalise() {
  local part out=()
  local IFS=/
  for part in $1; do
    case $part in
      "" | .) ;;
      ..) ((${#out[@]})) && unset 'out[${#out[@]}-1]' ;;
      *) out+=("$part") ;;
    esac
  done
  normal="${out[*]}"
}

problems=0
report() {
  echo "$1" >&2
  problems=$((problems + 1))
}

cd "$root"
while IFS= read -r file; do
  dir=${file%/*}
  floor_of "$dir"
  own=$floor
  own_folder=$floor_folder
  if ((own < 0)); then
    report "$file: its folder has no floor in scripts/check_layers.sh"
    continue
  fi
  number=0
  while IFS= read -r line || [[ -n $line ]]; do
    number=$((number + 1))
    [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
    header=${BASH_REMATCH[1]}
    target=""
    for base in "$dir" src flowcomputer; do
      normalise "$base/$header"
      if [[ -f $normal ]]; then
        target=$normal
        break
      fi
    done
    [[ -n $target ]] || continue # not in the tree: a system or generated header
    floor_of "${target%/*}"
    if ((floor < 0 || floor > own)); then
      report "$file:$number: includes \"$header\" from a higher floor ($floor_folder above $own_folder)"
    fi
  done <"$file"
done < <(find src flowcomputer -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' -o -name '*.inc' \) 2>/dev/null | LC_ALL=C sort)

if ((problems)); then
  echo "layering check: $problems include(s) break the floors" >&2
  exit 1
fi
