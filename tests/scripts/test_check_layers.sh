#!/usr/bin/env bash
# The layering check on small planted trees, then on the real one.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check="$here/../../scripts/check_layers.sh"
failures=0

# Each case: the including file, its include line, the file the include
# names, and the expected result ("ok", or the file:line the check must name).
cases=(
  "flowcomputer/setup/zemA.h|#include \"unit/zemB.h\"|flowcomputer/unit/zemB.h|flowcomputer/setup/zemA.h:2"
  "flowcomputer/unit/zemA.cpp|#include \"setup/zemB.h\"|flowcomputer/setup/zemB.h|ok"
  "src/common/zemA.cpp|  #  include \"../report/zemB.h\"|src/report/zemB.h|src/common/zemA.cpp:2"
  "src/host/zemA.cpp|#include \"views/zemB.h\"|src/views/zemB.h|ok"
  "src/views/zemA.cpp|#include \"host/zemB.h\"|src/host/zemB.h|ok"
  "src/views/zemA.cpp|#include \"unit/zemB.h\"|flowcomputer/unit/zemB.h|src/views/zemA.cpp:2"
  "flowcomputer/pages/general/zemA.cpp|#include \"pages/hardware/zemB.h\"|flowcomputer/pages/hardware/zemB.h|ok"
  "flowcomputer/ui/zemA.h|#include \"pages/general/zemB.h\"|flowcomputer/pages/general/zemB.h|flowcomputer/ui/zemA.h:2"
  "flowcomputer/customcalc/zemA.cpp|#include \"customcalc/sheet/zemB.h\"|flowcomputer/customcalc/sheet/zemB.h|flowcomputer/customcalc/zemA.cpp:2"
  "flowcomputer/customcalc/sheet/zemA.cpp|#include \"customcalc/zemB.h\"|flowcomputer/customcalc/zemB.h|ok"
  # The editing commands stand between the engine and the windows.
  "flowcomputer/customcalc/zemA.cpp|#include \"customcalc/edit/zemB.h\"|flowcomputer/customcalc/edit/zemB.h|flowcomputer/customcalc/zemA.cpp:2"
  "flowcomputer/customcalc/zemA.h|#include \"edit/zemB.h\"|flowcomputer/customcalc/edit/zemB.h|flowcomputer/customcalc/zemA.h:2"
  "flowcomputer/modbus/zemA.cpp|#include \"customcalc/edit/zemB.h\"|flowcomputer/customcalc/edit/zemB.h|flowcomputer/modbus/zemA.cpp:2"
  "flowcomputer/customcalc/edit/zemA.cpp|#include \"customcalc/zemB.h\"|flowcomputer/customcalc/zemB.h|ok"
  "flowcomputer/customcalc/edit/zemA.cpp|#include \"sdcard/zemB.h\"|flowcomputer/sdcard/zemB.h|ok"
  "flowcomputer/customcalc/edit/zemA.cpp|#include \"customcalc/sheet/zemB.h\"|flowcomputer/customcalc/sheet/zemB.h|flowcomputer/customcalc/edit/zemA.cpp:2"
  "flowcomputer/customcalc/edit/zemA.h|#include \"ui/zemB.h\"|flowcomputer/ui/zemB.h|flowcomputer/customcalc/edit/zemA.h:2"
  "flowcomputer/customcalc/sheet/zemA.cpp|#include \"customcalc/edit/zemB.h\"|flowcomputer/customcalc/edit/zemB.h|ok"
  "flowcomputer/ui/zemA.cpp|#include \"customcalc/edit/zemB.h\"|flowcomputer/customcalc/edit/zemB.h|ok"
  "flowcomputer/diagnostics/zemA.cpp|#include \"zemB.h\"|flowcomputer/diagnostics/zemB.h|ok"
  "flowcomputer/ids/zemA.cpp|#include \"zemB.h\"|flowcomputer/zemB.h|flowcomputer/ids/zemA.cpp:2"
  "flowcomputer/zemA.cpp|#include \"diagnostics/zemB.h\"|flowcomputer/diagnostics/zemB.h|ok"
  "flowcomputer/elsewhere/zemA.cpp|#include \"ids/zemB.h\"|flowcomputer/ids/zemB.h|flowcomputer/elsewhere/zemA.cpp"
  "tests/ids/test_zemA.cpp|#include \"pages/general/zemB.h\"|flowcomputer/pages/general/zemB.h|ok"
  "flowcomputer/setup/zemA.cpp|#include \"unit/zemNotThere.h\"|flowcomputer/unit/zemB.h|ok"
  # Folders without windows take only the listed wxBase headers, in either form.
  "flowcomputer/unit/zemA.cpp|#include <wx/window.h>|flowcomputer/ids/zemB.h|flowcomputer/unit/zemA.cpp:2"
  "flowcomputer/sdcard/zemA.cpp|  #  include \"wx/textdlg.h\"|flowcomputer/ids/zemB.h|flowcomputer/sdcard/zemA.cpp:2"
  "flowcomputer/modbus/inner/zemA.h|#include <wx/app.h>|flowcomputer/ids/zemB.h|flowcomputer/modbus/inner/zemA.h:2"
  "flowcomputer/customcalc/zemA.cpp|#include <wx/clipbrd.h>|flowcomputer/ids/zemB.h|flowcomputer/customcalc/zemA.cpp:2"
  "flowcomputer/customcalc/edit/zemA.cpp|#include <wx/textdlg.h>|flowcomputer/ids/zemB.h|flowcomputer/customcalc/edit/zemA.cpp:2"
  "flowcomputer/ids/zemA.h|#include <wx/stringfoo.h>|flowcomputer/ids/zemB.h|flowcomputer/ids/zemA.h:2"
  "flowcomputer/setup/zemA.cpp|#include <wx/string.h>|flowcomputer/ids/zemB.h|ok"
  "flowcomputer/sdcard/zemA.cpp|#include <wx/zipstrm.h>|flowcomputer/ids/zemB.h|ok"
  "flowcomputer/unit/zemA.cpp|#include <wx/dynarray.h>|flowcomputer/ids/zemB.h|ok"
  "flowcomputer/unit/zemA.cpp|// #include <wx/window.h> once lived here|flowcomputer/ids/zemB.h|ok"
  "flowcomputer/customcalc/sheet/zemA.cpp|#include <wx/clipbrd.h>|flowcomputer/ids/zemB.h|ok"
  "flowcomputer/ui/zemA.cpp|#include <wx/choicdlg.h>|flowcomputer/ids/zemB.h|ok"
  "src/common/zemA.cpp|#include <wx/textdlg.h>|flowcomputer/ids/zemB.h|ok"
  # Log calls that show a message box in the program are refused there too.
  "flowcomputer/customcalc/zemA.cpp|    wxLogWarning(\"left out: %s\", names);|flowcomputer/ids/zemB.h|flowcomputer/customcalc/zemA.cpp:2: calls wxLogWarning"
  "flowcomputer/unit/zemA.cpp|wxLogError (\"lost\");|flowcomputer/ids/zemB.h|flowcomputer/unit/zemA.cpp:2: calls wxLogError"
  "flowcomputer/ids/zemA.h|inline void Tell() { wxLogStatus(\"x\"); }|flowcomputer/ids/zemB.h|flowcomputer/ids/zemA.h:2: calls wxLogStatus"
  "flowcomputer/customcalc/sheet/rules/zemA.cpp|wxLogMessage(\"x\");|flowcomputer/ids/zemB.h|flowcomputer/customcalc/sheet/rules/zemA.cpp:2: calls wxLogMessage"
  "flowcomputer/sdcard/zemA.cpp|wxLogSysError(\"x\");|flowcomputer/ids/zemB.h|flowcomputer/sdcard/zemA.cpp:2: calls wxLogSysError"
  # The level of these is a value: an error level shows a box as wxLogError does.
  "flowcomputer/setup/zemA.cpp|    wxLogGeneric(wxLOG_Error, \"lost %d\", n);|flowcomputer/ids/zemB.h|flowcomputer/setup/zemA.cpp:2: calls wxLogGeneric"
  "flowcomputer/unit/zemA.cpp|wxLogGeneric (level, \"x\");|flowcomputer/ids/zemB.h|flowcomputer/unit/zemA.cpp:2: calls wxLogGeneric"
  "flowcomputer/modbus/zemA.cpp|wxVLogWarning(format, args);|flowcomputer/ids/zemB.h|flowcomputer/modbus/zemA.cpp:2: calls wxVLogWarning"
  "flowcomputer/ui/zemA.cpp|wxLogGeneric(wxLOG_Error, \"x\");|flowcomputer/ids/zemB.h|ok"
  "flowcomputer/customcalc/sheet/zemA.cpp|wxLogWarning(\"x\");|flowcomputer/ids/zemB.h|ok"
  "flowcomputer/ui/zemA.cpp|wxLogError(\"x\");|flowcomputer/ids/zemB.h|ok"
  "flowcomputer/setup/zemA.cpp|wxLogDebug(\"x\");|flowcomputer/ids/zemB.h|ok"
  "flowcomputer/setup/zemA.cpp|    // wxLogWarning(\"x\") once lived here|flowcomputer/ids/zemB.h|ok"
  # Switches are judged through the action gate, where the action runs.
  "src/views/zemA.cpp|    refused = zemSecurityRefusal(zemUnitAction::MeterRouting, switches);|flowcomputer/ids/zemB.h|src/views/zemA.cpp:2: judges the security switches"
  "flowcomputer/pages/general/zemA.cpp|if (!zemSecurityRefusal (a, unit->GetSecuritySwitches()).empty())|flowcomputer/ids/zemB.h|flowcomputer/pages/general/zemA.cpp:2: judges the security switches"
  "flowcomputer/unit/zemA.cpp|    // zemSecurityRefusal(a, s) once lived here|flowcomputer/ids/zemB.h|ok"
  # A reference's name in the setup file is written through zemIdNameOf only.
  "flowcomputer/setup/zemA.cpp|    return ids ? ref.GetId(*ids)->GetUniqueName() : wxString();|flowcomputer/ids/zemB.h|flowcomputer/setup/zemA.cpp:2: names an id reference"
  "flowcomputer/customcalc/zemA.cpp|f.WriteString(b->FindById(r.idNumber, r.element)->GetUniqueName());|flowcomputer/ids/zemB.h|flowcomputer/customcalc/zemA.cpp:2: names an id reference"
  "flowcomputer/modbus/zemA.cpp|line.file.WriteKeyString(line.key, id->GetUniqueName());|flowcomputer/ids/zemB.h|flowcomputer/modbus/zemA.cpp:2: names an id reference"
  "flowcomputer/setup/zemA.cpp|file.WriteString(zemIdNameOf(ids, ref));|flowcomputer/ids/zemB.h|ok"
  "flowcomputer/pages/general/zemA.cpp|label = ref.GetId(*ids)->GetUniqueName();|flowcomputer/ids/zemB.h|ok"
  # The settings are reached through the host's callback, under its lock.
  "flowcomputer/setup/zemA.cpp|    wxString user = wxConfigBase::Get()->Read(\"web/user\");|flowcomputer/ids/zemB.h|flowcomputer/setup/zemA.cpp:2: reaches the program's settings directly"
  "src/views/zemA.cpp|zemSaveWindowGeometry(this, wxConfig::Get (false));|flowcomputer/ids/zemB.h|src/views/zemA.cpp:2: reaches the program's settings directly"
  "src/host/zemSettingsDlg.cpp|return wxConfigBase::Get(true);|flowcomputer/ids/zemB.h|ok"
  # Every save dialog picks its name through zemAskSaveTarget.
  "flowcomputer/pages/hardware/zemA.cpp|    wxFileDialog d(this, t, wxString(), name, filter, wxFD_SAVE);|flowcomputer/ids/zemB.h|flowcomputer/pages/hardware/zemA.cpp:2: opens a save dialog of its own"
  "src/views/zemA.cpp|const long style = wxFD_SAVE;|flowcomputer/ids/zemB.h|src/views/zemA.cpp:2: opens a save dialog of its own"
  "src/common/widgets/zemSaveDialog.cpp|wxFileDialog dialog(parent, title, wxString(), n, f, wxFD_SAVE);|flowcomputer/ids/zemB.h|ok"
  # A note of what went is worded for the run's end in one place.
  "flowcomputer/unit/zemA.cpp|    NoteSent(zemTranslate(\"The setup was sent to the unit before the abort, and it may store it.\"));|flowcomputer/ids/zemB.h|flowcomputer/unit/zemA.cpp:2: words a note of what went for an Abort alone"
  "src/views/zemA.cpp|    // a note once said \"before the abort\" here|flowcomputer/ids/zemB.h|ok"
  "src/common/threads/zemSentNote.cpp|    return zemTranslate(\"%s before the abort, and %s\");|flowcomputer/ids/zemB.h|ok"
)

