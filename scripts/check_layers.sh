#!/usr/bin/env bash
# Fails, naming file and line, when a source file includes a header of a
# higher floor. Folders stand in floors; a file may include its own floor and
# those below. Includes are resolved as the compiler does: the including
# file's folder first, then -I src and -I flowcomputer. Tests may include
# anything, so tests/ is not read. Files in the folders without windows may
# include of wxWidgets only the wxBase headers listed below, and may not reach
# any other through our own headers either: such a chain is named hop by hop.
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
  "flowcomputer/modbus flowcomputer/sdcard flowcomputer/customcalc flowcomputer/customcalc/sheet/rules"
  "flowcomputer/customcalc/edit"
  "flowcomputer/ui"
  "flowcomputer/pages flowcomputer/customcalc/sheet flowcomputer/diagnostics"
  "flowcomputer"
)
top=$((${#FLOORS[@]} - 1))

# The sheet windows' rules hold no windows and sit on the sheet model's floor:
# the model's settings report prints what they decide.
# Folders without windows, with their subfolders; the longest listed name
# wins, so the sheet's window floor inside customcalc is left out and its
# rules are in again.
WINDOW_FREE=(flowcomputer/ids flowcomputer/setup flowcomputer/unit flowcomputer/modbus flowcomputer/sdcard
  flowcomputer/customcalc flowcomputer/customcalc/edit flowcomputer/customcalc/sheet/rules)
WINDOWED_WITHIN=(flowcomputer/customcalc/sheet)
# The wxWidgets headers those folders may include or reach, below wx/.
WX_ALLOWED=(
  string.h arrstr.h tokenzr.h strconv.h hashmap.h regex.h buffer.h # strings
  dynarray.h # containers
  datetime.h longlong.h stopwatch.h # dates and times
  stream.h mstream.h wfstream.h txtstrm.h sstream.h zstream.h datstrm.h # streams
  file.h ffile.h filename.h filefn.h dir.h # files
  thread.h # threads
  config.h confbase.h fileconf.h # configuration
  zipstrm.h archive.h # zip
  log.h debug.h # logging and checks
  colour.h gdicmn.h # the colours, stock ones too, that the report builders take
  image.h icon.h # pictures a report and the host's services carry as values
)
declare -A wx_allowed
for header in "${WX_ALLOWED[@]}"; do wx_allowed[$header]=1; done

declare -A free_memo
# True when a folder relative to the root is one without windows.
window_free() {
  local dir=$1 name best="" free=1
  if [[ -n ${free_memo[$dir]+set} ]]; then
    ((free_memo[$dir]))
    return
  fi
  for name in "${WINDOW_FREE[@]}" "${WINDOWED_WITHIN[@]}"; do
    if [[ $dir == "$name" || $dir == "$name"/* ]] && ((${#name} > ${#best})); then
      best=$name
    fi
  done
  [[ -n $best ]] || free=0
  for name in "${WINDOWED_WITHIN[@]}"; do
    [[ $best == "$name" ]] && free=0
  done
  free_memo[$dir]=$free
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

# Reports each line of the files checked that matches the pattern (grep -E),
# outside comments and the files of the allowed array (named), with the
# message; with "window-free", only in folders without windows.
refuse_outside() {
  local pattern=$1 message=$3 only=${4:-}
  local -n allowed_files=$2
  local entry file rest line
  while IFS= read -r entry; do
    file=${entry%%:*}
    [[ -n $only ]] && ! window_free "${file%/*}" && continue
    [[ -n ${allowed_files[$file]+set} ]] && continue
    rest=${entry#*:}
    line=${rest#*:}
    [[ $line =~ ^[[:space:]]*// ]] && continue
    report "$file:${rest%%:*}: $message"
  done < <(
    if [[ -n $files ]]; then
      xargs -d '\n' grep -HnE "$pattern" <<<"$files" 2>/dev/null || true
    fi
  )
}

# The include graph, as far as the chains need it: per file its quoted
# includes found in the tree ("line<TAB>spelling<TAB>target" rows), and the
# first wx header it includes that is not listed ("line<TAB>header").
declare -A edges bad_wx
declare -A resolved

cd "$root"
files=$(find src flowcomputer -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' -o -name '*.inc' \) 2>/dev/null | LC_ALL=C sort)

# A file whose folder has no floor is named, include or not.
while IFS= read -r file; do
  [[ -n $file ]] || continue
  floor_of "${file%/*}"
  ((floor >= 0)) || report "$file: its folder has no floor in scripts/check_layers.sh"
done <<<"$files"

# Only the include lines are read: grep finds them in one pass over the tree.
tab=$'\t'
while IFS= read -r entry; do
  file=${entry%%:*}
  rest=${entry#*:}
  number=${rest%%:*}
  line=${rest#*:}
  dir=${file%/*}
  floor_of "$dir"
  own=$floor
  own_folder=$floor_folder
  ((own >= 0)) || continue # named above
  if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*[\<\"]wx/([^\>\"]+)[\>\"] ]]; then
    header=${BASH_REMATCH[1]}
    if [[ -z ${wx_allowed[$header]+set} ]]; then
      [[ -n ${bad_wx[$file]+set} ]] || bad_wx[$file]="$number$tab$header"
      window_free "$dir" &&
        report "$file:$number: includes <wx/$header>, not a listed wxBase header, in a folder without windows"
    fi
    continue
  fi
  [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
  header=${BASH_REMATCH[1]}
  key="$dir$tab$header"
  if [[ -n ${resolved[$key]+set} ]]; then
    target=${resolved[$key]}
  else
    target=""
    for base in "$dir" src flowcomputer; do
      normalise "$base/$header"
      if [[ -f $normal ]]; then
        target=$normal
        break
      fi
    done
    resolved[$key]=$target
  fi
  [[ -n $target ]] || continue # not in the tree: a system or generated header
  edges[$file]+="$number$tab$header$tab$target"$'\n'
  floor_of "${target%/*}"
  if ((floor < 0 || floor > own)); then
    report "$file:$number: includes \"$header\" from a higher floor ($floor_folder above $own_folder)"
  fi
done < <(
  if [[ -n $files ]]; then
    xargs -d '\n' grep -HnE '^[[:space:]]*#[[:space:]]*include' <<<"$files" 2>/dev/null || true
  fi
)

# Sets `chain` to the hops by which a file reaches a wx header that is not
# listed ('path:line "spelling" > ... > path:line <wx/X>'), empty when it
# reaches none. Headers that include each other: a file met again while it
# is still being followed adds nothing, and a file whose answer hung on such
# a file ("low", the shallowest one met) is answered again when reached anew.
declare -A reach_memo busy
depth=0
low=1000000
reach() {
  local file=$1 hops rows number spelling target mine outer
  if [[ -n ${reach_memo[$file]+set} ]]; then
    chain=${reach_memo[$file]}
    return
  fi
  if [[ -n ${busy[$file]+set} ]]; then
    ((busy[$file] < low)) && low=${busy[$file]}
    chain=""
    return
  fi
  if [[ -n ${bad_wx[$file]+set} ]]; then
    chain="$file:${bad_wx[$file]%%"$tab"*} <wx/${bad_wx[$file]#*"$tab"}>"
    reach_memo[$file]=$chain
    return
  fi
  depth=$((depth + 1))
  mine=$depth
  busy[$file]=$mine
  outer=$low
  low=1000000
  hops=""
  rows=${edges[$file]-}
  while IFS="$tab" read -r number spelling target; do
    [[ -n $target ]] || continue
    reach "$target"
    if [[ -n $chain ]]; then
      hops="$file:$number \"$spelling\" > $chain"
      break
    fi
  done <<<"$rows"
  unset "busy[$file]"
  depth=$((depth - 1))
  if [[ -n $hops ]] || ((low >= mine)); then
    reach_memo[$file]=$hops
    low=$outer
  elif ((outer < low)); then
    low=$outer
  fi
  chain=$hops
}

# A window-free file is named for each include of one of our headers outside
# those folders that leads to a window header; one inside them is named on
# its own, so a fault is named once, where it enters the folders.
while IFS= read -r file; do
  [[ -n ${edges[$file]+set} ]] || continue
  window_free "${file%/*}" || continue
  while IFS="$tab" read -r number spelling target; do
    [[ -n $target ]] || continue
    window_free "${target%/*}" && continue
    reach "$target"
    if [[ -n $chain ]]; then
      brought=${chain##*<wx/}
      report "$file:$number: includes \"$spelling\", which brings <wx/${brought%>}>, not a listed wxBase header, into a folder without windows: $chain"
    fi
  done <<<"${edges[$file]}"
done <<<"$files"

# The folders without windows are compiled over this header: it may hold only
# the wxBase headers listed above, or a window call there would compile.
base_pch=cmake/zemPrecompiledBase.h
if [[ -f $base_pch ]]; then
  while IFS=: read -r number line; do
    if [[ $line =~ \<wx/([^\>]+)\> ]] && [[ -z ${wx_allowed[${BASH_REMATCH[1]}]+set} ]]; then
      report "$base_pch:$number: precompiles <wx/${BASH_REMATCH[1]}>, not a listed wxBase header"
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$base_pch")
fi

# In the program wx's default log target shows these as message boxes that no
# test can answer; folders without windows tell the user through the message
# seam or a progress monitor instead. The generic and va_list forms take the
# level as a value, so they are refused whatever level they name.
box_logs='wxV?Log(Error|Warning|Message|Status|SysError|FatalError|Generic)'
while IFS= read -r entry; do
  file=${entry%%:*}
  window_free "${file%/*}" || continue
  rest=${entry#*:}
  line=${rest#*:}
  [[ $line =~ ^[[:space:]]*// ]] && continue
  [[ $line =~ ($box_logs)[[:space:]]*\( ]] || continue
  report "$file:${rest%%:*}: calls ${BASH_REMATCH[1]}, which can show a message box, in a folder without windows"
done < <(
  if [[ -n $files ]]; then
    xargs -d '\n' grep -HnE "$box_logs" <<<"$files" 2>/dev/null || true
  fi
)

# A switch state judged outside the action gate may be one read before the
# action's last wait: roads judge through zemActionGate (common/plugin/
# zemActionRights.h), which reads the switches on the channel doing the
# work and keeps them in the unit. The rule itself is called only by the
# gate and by the early refusal before a choice (zemRefusedBySwitches).
declare -A switch_rule_users=([src/common/plugin/zemActionRights.cpp]=1 [src/common/plugin/zemActionRights.h]=1
  [flowcomputer/unit/zemUnitTools.cpp]=1)
refuse_outside 'zemSecurityRefusal[[:space:]]*\(' switch_rule_users "judges the security switches with zemSecurityRefusal; judge through zemActionGate where the action runs"

# Workers read the program's settings too, and wxFileConfig changes its state
# even to read: the settings are reached only through the host's callback
# (ReadConfigString and kin) and the few files below, which take
# zemConfigLock (common/zemCommon.h) around every access.
declare -A config_users=([src/host/zemCallbackImplementation.cpp]=1 [src/host/zemSettingsDlg.cpp]=1
  [src/host/zemConfigApp.cpp]=1 [src/comms/zemSelectConnectionDlg.cpp]=1)
refuse_outside 'wxConfig(Base)?::(Get|Set)[[:space:]]*\(' config_users "reaches the program's settings directly; read them through the host's callback, which takes zemConfigLock"

# A name the user picks to save to is written where a symbolic link points:
# every save dialog is the one of zemAskSaveTarget (common/widgets/
# zemSaveDialog.h), which resolves the name. The SD card dialog hands the
# save style to its test stand-in for the dialog and resolves its answer too.
declare -A save_dialogs=([src/common/widgets/zemSaveDialog.cpp]=1 [src/views/zemSDCardDialog.cpp]=1)
refuse_outside 'wxFD_SAVE' save_dialogs "opens a save dialog of its own; pick the name with zemAskSaveTarget, which writes a symbolic link where it points"

# A run that fails after a changing command went ends with the note of what
# went as well as one that is aborted: a note is made of two parts
# (zemSentNote) and worded for the run's end in one place, so no text says
# "before the abort" but that place's.
declare -A note_wording=([src/common/threads/zemSentNote.cpp]=1)
refuse_outside '"[^"]*before the abort' note_wording "words a note of what went for an Abort alone; make it with zemSentNote, which words it for the run's end"

# An id reference is named in the setup file through zemIdNameOf
# (flowcomputer/setup/zemIdFields.h): the name of the id a reference resolves
# to is element 0's when the dictionary does not register the element, so a
# writer that takes it straight turns the element into element 0. The files
# below write the names of dictionary ids or of custom id records, which are
# no references.
declare -A id_name_writers=([flowcomputer/setup/zemIdFields.cpp]=1 [flowcomputer/setup/zemPresetDataBlock.cpp]=1
  [flowcomputer/setup/zemCustomIdsBlock.cpp]=1)
id_names='GetId[[:space:]]*\([^;]*\)[[:space:]]*->[[:space:]]*GetUniqueName|Write(Key)?String[[:space:]]*\(.*GetUniqueName[[:space:]]*\('
refuse_outside "$id_names" id_name_writers "names an id reference by the unique name of the id it resolves to; name it with zemIdNameOf, which keeps its element" window-free

if ((problems)); then
  echo "layering check: $problems include(s) or call(s) break the floors or bring windows where there are none" >&2
  exit 1
fi
