#pragma once

#include <cstdint>

#include <wx/string.h>

// What the web server page decides without a window: its row texts, the
// default-page rule, size texts and the checks of what the user enters.

// The largest file a unit's setup takes; a larger one is refused before it
// is read.
constexpr uint64_t zemMAX_WEB_FILE_SIZE = uint64_t(8) << 20;
// Characters of a name shown in rows rebuilt after a change.
constexpr size_t zemWEB_ROW_NAME_LENGTH = 10;
// Characters of a user name or password the block keeps.
constexpr size_t zemWEB_USER_TEXT_LENGTH = 40;

// The password is never part of the row: a fixed mask stands in its place.
wxString zemWebUserRow(const wxString& name, unsigned accessLevel);
wxString zemWebFileRow(const wxString& sourceName, const wxString& webPath);
// Names ending in "html" in any letter case are offered as the default page.
bool zemIsDefaultPageCandidate(const wxString& fileName);
// "%d Bytes", "%0.03f KB" above 1,024 bytes, "%0.03f MB" above 1,048,576.
wxString zemWebSizeText(uint64_t size);
// An access level text: unsigned decimal digits from 0 to 65535. False for
// anything else; *level is then 0.
bool zemParseWebAccessLevel(const wxString& text, uint16_t* level);
// A file name offered for saving: without any directory parts, which a
// setup file may carry; empty when nothing of a name is left.
wxString zemSafeSaveName(const wxString& fileName);

class zemReport;
class zemSilverlightBlock;

// The users (passwords masked) and the files of the block as the page prints
// them; names and paths are plain text, never markup.
void zemPrintWebServer(zemReport& report, const zemSilverlightBlock& block);
