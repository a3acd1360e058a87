#!/usr/bin/env bash
# Fails, naming file and line, when a source file includes a header of a
# higher floor. Folders stand in floors; a file may include its own floor and
# those below. Includes are resolved as the compiler does: the including
# file's folder first, then -I src and -I flowcomputer. Tests may include
# anything, so tests/ is not read. Files in the folders without windows may
# include of wxWidgets only the wxBase headers listed below.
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

# Folders without windows, with their subfolders; the longest listed name
# wins, so the sheet's window floor inside customcalc is left out.
WINDOW_FREE=(flowcomputer/ids flowcomputer/setup flowcomputer/unit flowcomputer/modbus flowcomputer/sdcard
  flowcomputer/customcalc)
WINDOWED_WITHIN=(flowcomputer/customcalc/sheet)
# The wxWidgets headers those folders may include, below wx/.
WX_ALLOWED=(
  string.h arrstr.h tokenzr.h strconv.h hashmap.h regex.h buffer.h # strings
  datetime.h longlong.h stopwatch.h # dates and times
  stream.h mstream.h wfstream.h txtstrm.h sstream.h zstream.h datstrm.h # streams
  file.h ffile.h filename.h filefn.h dir.h # files
  thread.h # threads
  config.h confbase.h fileconf.h # configuration
  zipstrm.h archive.h # zip
  log.h debug.h # logging and checks
  colour.h gdicmn.h # the colours, stock ones too, that the report builders take
)
declare -A wx_allowed
for header in "${WX_ALLOWED[@]}"; do wx_allowed[$header]=1; done

# True when a folder relative to the root is one without windows.
window_free() {
  local dir=$1 name best="" free=1
  for name in "${WINDOW_FREE[@]}" "${WINDOWED_WITHIN[@]}"; do
    if [[ $dir == "$name" || $dir == "$name"/* ]] && ((${#name} > ${#best})); then
      best=$name
    fi
  done
  [[ -n $best ]] || return 1
  for name in "${WINDOWED_WITHIN[@]}"; do
    [[ $best == "$name" ]] && free=0
  done
  ((free))
}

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
  windowless=0
  window_free "$dir" && windowless=1
  number=0
  while IFS= read -r line || [[ -n $line ]]; do
    number=$((number + 1))
    if ((windowless)) && [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*[\<\"]wx/([^\>\"]+)[\>\"] ]]; then
      [[ -n ${wx_allowed[${BASH_REMATCH[1]}]+set} ]] ||
        report "$file:$number: includes <wx/${BASH_REMATCH[1]}>, not a listed wxBase header, in a folder without windows"
      continue
    fi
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
  echo "layering check: $problems include(s) break the floors or bring windows where there are none" >&2
  exit 1
fi