# Chains through our own headers. Each case: the expected result ("ok", or
# what the check must name, several parts joined by "&&"), then pairs of a
# file and its lines after "#pragma once" (a "\n" starts another line).
chains=(
  # A window header reached through a header of a lower floor is named with the hops.
  "flowcomputer/unit/zemA.cpp:2: includes \"report/zemB.h\"&&src/report/zemB.h:2 <wx/window.h>|flowcomputer/unit/zemA.cpp|#include \"report/zemB.h\"|src/report/zemB.h|#include <wx/window.h>"
  "flowcomputer/sdcard/zemA.cpp:2&&src/report/zemB.h:2 \"zemC.h\" > src/report/zemC.h:2 \"common/zemD.h\" > src/common/zemD.h:2 <wx/msgdlg.h>|flowcomputer/sdcard/zemA.cpp|#include \"report/zemB.h\"|src/report/zemB.h|#include \"zemC.h\"|src/report/zemC.h|#include \"common/zemD.h\"|src/common/zemD.h|#include <wx/msgdlg.h>"
  "flowcomputer/customcalc/zemA.h:3: includes \"report/zemB.h\"&&src/report/zemB.h:3 <wx/event.h>|flowcomputer/customcalc/zemA.h|#include \"common/zemOk.h\"\n#include \"report/zemB.h\"|src/common/zemOk.h|#include <wx/string.h>|src/report/zemB.h|#include <wx/string.h>\n#include <wx/event.h>"
  "flowcomputer/modbus/zemA.cpp:2&&src/common/zemB.h:2 <wx/dialog.h>|flowcomputer/modbus/zemA.cpp|#include \"common/zemB.h\"|src/common/zemB.h|#include \"wx/dialog.h\""
  # Listed headers pass along a chain too.
  "ok|flowcomputer/unit/zemA.cpp|#include \"report/zemB.h\"|src/report/zemB.h|#include \"common/zemC.h\"\n#include <wx/image.h>|src/common/zemC.h|#include <wx/datetime.h>\n// #include <wx/window.h>"
  # Named once, where it enters the folders without windows.
  "flowcomputer/unit/zemB.h:2: includes \"report/zemC.h\"&&src/report/zemC.h:2 <wx/window.h>&&: 1 include(s)|flowcomputer/unit/zemA.cpp|#include \"zemB.h\"|flowcomputer/unit/zemB.h|#include \"report/zemC.h\"|src/report/zemC.h|#include <wx/window.h>"
  # Each file that reaches it is named, also after the first.
  "flowcomputer/setup/zemC.cpp:2&&flowcomputer/unit/zemA.cpp:2&&: 2 include(s)|flowcomputer/unit/zemA.cpp|#include \"report/zemB.h\"|src/report/zemB.h|#include <wx/window.h>|flowcomputer/setup/zemC.cpp|#include \"report/zemB.h\""
  # Windowed floors may reach windows.
  "ok|flowcomputer/ui/zemA.cpp|#include \"report/zemB.h\"|src/report/zemB.h|#include <wx/window.h>"
  "ok|flowcomputer/customcalc/sheet/zemA.cpp|#include \"report/zemB.h\"|src/report/zemB.h|#include <wx/window.h>"
  # Headers that include each other end the walk, with or without a window on the way.
  "ok|flowcomputer/unit/zemA.cpp|#include \"report/zemB.h\"|src/report/zemB.h|#include \"zemC.h\"|src/report/zemC.h|#include \"zemB.h\""
  "flowcomputer/unit/zemA.cpp:2&&src/report/zemB.h:2 \"zemC.h\" > src/report/zemC.h:3 <wx/frame.h>|flowcomputer/unit/zemA.cpp|#include \"report/zemB.h\"|src/report/zemB.h|#include \"zemC.h\"|src/report/zemC.h|#include \"zemB.h\"\n#include <wx/frame.h>"
  # The precompiled header of the folders without windows holds listed wxBase headers only.
  "cmake/zemPrecompiledBase.h:3: precompiles <wx/window.h>|cmake/zemPrecompiledBase.h|#include <wx/string.h>\n#include <wx/window.h>|flowcomputer/ids/zemA.h|#include <wx/string.h>"
  "ok|cmake/zemPrecompiledBase.h|#include <wx/string.h>\n#include <wx/datetime.h>\n#include <vector>|flowcomputer/ids/zemA.h|#include <wx/string.h>"
  # A header first met inside such a loop is still followed in full when reached on its own.
  "flowcomputer/unit/zemZ.cpp:2&&src/report/zemC.h:2 \"zemB.h\" > src/report/zemB.h:3 \"zemD.h\" > src/report/zemD.h:2 <wx/frame.h>&&: 2 include(s)|flowcomputer/setup/zemA.cpp|#include \"report/zemB.h\"|src/report/zemB.h|#include \"zemC.h\"\n#include \"zemD.h\"|src/report/zemC.h|#include \"zemB.h\"|src/report/zemD.h|#include <wx/frame.h>|flowcomputer/unit/zemZ.cpp|#include \"report/zemC.h\""
)

