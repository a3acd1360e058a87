/*
 * Prints calculation sheets into a report, one after another: a table of run settings first, then
 * a table of the cells that have text. The settings of a password-protected sheet are written
 * before the gate is asked, so a refusal holds back its cells only. The helpers write rows into a
 * table that the exported function opens and closes, and each text carries a kind that picks how
 * the report takes it in.
 */
#include "customcalc/zemCustomCalcSettingsReport.h"

#include <wx/colour.h>

#include "common/zemCommon.h"
#include "customcalc/sheet/rules/zemCustomCalcSettingsRules.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheetQuestions.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "report/zemReport.h"

namespace
{
const wxColour kWhite(255, 255, 255);
constexpr int32_t kHeadingStyle = zemRS_Bold | zemRS_Underline;

// Gives an empty name both without an id manager and when the reference finds no id, so callers
// can format the result unchecked.
wxString IdName(zemFCIdManager* ids, const zemIdReference& ref)
{
    if (!ids)
        return wxString();
    zemIdType* id = ref.GetId(*ids);
    return id ? zemIdFormat::GetFullName(*id) : wxString();
}

// Selects the report call in Row: Fixed goes through AddText, Plain through AddPlainText and
// Decoded through AddDecodedText. Text that a user typed should not be passed as Fixed.
enum class Text
{
    Fixed,
    Plain,
    Decoded // holds id names, whose markup prints as the windows show it
};

struct CellText
{
    wxString text;
    Text kind;
};

void Row(zemReport& report, const CellText& a, const CellText& b, const CellText& c)
{
    report.BeginRow(kWhite);
    for (const CellText* cell : {&a, &b, &c})
    {
        report.BeginCell(kWhite, 1);
        if (cell->kind == Text::Plain)
            report.AddPlainText(cell->text);
        else if (cell->kind == Text::Decoded)
            report.AddDecodedText(cell->text);
        else
            report.AddText(cell->text);
        report.EndCell();
    }
    report.EndRow();
}

CellText Fixed(const wxString& text)
{
    return {text, Text::Fixed};
}

CellText Plain(const wxString& text)
{
    return {text, Text::Plain};
}

// Needs a table already open on the report and leaves it open, because the caller closes it on two
// different paths.
void SettingsRows(zemReport& report, const zemCustomCalcBlock& sheet, zemFCIdManager* ids)
{
    using R = zemCustomCalcSettingsRules;
    Row(report, Fixed(zemTranslate("Calculation Page:")), Plain(sheet.name), Fixed(" "));
    report.BeginRow(kWhite);
    report.BeginCell(kWhite, 3);
    report.AddText(" ");
    report.EndCell();
    report.EndRow();

    if (sheet.runType == 0)
        Row(report, Fixed(" "), Fixed(zemTranslate("Run on Frequency:")),
            Fixed(R::GetFrequencyText(sheet.intervalType, sheet.intervalOption)));
    else
        Row(report, Fixed(" "), Fixed(zemTranslate("Run on Event:")), Fixed(" "));

    // Tested apart from the heading above: a run type other than 0 or 1 still prints the event
    // heading, but no condition row.
    if (sheet.runType == 1)
    {
        const wxString condition =
            wxString::Format("If %s %s", IdName(ids, sheet.eventId), R::GetConditionText(sheet.logicSelection));
        const wxString runMode = sheet.runMode == 0 ? zemTranslate("Run Once.") : zemTranslate("Run while true.");
        wxString outcome;
        // Logic selection 0 has no right-hand side. The others compare with a constant or an id:
        // the constant 2.5 with run mode 0 gives "2.50000 then Run Once." before translation.
        if (sheet.logicSelection == 0)
            outcome = wxString::Format("then %s", runMode);
        else
        {
            const wxString comparison = sheet.valueOrIdSelection == 0
                                            ? zemIdFormat::CFormat("%0.05f", sheet.comparisonValue)
                                            : IdName(ids, sheet.comparisonId);
            outcome = wxString::Format("%s then %s", comparison, runMode);
        }
        Row(report, Fixed(" "), CellText{condition, Text::Decoded}, CellText{outcome, Text::Decoded});
    }
    Row(report, Fixed(" "), Fixed(zemTranslate("Check for invalid formulas:")),
        Fixed(sheet.checkInvalids ? "[X]" : "[ ]"));
    Row(report, Fixed(" "), Fixed(zemTranslate("Password protected:")), Fixed(sheet.passwordEnabled ? "[X]" : "[ ]"));
}
} // namespace

zemReport* zemWriteCustomCalcSettings(zemReport* report, const wxString& pageTitle,
                                      const std::vector<zemCustomCalcBlock*>& sheets, zemFCIdManager* ids,
                                      zemCustomCalcSheetQuestions& gate, wxWindow* progress)
{
    // The title is written only into a report made here, so a caller that passes its own report
    // supplies its own heading. Style and font are closed in the reverse of the order they were
    // opened.
    if (!report)
    {
        report = zemReport::Create();
        report->PushFont(wxString(), 3);
        report->BeginStyle(kHeadingStyle);
        report->AddPlainText(pageTitle);
        report->EndStyle(kHeadingStyle);
        report->PopFont();
        report->AddLineBreak();
    }
    if (sheets.empty())
    {
        report->BeginTable(kWhite, 0);
        report->BeginRow(kWhite);
        report->BeginCell(kWhite, 1);
        report->AddText("No Custom Calculation pages configured.");
        report->EndCell();
        report->EndRow();
        report->EndTable();
        return report;
    }

    // Only the first protected sheet hands the progress window to the gate; later ones pass null.
    // Sheets without a password do not use it up.
    bool asked = false;
    for (size_t index = 0; index < sheets.size(); ++index)
    {
        // Null entries are skipped but still counted, so the index given to the gate is the
        // sheet's place in the caller's list.
        const zemCustomCalcBlock* sheet = sheets[index];
        if (!sheet)
            continue;
        report->BeginTable(kWhite, 0);
        SettingsRows(*report, *sheet, ids);
        if (sheet->passwordEnabled)
        {
            wxWindow* handed = asked ? nullptr : progress;
            asked = true;
            // The settings table is still open here, so a refusal has to close it before moving on
            // to the next sheet.
            if (!gate.AllowPrinting(index, *sheet, handed))
            {
                report->EndTable();
                report->AddLineBreak();
                report->AddLineBreak();
                continue;
            }
        }
        report->EndTable();
        report->AddLineBreak();

        report->BeginTable(kWhite, 0);
        // Cells print in the order the block holds them, not sorted by position.
        for (const zemCustomCalcCell& cell : sheet->cells)
        {
            if (cell.text.empty())
                continue;
            report->BeginRow(kWhite);
            report->BeginCell(kWhite, 1);
            // The cell as the grid shows it: "&deg;F" prints as a degree sign.
            report->AddDecodedText(
                wxString::Format("\t\t%s :  %s", zemCustomCalcTestMode::CellName(cell.row, cell.column), cell.text));
            report->EndCell();
            report->EndRow();
        }
        report->EndTable();
        report->AddLineBreak();
        report->AddLineBreak();
    }
    return report;
}
