#pragma once

#include <cstdint>
#include <vector>

#include <wx/arrstr.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class zemBasePage;
class zemFlowComputer;
class zemHardwareBlock;
class zemIDComboBox;
class zemHtmlStaticText;
class zemReport;
class wxWindow;

// What the pages of the Hardware folder share: the rules that need no window
// (number texts, range and mode names, alarm-bit rows, the folder's child
// table) and the filling of their id choosers.

// One child page of the Hardware folder before it becomes a record.
struct zemHardwareChildEntry
{
    const char* title;
    const char* className;
    int pageNumber;
    int value; // the port index for the port pages
};
// The nine children in display order.
const std::vector<zemHardwareChildEntry>& zemHardwareChildEntries();

// The id number whose value is each stream's density unit (0 metric, 1 imperial).
constexpr uint16_t zemID_DENSITY_UNIT = 1161;
// Flag bits of the ids that only make sense in metric or imperial units.
constexpr uint64_t zemMETRIC_ID_CLASS = uint64_t(1) << 32;
constexpr uint64_t zemIMPERIAL_ID_CLASS = uint64_t(1) << 33;
// The unit classes a stream's choosers offer for its density unit: only the
// metric ones for 0, only the imperial ones for 1, neither for another value.
uint64_t zemDensityUnitClassMask(int densityUnit);

// Restricts each stream's unit-dependent ids to the stream's density unit,
// then fills the chooser with the ids carrying a bit of `include` and the
// none id.
void zemFillHardwareIdChooser(zemIDComboBox& chooser, zemFlowComputer& unit, uint64_t include);

// The setup's HARD block as the page shows it (zemBasePage::PageBlock):
// looked up at every call; added with its defaults only by a page that may
// change the setup.
zemHardwareBlock* zemFindHardwareBlock(zemBasePage& page);

// The analogue output's current ranges (bits 0-6 of CAL).
const wxArrayString& zemAnalogueRangeNames();
// The printed range of a CAL byte: empty for a code without a name.
wxString zemAnalogueRangeText(uint8_t cal);

// The HART loop's retries and burst time-out: the whole text an unsigned
// decimal number from 0 to 15.
bool zemReadHartSmallNumber(const wxString& text, uint8_t* value);
// A short address: the text's leading signed decimal number (0 without one),
// kept to its low 8 bits.
uint8_t zemReadHartAddress(const wxString& text);

// One status bit of an alarm entry's id: its mask and its text.
struct zemAlarmBitText
{
    uint32_t mask;
    wxString text;
};
// The printed rows of one alarm entry: {id column, bit text}; the id's name
// in the first row, a blank in the rest. Bits of the mask that no status bit
// describes end in one "Unknown: 0x%08X" row.
std::vector<std::pair<wxString, wxString>> zemAlarmEntryRows(const wxString& idName, uint32_t mask,
                                                             const std::vector<zemAlarmBitText>& bits);

// A right-aligned label of the pages' label size.
zemHtmlStaticText* zemHardwareLabel(wxWindow* parent, const char* text, const wxSize& size = wxSize(100, 20));
// One white row of text cells.
void zemReportTextRow(zemReport& report, const std::vector<wxString>& cells);
// One white row of a single cell across three columns.
void zemReportWideRow(zemReport& report, const wxString& text, bool bold);
