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
  "flowcomputer/ids/zemA.h|#include <wx/stringfoo.h>|flowcomputer/ids/zemB.h|flowcomputer/ids/zemA.h:2"
  "flowcomputer/setup/zemA.cpp|#include <wx/string.h>|flowcomputer/ids/zemB.h|ok"
  "flowcomputer/sdcard/zemA.cpp|#include <wx/zipstrm.h>|flowcomputer/ids/zemB.h|ok"
  "flowcomputer/unit/zemA.cpp|// #include <wx/window.h> once lived here|flowcomputer/ids/zemB.h|ok"
  "flowcomputer/customcalc/sheet/zemA.cpp|#include <wx/clipbrd.h>|flowcomputer/ids/zemB.h|ok"
  "flowcomputer/ui/zemA.cpp|#include <wx/choicdlg.h>|flowcomputer/ids/zemB.h|ok"
  "src/common/zemA.cpp|#include <wx/textdlg.h>|flowcomputer/ids/zemB.h|ok"
)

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
echo "all ${#cases[@]} planted trees and the source tree checked"
