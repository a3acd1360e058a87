/*
 * Edits the unit's custom statistics as a working copy: Extract copies the items of the STAT block
 * into m_items, the handlers change that copy, and Store hands it back to the block. Grid and
 * editor are two views of the same list, with a grid row per item and the editor bound to the one
 * selected row. Code that adds, removes or picks a row has to keep m_items, m_selected and the
 * grid rows in step and then refresh both views. Validate checks the items against the rules and
 * also tests for room, so the user hears of a full setup before Store runs.
 */
#include "pages/general/zemCustomStatsPage.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "common/html/zemHtmlStaticText.h"
#include "common/plugin/zemPageClassInfo.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "pages/general/zemVarStatsGridRenderer.h"
#include "pages/zemPageSupport.h"
#include "report/zemReport.h"
#include "setup/zemCustomStatsRules.h"
#include "setup/zemSetupData.h"
#include "ui/idwidgets/zemIDComboBox.h"
#include "unit/zemFlowComputer.h"

namespace
{
// Lookup, creation and the probe in Validate go by this one tag; a different tag in one of them
// would make Store miss the block that Extract read.
constexpr uint32_t TAG_STAT = zemMakeTag("STAT");
constexpr uint64_t INPUT_IDS = 0x0F;
constexpr uint64_t CUSTOM_IDS = 0x10000000;
constexpr uint32_t NONE_FIRST = 1;
} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(zemCustomStatsPage, zemBasePage)
    EVT_BUTTON(zemCustomStatsPage::ID_ADD, zemCustomStatsPage::AddItem)
    EVT_BUTTON(zemCustomStatsPage::ID_DELETE, zemCustomStatsPage::DeleteItem)
    EVT_COMBOBOX(wxID_ANY, zemCustomStatsPage::OnComboSelected)
wxEND_EVENT_TABLE()
// clang-format on

