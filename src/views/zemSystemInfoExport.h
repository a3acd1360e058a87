#pragma once

#include <string>

#include <wx/string.h>

class zemSystemInfoBlock;
class zemUnit;

// What a connected unit's window says about the unit; "Unknown" where the
// unit cannot tell.
struct zemUnitHeader
{
    wxString type, version, name, machineType, serialNumber;
};
zemUnitHeader zemGetUnitHeader(zemUnit* unit);

// One block of the system information as text lines (CR LF, single-byte code
// page): its braces at `depth` tabs, its items one tab deeper, nested blocks
// after their item's line.
void WriteSystemInfoItems(std::string& out, const zemSystemInfoBlock& block, int depth);

// The export file: the unit's header lines, then the whole tree.
std::string zemSystemInfoText(const zemUnitHeader& header, const zemSystemInfoBlock& info);

// Writes the text through a temporary file and a rename: false when any
// write or the close failed; an existing file then stays as it was.
bool zemSaveSystemInfo(const wxString& path, const zemUnitHeader& header, const zemSystemInfoBlock& info);
