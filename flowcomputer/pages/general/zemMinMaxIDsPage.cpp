/*
 * Lets the user assign ids from a tree to a fixed row of slots, each shown in a small HTML window.
 * The tree sends its drag events to this page, which turns the pointer position into a slot and
 * hands the dropped id to Choose. Choose updates both the window and the slot id's value, so there
 * is no separate store step. Clearing takes the same path with the none id. Display and printing
 * read the choice back through ChoiceOf.
 */
#include "pages/general/zemMinMaxIDsPage.h"

#include <wx/button.h>
#include <wx/html/htmlwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "common/html/zemHtmlStaticText.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdValue.h"
#include "pages/zemPageSupport.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/idwidgets/zemIdDragEvent.h"
#include "unit/zemFlowComputer.h"

namespace
{
// Ids the user may record (bit 16 of the low flags); the slot ids and the
// recorded values themselves carry bit 8 of the high flags.
constexpr uint64_t kInclude = 0x10000;
// The cast comes before the shift because shifting a 32-bit value by 32 is undefined; the result
// is bit 40 of the combined flags.
constexpr uint64_t kExclude = uint64_t(0x100) << 32;
} // namespace

zemMinMaxIDsPage::zemMinMaxIDsPage() : m_slots(SLOT_COUNT)
{
    Bind(zemEVT_ID_DRAG_BEGIN, &zemMinMaxIDsPage::OnDragStart, this, ID_TREE);
    Bind(zemEVT_ID_DRAG_OVER, &zemMinMaxIDsPage::OnDragOver, this, ID_TREE);
    Bind(zemEVT_ID_DROP, &zemMinMaxIDsPage::OnDrop, this, ID_TREE);
    // The buttons use consecutive ids, 6001 to 6020, so one handler serves them all and finds the
    // slot from the event id.
    Bind(wxEVT_BUTTON, &zemMinMaxIDsPage::OnClear, this, ID_CLEAR_FIRST, ID_CLEAR_FIRST + SLOT_COUNT - 1);
}

wxString zemMinMaxIDsPage::ChoicePage(zemIdType* id)
{
    // A null id gives an empty page rather than a failure.
    return wxString::Format("<html><FONT SIZE=\"-1\"><CENTER><body>%s</body></CENTER></html>",
                            id ? id->GetFullName() : wxString());
}

void zemMinMaxIDsPage::CreateControls()
{
    zemFCIdManager* ids = GetUnit() ? GetUnit()->GetIdManager() : nullptr;
    m_tree = new zemIDTree(this, ID_TREE, wxDefaultPosition, wxDefaultSize,
                           wxTR_HIDE_ROOT | wxTR_MULTIPLE | zemTR_SPAN_COLUMN);
    m_tree->SetDropTarget(this);

    auto* grid = new wxFlexGridSizer(3, 5, 5);
    grid->AddGrowableCol(1);
    const wxString face = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFaceName();
    for (int i = 0; i < SLOT_COUNT; ++i)
    {
        Slot& slot = m_slots[size_t(i)];
        slot.slotId = ids ? ids->FindByName(wxString::Format("id_minmax_id%d", i), true) : nullptr;
        // An empty id is turned into null here, so the rest of the page needs only a null test to
        // recognise a slot without an id.
        if (zemIdType::IsEmptyId(slot.slotId))
            slot.slotId = nullptr;
        grid->Add(new zemHtmlStaticText(this, wxID_ANY, slot.slotId ? slot.slotId->GetFullName() : wxString(),
                                        wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT),
                  1, wxEXPAND | wxLEFT, 30);
        slot.window =
            new wxHtmlWindow(this, wxID_ANY, wxDefaultPosition, wxSize(200, -1), wxHW_SCROLLBAR_NEVER, "htmlWindow");
        slot.window->SetFonts(face, wxString());
        // ChoiceOf reads slotId, so this must come after the lookup above.
        slot.window->SetPage(ChoicePage(ChoiceOf(slot)));
        grid->Add(slot.window, 1, wxEXPAND);
        grid->Add(new wxButton(this, ID_CLEAR_FIRST + i, zemTranslate("Clear")), 1, wxEXPAND);
    }

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_tree, 1, wxEXPAND);
    top->Add(grid, 1, wxEXPAND);
    SetSizer(top);
    if (ids)
        m_tree->Fill(*ids, kInclude, kExclude);
    DoLayout();
}

zemIdType* zemMinMaxIDsPage::ChoiceOf(const Slot& slot)
{
    // A slot without an id, or one whose value refers to nothing, falls back to the manager's none
    // id. The result is still null when there is no unit or no id manager.
    zemIdType* choice = slot.slotId ? slot.slotId->GetValue()->GetId() : nullptr;
    if (!choice && GetUnit() && GetUnit()->GetIdManager())
        choice = GetUnit()->GetIdManager()->GetNoneId();
    return choice;
}

int zemMinMaxIDsPage::SlotAt(const wxPoint& screen) const
{
    for (int i = 0; i < SLOT_COUNT; ++i)
    {
        wxHtmlWindow* window = m_slots[size_t(i)].window;
        // The client rectangle starts at 0,0, so the screen position has to be converted to the
        // window's own coordinates before the test. Windows not yet created are skipped.
        if (window && wxRect(window->GetClientSize()).Contains(window->ScreenToClient(screen)))
            return i;
    }
    return -1;
}

void zemMinMaxIDsPage::Choose(int slot, zemIdType* id)
{
    Slot& s = m_slots[size_t(slot)];
    // Read-only state is not tested here; the callers do that before they call.
    if (!s.slotId || !id)
        return;
    s.window->SetPage(ChoicePage(id));
    s.slotId->GetValue()->SetId(id);
}

void zemMinMaxIDsPage::OnDragStart(zemIdDragEvent& event)
{
    // A drag may start even on a read-only page; OnDrop is where the change is refused.
    event.Allow();
}

void zemMinMaxIDsPage::OnDragOver(zemIdDragEvent& event)
{
    // Without Allow the position is not accepted, so only the choice windows act as targets, not
    // the labels or buttons.
    if (SlotAt(event.GetPosition()) >= 0)
        event.Allow();
}

void zemMinMaxIDsPage::OnDrop(zemIdDragEvent& event)
{
    if (IsReadOnly() || event.GetIds().empty())
        return;
    const int slot = SlotAt(event.GetPosition());
    // The tree permits multiple selection, but a slot holds one id, so the first dragged id is
    // used and the others are ignored.
    if (slot >= 0)
        Choose(slot, event.GetIds().front());
}

void zemMinMaxIDsPage::OnClear(wxCommandEvent& event)
{
    // For example, button id 6004 gives slot 3.
    const int slot = event.GetId() - ID_CLEAR_FIRST;
    if (IsReadOnly() || slot < 0 || slot >= SLOT_COUNT || !GetUnit())
        return;
    Choose(slot, GetUnit()->GetIdManager()->GetNoneId());
}

void zemMinMaxIDsPage::Print(zemReport* report, wxProgressDialog*)
{
    if (!report)
        return;
    std::vector<std::vector<wxString>> rows;
    for (const Slot& slot : m_slots)
        rows.push_back({wxString::Format("%s :", slot.slotId ? slot.slotId->GetFullName() : wxString()),
                        ChoiceOf(slot) ? ChoiceOf(slot)->GetFullName() : wxString()});
    zemPrintTextTable(report, rows);
}