void zemCustomStatsPage::CreateControls()
{
    // Holds back repainting until the function returns, so the many controls appear in one go.
    wxWindowUpdateLocker freeze(this);
    auto* sizer = new wxFlexGridSizer(1, 5, 5);
    sizer->AddGrowableCol(0);
    sizer->AddGrowableRow(0);

    m_grid = new wxGrid(this, ID_GRID, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER);
    // Starts empty, as CreateGrid has to run before rows or columns can be appended; RebuildGrid
    // adds them once the items are known.
    m_grid->CreateGrid(0, 0);
    m_grid->EnableGridLines(false);
    m_grid->EnableEditing(false);
    m_grid->SetRowLabelSize(0);
    // Hides the grid's own cursor frame. The selected row is the one marked in m_selected, and a
    // frame around a single cell would compete with it.
    m_grid->SetCellHighlightPenWidth(0);
    m_grid->SetCellHighlightROPenWidth(0);
    m_grid->EnableDragColSize(false);
    m_grid->EnableDragRowSize(false);
    m_grid->EnableDragGridSize(false);
    m_grid->SetMinSize(wxSize(10, 100));
    sizer->Add(m_grid, 1, wxEXPAND);

    auto* buttons = new wxFlexGridSizer(1, 2, 5, 5);
    m_add = new wxButton(this, ID_ADD, zemTranslate("Add New"));
    m_delete = new wxButton(this, ID_DELETE, zemTranslate("Delete"));
    buttons->Add(m_add);
    buttons->Add(m_delete);
    sizer->Add(buttons);

    auto* fields = new wxFlexGridSizer(4, 2, 5, 5);
    fields->AddGrowableCol(1);
    fields->AddSpacer(40);
    fields->AddSpacer(40);
    fields->Add(
        new wxStaticText(this, wxID_ANY, zemTranslate("Input ID:"), wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT), 0,
        wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    m_input = new zemIDComboBox(this, ID_INPUT);
    fields->Add(m_input, 1, wxEXPAND);
    fields->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Discard Rule:"), wxDefaultPosition, wxDefaultSize,
                                 wxALIGN_RIGHT),
                0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    const wxString rules[] = {zemTranslate("No Discard"), zemTranslate("Discard if zero"),
                              zemTranslate("Discard if zero or less")};
    m_discard = new zemCodedChoice(this, ID_DISCARD);
    // The code is the position in the list and is what item.discard stores: 0 keeps every value, 1
    // drops zero, 2 drops zero or less. Reordering the texts would change the meaning of stored
    // items.
    for (int rule = 0; rule < 3; ++rule)
        m_discard->AppendCode(rules[rule], rule);
    m_discard->SetSelection(0);
    fields->Add(m_discard, 1, wxEXPAND);
    fields->AddSpacer(15);
    fields->AddSpacer(15);
    sizer->Add(fields, 0, wxEXPAND);

    auto* heading = new wxFlexGridSizer(1, 5, 5);
    heading->AddGrowableCol(0);
    heading->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Output IDs:")));
    heading->Add(new wxStaticText(
        this, wxID_ANY, zemTranslate("(Select the Custom IDs that are used to store the desired output statistics).")));
    sizer->Add(heading, 0, wxEXPAND);

    // Six columns: the period's name, its letter, and four choosers. Only the chooser columns, 2
    // to 5, share the spare width. The first row holds the titles, with two blank cells above name
    // and letter, so cells must be added strictly row by row.
    auto* matrix = new wxFlexGridSizer(6, 6, 5, 5);
    for (int c = 2; c < 6; ++c)
        matrix->AddGrowableCol(size_t(c));
    matrix->Add(new wxStaticText(this, wxID_ANY, wxString()));
    matrix->Add(new wxStaticText(this, wxID_ANY, wxString()));
    for (const char* title : {"Minimum", "Maximum", "Average", "Standard Deviation"})
        matrix->Add(new wxStaticText(this, wxID_ANY, zemTranslate(title), wxDefaultPosition, wxDefaultSize,
                                     wxALIGN_CENTRE_HORIZONTAL),
                    0, wxEXPAND);
    // Slots are placed by OutputIndex, the same index that item.outputs uses, so slot i of one
    // belongs to slot i of the other. Extract and UpdateEditor call through the entries without a
    // null check, so the loops below have to fill each slot.
    m_outputs.assign(zemCustomStatItem::OUTPUTS, nullptr);
    for (int p = 0; p < zemCustomStatItem::PERIODS; ++p)
    {
        const zemCustomStatsRules::Period& period = zemCustomStatsRules::PeriodAt(p);
        matrix->Add(new wxStaticText(this, wxID_ANY, zemTranslate(period.label), wxDefaultPosition, wxDefaultSize,
                                     wxALIGN_RIGHT),
                    0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        auto* letter = new zemHtmlStaticText(this, wxID_ANY, period.letter, wxDefaultPosition, wxDefaultSize,
                                             wxSUNKEN_BORDER | wxALIGN_CENTRE_HORIZONTAL);
        letter->SetBackgroundColourAndPaint(wxColour(period.red, period.green, period.blue));
        matrix->Add(letter, 0, wxEXPAND);
        for (int s = 0; s < zemCustomStatItem::STATISTICS; ++s)
        {
            auto* chooser = new zemIDComboBox(this, wxID_ANY);
            m_outputs[size_t(zemCustomStatItem::OutputIndex(p, s))] = chooser;
            matrix->Add(chooser, 1, wxEXPAND);
        }
    }
    sizer->Add(matrix, 0, wxEXPAND);

    m_grid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &zemCustomStatsPage::OnCellLeftClick, this);
    m_grid->Bind(wxEVT_GRID_SELECT_CELL, &zemCustomStatsPage::OnSelectCell, this);

    SetSizer(sizer);
    sizer->Fit(this);
    DoLayout();
}

