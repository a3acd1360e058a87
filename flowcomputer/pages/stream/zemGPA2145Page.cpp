/*
 * Shows the gas constants of a stream as two tables, one per component family, and fills them from
 * an edition of the standard at the press of a button. A button handler goes through Fill, which
 * makes the checks, to ApplyEdition, which writes the values straight into the unit's ids and then
 * reloads the fields. Tables, filling and printing all take the stream from the page's record,
 * with 0 when there is none.
 */
#include "pages/stream/zemGPA2145Page.h"

#include <wx/busyinfo.h>

#include "common/plugin/zemPageClassInfo.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemGasComponents.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "pages/stream/zemGasReports.h"
#include "setup/zemGpa2145Editions.h"
#include "unit/zemFlowComputer.h"

namespace
{
int StreamOf(zemPage* page)
{
    return page->GetClassInfo() ? page->GetClassInfo()->GetValue() : 0;
}
} // namespace

void zemGPA2145Page::BuildPage()
{
    AddTabs(0, 1, 1, 1, FLAG_PLACE);
    CreateTabPage(zemTranslate("Normal"));
    BuildStandardTable();
    EndTabPage();
    CreateTabPage(zemTranslate("Extended"));
    BuildExtendedTable();
    EndTabPage();

    CreateTabPage(zemTranslate("Select Standard"));
    const uint32_t buttonFlags = FLAG_UNITS | FLAG_LABEL | FLAG_PLACE;
    AddButton(0, 0, zemTranslate("GPA2145-1989"), &zemGPA2145Page::OnGPA2145_1989, buttonFlags);
    AddButton(0, 1, zemTranslate("GPA2145-2003"), &zemGPA2145Page::OnGPA2145_2003, buttonFlags);
    AddSpacer(1, 0, 540, 15, 1, 1);
    EndTabPage();
    EndTabs();
}

void zemGPA2145Page::BuildStandardTable()
{
    BuildComponentTable(zemGasFamilyStart(zemGF_Standard), zemGasFamilySize(zemGF_Standard));
}

void zemGPA2145Page::BuildExtendedTable()
{
    BuildComponentTable(zemGasFamilyStart(zemGF_Extended), zemGasFamilySize(zemGF_Extended));
}

void zemGPA2145Page::BuildComponentTable(int first, int count)
{
    const int s = StreamOf(this);
    int column = 1;
    // Titles start at column 1 because the first field is added at column 0 together with its
    // label. Later groups go to column c + 1, so "Gid" heads group 1 in column 2.
    for (const char* title : {"Mr", "Gid", "Hmid", "Hvid", "hmid", "hvid", "bi"})
        AddTitle(column++, 0, zemTranslate(title), 1, FLAG_PLACE);
    for (int r = 1; r <= count; ++r)
    {
        // Rows count from 1, as row 0 holds the titles; row 1 is therefore the component at index
        // first.
        const zemGasComponent& component = zemGasComponents[first + r - 1];
        for (int c = 0; c < zemGPA_GROUP_COUNT; ++c)
        {
            const uint32_t key = zemStreamIdKey(zemGpaIdNumber(zemGpaPageColumns[c], component.index), s);
            // The label stands beside the molar mass only, and a refresh keeps it.
            if (c == 0)
                AddNumEditByKey(0, r, key, zemTranslate(component.label), wxString(),
                                FLAG_OWN_LABEL | FLAG_LABEL | FLAG_PLACE, NO_LIMIT, NO_LIMIT, "%.14g");
            else
                AddNumEditByKey(c + 1, r, key, wxString(), wxString(), FLAG_PLACE, NO_LIMIT, NO_LIMIT, "%.14g");
        }
    }
}

void zemGPA2145Page::SetIdValue(uint32_t key, double value)
{
    zemFCIdManager* ids = GetUnit() ? GetUnit()->GetIdManager() : nullptr;
    if (!ids)
        return;
    // Splits the key again: 0x00A60001 asks for id number 166 and element 1. An id the unit lacks
    // is passed over.
    zemIdType* id = ids->FindById(uint16_t(key >> 16), uint16_t(key & 0xFFFF));
    if (zemIdType::IsEmptyId(id))
        return;
    id->GetValue()->SetDouble(value);
}

void zemGPA2145Page::OnGPA2145_1989(wxCommandEvent&)
{
    Fill(zemGE_1989);
}

void zemGPA2145Page::OnGPA2145_2003(wxCommandEvent&)
{
    Fill(zemGE_2003);
}

void zemGPA2145Page::Fill(int which)
{
    if (IsReadOnly())
        return;
    const auto edition = zemGpaEdition(which);
    // Until every cell the edition supplies has a sourced value, it fills nothing.
    if (!zemIsGpaEditionComplete(edition))
    {
        zemMessageBox(
            zemTranslate("The GPA 2145-2003 constants are not complete in this version; no value was changed."),
            zemTranslate("GPA 2145"), wxOK | wxICON_INFORMATION, this);
        return;
    }
    // The message stays up as long as this object lives, so ApplyEdition has to run in the same
    // scope.
    wxBusyInfo busy(zemTranslate("Applying..."), this);
    ApplyEdition(which);
}

// Checks neither the read-only state nor whether the edition is complete; Fill does both, and any
// other caller has to see to them.
void zemGPA2145Page::ApplyEdition(int which)
{
    zemApplyGpaEdition(zemGpaEdition(which), StreamOf(this),
                       [this](uint32_t key, double value) { SetIdValue(key, value); });
    // SetIdValue changes the ids and not the fields, so without this reload the page would go on
    // showing the old constants.
    Extract();
}

void zemGPA2145Page::Print(zemReport* report, wxProgressDialog*)
{
    if (!report)
        return;
    zemWriteGpa2145Report(*report, StreamOf(this), [this](uint32_t key) { return GetValueTextByKey(key); });
}
