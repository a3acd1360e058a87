/*
 * Gives setup pages shared helpers for printing, for showing numbers without losing precision, for
 * finding or adding setup blocks and for filling and sizing choices. Most work goes through free
 * functions that keep no state; zemShownNumber carries a value from Show to a later Read, and
 * zemBlockImportPart::Target prefers the setup stored in its object.
 */
#include "pages/zemPageSupport.h"

#include <algorithm>

#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "common/plugin/zemPageClassInfo.h"
#include "report/zemReport.h"
#include "setup/zemSetupBlock.h"
#include "setup/zemSetupData.h"
#include "ui/controls/zemCodedChoice.h"
#include "ui/page/zemPage.h"
#include "ui/setupwindow/zemPrintable.h"
#include "unit/zemFlowComputer.h"

zemReport* zemPrintPageAlone(zemBasePage* page)
{
    // The caller receives the report. The font is pushed before the style begins and popped after
    // it ends, so the page prints with neither; a page without class info gets an empty title.
    zemReport* report = zemReport::Create();
    report->PushFont(wxString(), 3);
    report->BeginStyle(zemRS_Bold | zemRS_Underline);
    report->AddText(page->GetClassInfo() ? zemPrintedTitle(page->GetClassInfo()->GetTitle()) : wxString());
    report->EndStyle(zemRS_Bold | zemRS_Underline);
    report->PopFont();
    report->AddLineBreak();
    page->Print(report, nullptr);
    return report;
}

void zemShownNumber::Show(wxTextCtrl* field, double stored, const wxString& text)
{
    m_text = text;
    m_value = stored;
    m_shown = true;
    // ChangeValue sends no text event, so showing a number does not look like an edit.
    field->ChangeValue(text);
}

double zemShownNumber::Read(const wxTextCtrl* field, double typed) const
{
    // Untouched text gives back the stored value: 1.23456 shown as "1.23" reads as 1.23456, not
    // 1.23. After an edit, or before the first Show, the typed value counts.
    return m_shown && field->GetValue() == m_text ? m_value : typed;
}

zemSetupBlock* zemFindOrAddBlock(zemSetupData* setup, uint32_t tag)
{
    if (!setup)
        return nullptr;
    if (zemSetupBlock* block = setup->FindBlock(tag))
        return block;
    zemSetupBlock* block = setup->CreateBlock(tag);
    // An added block belongs to the setup, so the caller must not delete the result. A block the
    // setup refuses is still owned here and is deleted.
    if (block && !setup->AddBlock(block))
    {
        delete block;
        return nullptr;
    }
    return block;
}

zemSetupBlock* zemFindOrAddBlock(zemFlowComputer* unit, uint32_t tag)
{
    return zemFindOrAddBlock(unit ? unit->GetSetupData() : nullptr, tag);
}

void zemPrintTextTable(zemReport* report, const std::vector<std::vector<wxString>>& rows)
{
    report->BeginTable(*wxWHITE, 0);
    for (const std::vector<wxString>& row : rows)
    {
        report->BeginRow(*wxWHITE);
        // An empty row still gets one cell, so no row goes out without any.
        if (row.empty())
        {
            report->BeginCell(*wxWHITE, 2);
            report->EndCell();
        }
        for (const wxString& text : row)
        {
            report->BeginCell(*wxWHITE);
            report->AddText(text);
            report->EndCell();
        }
        report->EndRow();
    }
    report->EndTable();
    report->AddText(" ");
    report->AddLineBreak();
}

zemSetupData* zemBlockImportPart::Target(zemFlowComputer* unit) const
{
    return m_target ? m_target : (unit ? unit->GetSetupData() : nullptr);
}

zemCodedChoice* zemNewCodedChoice(wxWindow* parent, wxWindowID id, const wxSize& size)
{
    return new zemCodedChoice(parent, id, size);
}

void zemAppendCoded(zemCodedChoice* choice, const wxString& text, int code)
{
    choice->AppendCode(text, code);
}

void zemAppendNumbers(zemCodedChoice* choice, int last, const char* format)
{
    // `last` is included: 23 gives 24 entries with codes 0 to 23. The format takes one int, and
    // "%02d" shows 7 as "07".
    for (int n = 0; n <= last; ++n)
        zemAppendCoded(choice, wxString::Format(format, n), n);
}

int zemSelectedCode(zemCodedChoice* choice)
{
    return choice ? int(choice->GetCode(-1)) : -1;
}

bool zemSelectCode(zemCodedChoice* choice, int code)
{
    if (!choice)
        return false;
    choice->ShowCode(code);
    return !choice->ShowsKeptCode();
}

void zemFitChoiceToItems(wxComboBox* choice)
{
    if (!choice)
        return;
    // An empty list leaves this at 0, which zemWidenForText ignores.
    int widest = 0;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        widest = std::max(widest, choice->GetTextExtent(choice->GetString(i)).x);
    zemWidenForText(choice, widest);
}

void zemWidenForText(wxControl* control, int textWidth)
{
    if (!control || textWidth <= 0)
        return;
    // As for the time choices: the entry's margins are not known before it is
    // shown, so two characters' room stands in for them.
    const int wanted = control->GetSizeFromTextSize(textWidth + control->GetTextExtent("00").x).x;
    const wxSize now = control->GetMinSize();
    // The control only ever grows. Wanting 90 with a minimum of 60 changes nothing at a width of
    // 100, but at 80 it sets both minimum and width to 90.
    if (wanted <= std::max(now.x, control->GetSize().x))
        return;
    // The minimum holds the width through later layouts, while SetSize applies it at once; the
    // heights stay as they were.
    control->SetMinSize(wxSize(wanted, now.y));
    control->SetSize(wxSize(wanted, control->GetSize().y));
}

void zemMakeTimeChoices(wxWindow* parent, zemCodedChoice*& hour, zemCodedChoice*& minute, zemCodedChoice*& second)
{
    // The boxes are created in reading order, which is also the order the Tab key follows.
    hour = zemNewCodedChoice(parent, wxID_ANY, zemTIME_CHOICE_SIZE);
    zemAppendNumbers(hour, 23, "%02d");
    minute = zemNewCodedChoice(parent, wxID_ANY, zemTIME_CHOICE_SIZE);
    zemAppendNumbers(minute, 59, "%02d");
    second = zemNewCodedChoice(parent, wxID_ANY, zemTIME_CHOICE_SIZE);
    zemAppendNumbers(second, 59, "%02d");
    // Wide enough for two digits beside the button, whatever the theme.
    // Measured before the box is shown, the entry's own margins are not yet
    // known: a third digit's room stands in for them.
    for (zemCodedChoice* box : {hour, minute, second})
        box->SetInitialSize(wxSize(box->GetSizeFromTextSize(box->GetTextExtent("000")).x, zemTIME_CHOICE_SIZE.y));
}