// Loads the items even when no controls exist, because Print works from m_items alone. With
// controls it then fills the choosers, rebuilds the grid and selects the first row.
void zemCustomStatsPage::Extract()
{
    zemFlowComputer* unit = GetUnit();
    zemSetupData* setup = unit ? unit->GetSetupData() : nullptr;
    // Leaving stores even an empty list as a block: an editable page adds it
    // while it is shown, so that a visit alone is no edit. A printed page is
    // never left, so it adds nothing.
    zemSetupBlock* found = IsReadOnly() || IsPrinting() ? (setup ? setup->FindBlock(TAG_STAT) : nullptr)
                                                        : zemFindOrAddBlock(setup, TAG_STAT);
    auto* block = dynamic_cast<zemCustomStatsBlock*>(found);
    // A missing block, or one of another type, gives an empty list. m_items is a copy, so edits do
    // not touch the setup until Store.
    m_items = block ? block->GetItems() : std::vector<zemCustomStatItem>();
    if (zemFCIdManager* ids = unit ? unit->GetIdManager() : nullptr)
    {
        // The choosers need their entries before UpdateEditor can select the ids of an item in
        // them. Without controls m_input is null and m_outputs is empty, so nothing is filled.
        if (m_input)
            m_input->Fill(*ids, INPUT_IDS, 0, NONE_FIRST);
        for (zemIDComboBox* chooser : m_outputs)
            chooser->Fill(*ids, CUSTOM_IDS, 0, NONE_FIRST);
    }
    if (!m_grid)
        return;
    m_input->SetSelectedId(nullptr);
    for (zemIDComboBox* chooser : m_outputs)
        chooser->SetSelectedId(nullptr);
    // RebuildGrid clears the selection, so the first row can be selected only afterwards. No
    // redraw is asked for, since UpdateEditor follows anyway and also covers the empty list.
    RebuildGrid();
    if (!m_items.empty())
        SelectRow(0, false);
    UpdateEditor();
}

// Writes the whole list into the setup's block, creating the block if there is none. Without a
// unit or setup it does nothing.
void zemCustomStatsPage::Store()
{
    zemSetupData* setup = GetUnit() ? GetUnit()->GetSetupData() : nullptr;
    if (!setup)
        return;
    auto* block = dynamic_cast<zemCustomStatsBlock*>(setup->FindBlock(TAG_STAT));
    if (!block)
    {
        block = static_cast<zemCustomStatsBlock*>(setup->CreateBlock(TAG_STAT));
        if (!block)
            return;
        // The setup holds the block only if AddBlock succeeds; until then it belongs to this
        // method, which must delete it on failure.
        if (!setup->AddBlock(block))
        {
            // Validate has said so already; nothing is stored into a block no setup holds.
            delete block;
            return;
        }
    }
    block->SetItems(m_items);
}

