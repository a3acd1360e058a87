#pragma once

#include <cstdint>
#include <functional>

#include <wx/string.h>

class zemReport;

// The report texts of an id key: its label or its value text; the caller
// answers "Unknown" for an id it does not know.
using zemKeyText = std::function<wxString(uint32_t key)>;

// The gas data of stream `stream`: the composition selections, then one
// table of every component's keypad value and limits.
void zemWriteGasDataReport(zemReport& report, int stream, const zemKeyText& label, const zemKeyText& value);

// The GPA 2145 constants of stream `stream`: one table, the standard
// components under the column titles, then the extended ones.
void zemWriteGpa2145Report(zemReport& report, int stream, const zemKeyText& value);
