/*
 * Holds the rules and drawing helpers that the Hardware pages share. The number and alarm helpers
 * work on plain values and keep no state; the tables are static and built once, on first use.
 * Filling an id chooser is the one task with a fixed order: each stream's unit filter is set
 * first, and the ids are loaded afterwards. The report helpers open and close rows, cells and
 * styles in strictly nested pairs.
 */
#include "pages/hardware/zemHardwarePageSupport.h"

#include <algorithm>

#include "common/html/zemHtmlStaticText.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "pages/zemPageSupport.h"
#include "report/zemReport.h"
#include "setup/zemHardwareBlock.h"
#include "setup/zemSetupTag.h"
#include "ui/idwidgets/zemIDComboBox.h"
#include "ui/page/zemPage.h"
#include "unit/zemFlowComputer.h"

const std::vector<zemHardwareChildEntry>& zemHardwareChildEntries()
{
    // Titles are untranslated keys, and class names must match the registered factories exactly.
    // Pages that share a class differ only in the last number: "Serial Port 2" and "Serial Port 3"
    // both name zemSerialPortSetupPage, with 1 and 2.
    static const std::vector<zemHardwareChildEntry> entries = {
        {"Hart Loops", "zemHartLoopPage", 16, 0},           {"Analogue", "zemAnalogOutputPage", 7, 0},
        {"Digital Output", "zemDigitalOutputPage", 3, 0},   {"Meter", "zemSerialPortSetupPage", 32, 0},
        {"Serial Port 2", "zemSerialPortSetupPage", 32, 1}, {"Serial Port 3", "zemSerialPortSetupPage", 32, 2},
        {"Ethernet Port 1", "zemEthernetSetup", 32, 0},     {"Ethernet Port 2", "zemEthernetSetup", 32, 1},
        {"Web Server", "zemSilverlightPage", 48, 1},
    };
    return entries;
}

uint64_t zemDensityUnitClassMask(int densityUnit)
{
    switch (densityUnit)
    {
    case 0:
        return zemMETRIC_ID_CLASS;
    case 1:
        return zemIMPERIAL_ID_CLASS;
    default:
        return 0;
    }
}

void zemFillHardwareIdChooser(zemIDComboBox& chooser, zemFlowComputer& unit, uint64_t include)
{
    zemFCIdManager* ids = unit.GetIdManager();
    if (!ids)
        return;
    for (int stream = 0; stream < unit.GetStreamCount(); ++stream)
    {
        // Stays -1 when the id is missing, is the none id or has no value. The class mask is then
        // 0, so the stream offers neither metric nor imperial ids.
        int densityUnit = -1;
        if (zemIdType* id = ids->FindById(zemID_DENSITY_UNIT, uint16_t(stream)))
            if (id != ids->GetNoneId() && id->GetValue())
                densityUnit = id->GetValue()->GetInt();
        chooser.SetIdFilter(stream, zemDensityUnitClassMask(densityUnit), zemMETRIC_ID_CLASS | zemIMPERIAL_ID_CLASS);
    }
    chooser.Fill(*ids, include, 0, 1);
}

zemHardwareBlock* zemFindHardwareBlock(zemBasePage& page)
{
    // Null when there is no such block or it has another type, so callers must test the result.
    return dynamic_cast<zemHardwareBlock*>(page.PageBlock(zemMakeTag("HARD")));
}

const wxArrayString& zemAnalogueRangeNames()
{
    static wxArrayString names;
    // The position in the list is the range code, so a new name may only be added at the end.
    if (names.empty())
    {
        names.Add("0-20 mA");
        names.Add("4-20 mA");
    }
    return names;
}

wxString zemAnalogueRangeText(uint8_t cal)
{
    // Bit 7 is not part of the code: 0x81 gives 1, "4-20 mA", while 0x82 gives 2, which has no
    // name.
    const size_t code = cal & 0x7F;
    return code < zemAnalogueRangeNames().size() ? zemTranslate(zemAnalogueRangeNames()[code]) : wxString();
}

bool zemReadHartSmallNumber(const wxString& text, uint8_t* value)
{
    // Blanks and signs are refused too, but leading zeros pass: "015" is 15. On failure *value
    // stays untouched, and a null value makes this a pure check.
    if (text.empty())
        return false;
    unsigned number = 0;
    for (wxUniChar c : text)
    {
        if (c < '0' || c > '9')
            return false;
        // Past 15 the number is refused anyway; stop it growing.
        number = std::min(number * 10 + unsigned(c - '0'), 100u);
    }
    if (number > 15)
        return false;
    if (value)
        *value = uint8_t(number);
    return true;
}

uint8_t zemReadHartAddress(const wxString& text)
{
    size_t i = 0;
    while (i < text.length() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.length() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // Only the low 8 bits are kept, so the digits can be folded modulo 256.
    unsigned low = 0;
    bool digits = false;
    for (; i < text.length() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        // "300" runs through 3 and 30 to 300 & 0xFF = 44. Digits end at the first other character,
        // so "12a" gives 12.
        low = (low * 10 + unsigned(text[i] - '0')) & 0xFF;
        digits = true;
    }
    if (!digits)
        return 0;
    // "-1" becomes 256 - 1 = 255. The mask is needed for "-0", where 256 - 0 would not fit a byte.
    return uint8_t(negative ? (256 - low) & 0xFF : low);
}

std::vector<std::pair<wxString, wxString>> zemAlarmEntryRows(const wxString& idName, uint32_t mask,
                                                             const std::vector<zemAlarmBitText>& bits)
{
    std::vector<std::pair<wxString, wxString>> rows;
    uint32_t remaining = mask;
    auto firstColumn = [&]() { return rows.empty() ? idName : wxString(" "); };
    for (const zemAlarmBitText& bit : bits)
    {
        if (!(bit.mask & remaining))
            continue;
        // Described bits are struck out, so what is left at the end is unknown. With mask 0x05 and
        // texts for 0x01 and 0x02, the rows are the text of 0x01 and "Unknown: 0x00000004". A zero
        // mask gives no rows.
        remaining &= ~bit.mask;
        rows.emplace_back(firstColumn(), bit.text);
    }
    if (remaining)
        rows.emplace_back(firstColumn(), wxString::Format(zemTranslate("Unknown: 0x%08X"), remaining));
    return rows;
}

zemHtmlStaticText* zemHardwareLabel(wxWindow* parent, const char* text, const wxSize& size)
{
    return new zemHtmlStaticText(parent, wxID_ANY, zemTranslate(text), wxDefaultPosition, size, wxALIGN_RIGHT);
}

void zemReportTextRow(zemReport& report, const std::vector<wxString>& cells)
{
    report.BeginRow(*wxWHITE);
    for (const wxString& text : cells)
    {
        report.BeginCell(*wxWHITE);
        report.AddText(text);
        report.EndCell();
    }
    report.EndRow();
}

void zemReportWideRow(zemReport& report, const wxString& text, bool bold)
{
    report.BeginRow(*wxWHITE);
    // Three columns match the widest rows of the transmitter table: label, id name and unit.
    report.BeginCell(*wxWHITE, 3);
    if (bold)
        report.BeginStyle(zemRS_Bold);
    report.AddText(text);
    if (bold)
        report.EndStyle(zemRS_Bold);
    report.EndCell();
    report.EndRow();
}