// Returns false to refuse the page's data. Warnings are shown but do not refuse it; a rule error
// or a setup without room does. Without an id manager the ids cannot be checked, and the data
// passes.
bool zemCustomStatsPage::Validate()
{
    zemFlowComputer* unit = GetUnit();
    zemFCIdManager* ids = unit ? unit->GetIdManager() : nullptr;
    if (!ids)
        return true;
    const zemCustomStatsRules::Result result = zemCustomStatsRules::Check(m_items, *ids);
    for (const wxString& warning : result.warnings)
        zemMessageBox(warning, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
    if (!result.ok)
    {
        // Selects the offending row before the message opens, so the user sees it behind the box.
        // SelectRow ignores a row outside the list.
        SelectRow(result.selectRow, true);
        zemMessageBox(result.error, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return false;
    }
    // A new block needs a free place in the setup: probe for one.
    zemSetupData* setup = unit->GetSetupData();
    // Room matters only if Store would have to create the block: the page is editable, the setup
    // holds no such block, and there are items to keep.
    if (setup && !IsReadOnly() && !setup->FindBlock(TAG_STAT) && !m_items.empty())
    {
        zemSetupBlock* probe = setup->CreateBlock(TAG_STAT);
        // Adding a real block is the test. It is taken out again at once, so the setup ends up
        // without it, and the probe is deleted whether or not it went in. A null probe counts as
        // no room, and deleting null does nothing.
        const bool room = probe && setup->AddBlock(probe);
        if (room)
            setup->RemoveBlock(probe);
        delete probe;
        if (!room)
        {
            zemMessageBox(zemTranslate("The setup has no room for the custom statistics. Remove other setup items "
                                       "first."),
                          zemTranslate("Setup full"), wxOK | wxICON_WARNING);
            return false;
        }
    }
    return true;
}

// Prints the page's working copy, so edits not yet stored appear in the report.
void zemCustomStatsPage::Print(zemReport* report, wxProgressDialog*)
{
    // The interface returns nothing, so a report made here would be lost.
    zemFCIdManager* ids = GetUnit() ? GetUnit()->GetIdManager() : nullptr;
    if (!ids || !report)
        return;
    const wxString heading = GetClassInfo() ? GetClassInfo()->GetClassName() : wxString("zemCustomStatsPage");
    zemCustomStatsRules::Print(report, heading, m_items, *ids);
}

// Gives the first marked row, or -1 if none is. Callers index m_items with the result unchecked,
// which holds only while m_selected has the same length as m_items.
int zemCustomStatsPage::GetSelectedRow() const
{
    for (size_t i = 0; i < m_selected.size(); ++i)
        if (m_selected[i])
            return int(i);
    return -1;
}

// Makes the row the only selected one. A row outside the list leaves the old selection alone.
// Callers that refresh the views themselves pass false for redraw, as Extract and DeleteItem do.
void zemCustomStatsPage::SelectRow(int row, bool redraw)
{
    if (m_items.empty() || row < 0 || size_t(row) >= m_items.size())
        return;
    m_selected.assign(m_items.size(), false);
    m_selected[size_t(row)] = true;
    if (redraw)
    {
        RedrawGrid();
        UpdateEditor();
    }
}

void zemCustomStatsPage::AddItem(wxCommandEvent&)
{
    // Asked with the count before the addition; an empty answer permits it.
    const wxString refusal = zemCustomStatsRules::RefuseAdd(m_items.size());
    if (!refusal.empty())
    {
        zemMessageBox(refusal, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return;
    }
    // Item, flag and grid row are added together, and the new item becomes the selected one. With
    // three items before, the new one is row 3, which is then scrolled into view.
    m_items.emplace_back();
    m_selected.assign(m_items.size(), false);
    m_selected.back() = true;
    if (m_grid)
    {
        m_grid->AppendRows(1);
        m_grid->MakeCellVisible(int(m_items.size()) - 1, 0);
    }
    UpdateEditor();
    RedrawGrid();
}

// Removes the selected item from grid, flags and list, then selects a neighbour.
void zemCustomStatsPage::DeleteItem(wxCommandEvent&)
{
    const int row = GetSelectedRow();
    if (row < 0)
        return;
    if (m_grid)
        m_grid->DeleteRows(row, 1);
    m_selected.erase(m_selected.begin() + row);
    m_items.erase(m_items.begin() + row);
    if (!m_items.empty())
    {
        // The item that moved up into the gap is selected, or the new last one if the end was
        // deleted. Of three items, deleting row 0 selects row 0 again, while deleting row 2 leaves
        // two items, so 2 < 2 fails and row 1 is selected.
        SelectRow(size_t(row) < m_items.size() ? row : row - 1, false);
        RedrawGrid();
    }
    // Also needed when the last item has gone: with no row selected it clears and disables the
    // editor.
    UpdateEditor();
}

// Serves the input, discard and output choosers alike, as the event table binds it to any id; the
// event's source tells which field to change. The change goes into m_items at once, and the grid
// is redrawn to show it.
void zemCustomStatsPage::OnComboSelected(wxCommandEvent& event)
{
    const int row = GetSelectedRow();
    if (row < 0)
        return;
    zemCustomStatItem& item = m_items[size_t(row)];
    wxObject* source = event.GetEventObject();
    if (source == m_discard)
        item.discard = uint8_t(m_discard->GetCode(item.discard));
    else if (source == m_input)
        item.input = m_input->GetSelectedReference();
    else
        for (size_t i = 0; i < m_outputs.size(); ++i)
            if (source == m_outputs[i])
                item.outputs[i] = m_outputs[i]->GetSelectedReference();
    RedrawGrid();
}

// Moves the grid cursor and selects the clicked row. The event is not skipped, so the grid's own
// handling of the click does not follow.
void zemCustomStatsPage::OnCellLeftClick(wxGridEvent& event)
{
    // SetGridCursor sends a select-cell event of its own. The flag makes OnSelectCell pass over
    // it, so the row is selected and redrawn once per click and not twice.
    m_clicking = true;
    m_grid->SetGridCursor(event.GetRow(), event.GetCol());
    SelectRow(event.GetRow(), true);
    m_clicking = false;
}

// Catches cursor moves that do not come from a click, such as those by the arrow keys, so that the
// editor follows the keyboard too.
void zemCustomStatsPage::OnSelectCell(wxGridEvent& event)
{
    if (!m_clicking)
        SelectRow(event.GetRow(), true);
    event.Skip();
}

// Shows the selected item in the editor, or blanks and disables it if no row is selected. Item
// references can be shown only with the id manager, so without one the editor stays off even for a
// selected row.
void zemCustomStatsPage::UpdateEditor()
{
    if (!m_input)
        return;
    const int row = GetSelectedRow();
    zemFCIdManager* ids = GetUnit() ? GetUnit()->GetIdManager() : nullptr;
    const bool on = row >= 0 && ids;
    if (on)
    {
        const zemCustomStatItem& item = m_items[size_t(row)];
        m_input->SetSelectedReference(item.input, *ids);
        m_discard->ShowCode(item.discard);
        for (size_t i = 0; i < m_outputs.size(); ++i)
            m_outputs[i]->SetSelectedReference(item.outputs[i], *ids);
    }
    else
    {
        m_input->SetSelectedId(nullptr);
        m_discard->SetSelection(0);
        for (zemIDComboBox* chooser : m_outputs)
            chooser->SetSelectedId(nullptr);
    }
    const bool enable = on && !IsReadOnly();
    m_input->Enable(enable);
    m_discard->Enable(enable);
    for (zemIDComboBox* chooser : m_outputs)
        chooser->Enable(enable);
    // Depends on the row alone, unlike the fields above: an item can be deleted even if its ids
    // cannot be shown.
    m_delete->Enable(!IsReadOnly() && row >= 0);
}

// Rebuilds columns and rows from m_items and drops the selection, so a caller that wants a row
// selected must do so afterwards.
void zemCustomStatsPage::RebuildGrid()
{
    m_grid->BeginBatch();
    if (m_grid->GetNumberCols() > 0)
        m_grid->DeleteCols(0, m_grid->GetNumberCols());
    if (m_grid->GetNumberRows() > 0)
        m_grid->DeleteRows(0, m_grid->GetNumberRows());
    m_grid->AppendCols(6);
    m_grid->AppendRows(int(m_items.size()));
    m_selected.assign(m_items.size(), false);
    // The grid takes over the renderer and releases the one it had, so nothing is deleted here.
    m_grid->SetDefaultRenderer(new zemVarStatsGridRenderer(m_grid, this));
    m_grid->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    const char* titles[] = {"Input ID", "Discard Rule", "Min", "Max", "Average", "Std. Dev"};
    for (int c = 0; c < 6; ++c)
        m_grid->SetColLabelValue(c, titles[c]);
    m_grid->EndBatch();
    // Shares the visible width among the columns. Each share is rounded down, so the sum does not
    // exceed the width: 603 pixels give 241, 120 and four times 60, together 601.
    const int w = m_grid->GetClientSize().GetWidth() - m_grid->GetRowLabelSize();
    const double shares[] = {0.4, 0.2, 0.1, 0.1, 0.1, 0.1};
    for (int c = 0; c < 6; ++c)
        m_grid->SetColSize(c, int(w * shares[c]));
    // A negative margin trims the extra space the grid keeps beyond the last column, here by the
    // width of a vertical scrollbar.
    m_grid->SetMargins(-wxSystemSettings::GetMetric(wxSYS_VSCROLL_X), 0);
    DoLayout();
}

void zemCustomStatsPage::RedrawGrid()
{
    // The grid repaints its visible cells through the renderer at once.
    if (!m_grid)
        return;
    m_grid->Refresh(false);
    m_grid->Update();
}