for entry in "${chains[@]}"; do
  IFS='|' read -r -a parts <<<"$entry"
  expected=${parts[0]}
  tree=$(mktemp -d)
  mkdir -p "$tree/src/common" "$tree/flowcomputer"
  for ((i = 1; i < ${#parts[@]}; i += 2)); do
    mkdir -p "$(dirname "$tree/${parts[i]}")"
    printf '#pragma once\n%b\n' "${parts[i + 1]}" >"$tree/${parts[i]}"
  done
  output=$(bash "$check" "$tree" 2>&1)
  status=$?
  if [[ $expected == ok ]]; then
    if ((status != 0)); then
      echo "FAIL: chain from ${parts[1]} should pass: $output"
      failures=$((failures + 1))
    fi
  else
    missing=""
    rest=$expected
    while [[ -n $rest ]]; do
      part=${rest%%&&*}
      [[ $rest == *"&&"* ]] && rest=${rest#*&&} || rest=""
      [[ $output == *"$part"* ]] || missing+=" [$part]"
    done
    if ((status == 0)) || [[ -n $missing ]]; then
      echo "FAIL: chain from ${parts[1]} should fail naming$missing; got status $status: $output"
      failures=$((failures + 1))
    fi
  fi
  rm -rf "$tree"
done

for entry in "${cases[@]}"; do
  IFS='|' read -r file include target expected <<<"$entry"
  tree=$(mktemp -d)
  mkdir -p "$tree/src/common" "$tree/flowcomputer" "$(dirname "$tree/$file")" "$(dirname "$tree/$target")"
  printf '#pragma once\n%s\n' "$include" >"$tree/$file"
  printf '#pragma once\n' >"$tree/$target"
  output=$(bash "$check" "$tree" 2>&1)
  status=$?
  if [[ $expected == ok ]]; then
    if ((status != 0)); then
      echo "FAIL: $file with '$include' should pass: $output"
      failures=$((failures + 1))
    fi
  elif ((status == 0)) || [[ $output != *"$expected"* ]]; then
    echo "FAIL: $file with '$include' should fail naming $expected; got status $status: $output"
    failures=$((failures + 1))
  fi
  rm -rf "$tree"
done

if ! output=$(bash "$check" "$here/../.." 2>&1); then
  echo "FAIL: the source tree breaks its floors:"
  echo "$output"
  failures=$((failures + 1))
fi

if ((failures)); then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all $((${#cases[@]} + ${#chains[@]})) planted trees and the source tree checked"
