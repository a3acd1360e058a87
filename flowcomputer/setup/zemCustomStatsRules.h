#pragma once

#include <cstdint>
#include <vector>

#include <wx/colour.h>
#include <wx/string.h>

#include "setup/zemCustomStatsBlock.h"

class zemFCIdManager;
class zemReport;

// The custom statistics page's rules, apart from its windows: the period
// table, the item limit, the checks before storing, the printed items and
// the colours the item grid draws a cell with.
namespace zemCustomStatsRules
{
// One maximum for the add check and its message. A setup holding more (the
// readers take any count) keeps them all; only adding is refused.
constexpr size_t MAX_ITEMS = 40;

struct Period
{
    const char* label;  // editor and print row label
    const char* letter; // grid and editor mark
    unsigned char red, green, blue;
};
const Period& PeriodAt(int period);
// "No Discard", "Discard if zero", "Discard if zero or less"; other rules
// give fallback.
wxString DiscardText(uint8_t rule, const wxString& fallback);

// Empty when another item may be added, else the message to show.
wxString RefuseAdd(size_t count);

// The checks before storing. Warnings are shown in order and do not stop
// the check; an error stops it with the row to select.
struct Result
{
    std::vector<wxString> warnings;
    bool ok = true;
    int selectRow = -1;
    wxString error;
};
Result Check(const std::vector<zemCustomStatItem>& items, zemFCIdManager& ids);

// One table per item; with no report a new one with the heading.
zemReport* Print(zemReport* report, const wxString& heading, const std::vector<zemCustomStatItem>& items,
                 zemFCIdManager& ids);

// result = c x (1 - f) + h x f per channel, truncated, alpha 255.
wxColour BlendColour(const wxColour& c, const wxColour& highlight, double f);

struct CellColours
{
    wxColour background, text, line, letters;
    wxColour periods[zemCustomStatItem::PERIODS];
};
CellColours ColoursFor(int row, bool selected, const wxColour& highlight);
} // namespace zemCustomStatsRules
