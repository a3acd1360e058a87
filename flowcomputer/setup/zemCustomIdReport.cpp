/*
 * Prints the setup's custom ids as two tables, one of the ids and one of the alarms with their
 * bits. Records and alarms without a number are passed over, so the output depends on the ids
 * having been registered before. Texts come from the setup's text block, except that a caller can
 * supply the names of the alarm bits. The report is returned in each case, whether it was passed
 * in or created here.
 */
#include "setup/zemCustomIdReport.h"

#include <algorithm>

#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "report/zemReport.h"
#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemCustomIdsBlock.h"
#include "setup/zemSetupData.h"

namespace
{
// Indexed by a bit's alarmType, so the order is fixed and the bound tested where it is used must
// match the length.
const char* const ALARM_TYPES[] = {"Fault", "Accountable", "Non Accountable", "Warning", "None"};
}

zemReport* zemPrintCustomIds(zemReport* report, const wxString& heading, const zemSetupData& setup,
                             const std::function<wxString(uint32_t textId)>& bitName)
{
    // The heading is printed only into a report created here; one passed in is continued without
    // it.
    if (!report)
    {
        report = zemReport::Create();
        report->PushFont(wxString(), 3);
        report->BeginStyle(zemRS_Bold | zemRS_Underline);
        report->AddText(heading);
        report->EndStyle(zemRS_Bold | zemRS_Underline);
        report->PopFont();
        report->AddLineBreak();
    }
    const wxColour white(255, 255, 255);
    auto cell = [&](const wxString& text, int span = 1) {
        report->BeginCell(white, span);
        report->AddText(text);
        report->EndCell();
    };
    // Each pair is a cell's text and the number of columns it spans.
    auto row = [&](std::initializer_list<std::pair<wxString, int>> cells) {
        report->BeginRow(white);
        for (const auto& [text, span] : cells)
            cell(text, span);
        report->EndRow();
    };

    auto* texts = dynamic_cast<zemCustomIdTextBlock*>(setup.FindBlock(zemMakeTag("TEXT")));
    auto* ids = dynamic_cast<zemCustomIdsBlock*>(setup.FindBlock(zemMakeTag("IDS ")));
    // Either block missing gives the same single line as a setup with no entries and no alarms.
    // Groups alone do not: they lead to a table with just its header row.
    if (!texts || !ids || (ids->Entries().empty() && ids->Alarms().empty()))
    {
        report->BeginTable(white, 0);
        row({{zemTranslate("Non configured."), 1}});
        report->EndTable();
        return report;
    }

    report->BeginTable(white, 0);
    row({{zemTranslate("ID Name"), 1}, {zemTranslate("Unique name"), 1}, {zemTranslate("Extra Info:"), 1}});
    for (const zemCustomIdEntry& entry : ids->Entries())
    {
        // The registration numbers the records; groups have no number.
        const int number = entry.IsPlain() ? entry.id.GetIdNumber() : 0;
        if (!number)
            continue;
        // The alarm flag takes precedence over the stored type in the printed name.
        const wxString type = (entry.flags & zemCustomIdEntry::ALARM) ? zemTranslate("Alarm ID (UINT32)")
                                                                      : zemFCIdManager::TypeName(entry.id.GetType());
        wxString extra = wxString::Format("#%04d, %s, Array Size %d", number, type, int(entry.id.GetElementCount()));
        if (entry.flags & zemCustomIdEntry::BATTERY_BACKED)
            extra += ", Battery backed";
        row({{texts->GetText(entry.id.GetTextId()), 1}, {entry.GetUniqueName(), 1}, {extra, 1}});
    }
    report->EndTable();
    report->AddLineBreak();
    report->AddLineBreak();

    report->BeginTable(white, 3);
    for (const zemCustomAlarm& alarm : ids->Alarms())
    {
        if (!alarm.idNumber)
            continue;
        // Stays a blank when no plain record shares the alarm's unique name.
        wxString owner = " ";
        for (const zemCustomIdEntry& entry : ids->Entries())
            if (entry.IsPlain() && entry.uniqueName == alarm.uniqueName)
            {
                owner = texts->GetText(entry.id.GetTextId());
                break;
            }
        // The spans of each row in this table add up to 6, the number of cells in a bit's row
        // below.
        row({{zemTranslate("Alarm ID:"), 1}, {owner, 1}, {wxString(), 4}});
        row({{alarm.GetUniqueName(), 1}, {wxString::Format("%d", int(alarm.idNumber)), 1}, {" ", 4}});
        for (size_t b = 0; b < alarm.bits.size(); ++b)
        {
            const zemCustomAlarmBit& bit = alarm.bits[b];
            // A type of 5 or more prints as "None" instead of reading past the names: 2 gives "Non
            // Accountable", 7 gives "None".
            const wxString type = zemTranslate(bit.alarmType < 5 ? ALARM_TYPES[bit.alarmType] : "None");
            // Only the first bit's row carries the "Alarms:" label. An empty bitName means the
            // setup's own text is used.
            row({{b == 0 ? zemTranslate("Alarms:") : wxString(" "), 1},
                 {" ", 1},
                 {bitName ? bitName(bit.textId) : texts->GetText(bit.textId), 1},
                 {type, 1},
                 {wxString::Format("0x%X", unsigned(bit.mask)), 1},
                 {" ", 1}});
        }
    }
    // Gives the table a row even when no alarm was printed.
    row({{" ", 6}});
    report->EndTable();
    return report;
}
