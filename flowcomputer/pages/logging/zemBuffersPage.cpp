/*
 * Runs the page that edits the numbered R/W buffers, one at a time, and keeps each enabled one in
 * an 'RWBF' block of the setup. Extract fills the controls and the working column list from the
 * shown number's block, or from a draft or a fresh block's defaults; ReadForm gathers them again,
 * and StoreShown checks and writes them. Column edits go to the list first, and the grid and count
 * box are then refilled from it. The handlers work on m_number, so SwitchTo must store the old
 * buffer before it changes that number and loads the next.
 */
#include "pages/logging/zemBuffersPage.h"

#include <memory>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dc.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "pages/logging/zemLogSetupList.h"
#include "pages/logging/zemLogSlots.h"
#include "report/zemReport.h"
#include "setup/zemSetupData.h"
#include "ui/controls/zemResourceBitmap.h"
#include "unit/zemFlowComputer.h"

namespace
{
constexpr uint32_t TAG_RWBF = zemMakeTag("RWBF");
// Entries 1 to 255 sit at indexes 0 to 254, so index 255 is free for the one extra entry ShowCount
// may add.
constexpr int kListMax = 255;

wxArrayString Counts()
{
    wxArrayString texts;
    for (int n = 1; n <= kListMax; ++n)
        texts.Add(wxString::Format("%d", n));
    return texts;
}

// Divides by 1024 x 1024, so the SD limit of 0x800000 bytes reads as 8.000 MB and the RAM limit of
// 0x400000 as 4.000 MB, matching the fixed labels on the page.
wxString MegaBytes(uint64_t bytes)
{
    return wxString::Format("%0.3f MB", double(bytes) / 1048576.0);
}
} // namespace

// Null while the page has no unit; callers test for it before touching the setup.
zemSetupData* zemBuffersPage::Setup()
{
    return GetUnit() ? GetUnit()->GetSetupData() : nullptr;
}

// Numbers are zero-based here: the entry "1" of the list is number 0. Gives null without a setup
// or a match, and the first block found if two carry the same number.
zemBuffersBlock* zemBuffersPage::FindBlock(int number)
{
    zemSetupData* setup = Setup();
    if (!setup)
        return nullptr;
    for (zemSetupBlock* block : setup->FindBlocks({TAG_RWBF}))
    {
        auto* buffer = dynamic_cast<zemBuffersBlock*>(block);
        if (buffer && buffer->GetBufferNumber() == number)
            return buffer;
    }
    return nullptr;
}

void zemBuffersPage::CreateControls()
{
    auto label = [this](const wxString& text) { return new wxStaticText(this, wxID_ANY, text); };
    // Cells fill from left to right, five to a row, so each spacer stands for an empty cell.
    // Leaving one out would shift every label and control after it.
    auto* top = new wxFlexGridSizer(7, 5, 5, 5);
    wxArrayString numbers;
    for (int n = 1; n <= zemBUFFER_COUNT; ++n)
        numbers.Add(wxString::Format("%d", n));
    m_numberList = new wxComboBox(this, ID_NUMBER, "1", wxDefaultPosition, wxDefaultSize, numbers, wxCB_READONLY);
    m_numberList->SetSelection(0);
    // The texts and selections given here are placeholders until Extract replaces them.
    m_name = new wxTextCtrl(this, wxID_ANY, "buffer");
    const wxString kinds[] = {zemTranslate("SD Card"), zemTranslate("RAM")};
    m_typeList = new wxComboBox(this, ID_TYPE, kinds[0], wxDefaultPosition, wxDefaultSize, 2, kinds, wxCB_READONLY);
    m_typeList->SetSelection(0);
    m_enable = new wxCheckBox(this, ID_ENABLE, zemTranslate("Enable buffer: "), wxDefaultPosition, wxDefaultSize,
                              wxALIGN_RIGHT);
    m_read = new wxTextCtrl(this, wxID_ANY, "100");
    m_write = new wxTextCtrl(this, wxID_ANY, "0");
    m_rowsList = new wxComboBox(this, ID_ROWS, "5", wxDefaultPosition, wxDefaultSize, Counts(), wxCB_READONLY);
    // Index 4 is the entry "5", as entry n sits at index n - 1.
    m_rowsList->SetSelection(4);
    m_columnsList = new wxComboBox(this, ID_COLUMNS, "5", wxDefaultPosition, wxDefaultSize, Counts(), wxCB_READONLY);
    m_columnsList->SetSelection(4);
    m_sdTotal = new wxStaticText(this, wxID_ANY, MegaBytes(0));
    m_ramTotal = new wxStaticText(this, wxID_ANY, MegaBytes(0));

    const wxSize space(20, 20);
    top->Add(label(zemTranslate("SD Card: Total Size Used:")));
    top->Add(m_sdTotal);
    top->Add(label(zemTranslate("Maximum Total Size for all SD Card buffers:")));
    top->Add(label("8 MB"));
    top->Add(space.x, space.y);
    top->Add(label(zemTranslate("RAM: Total Size Used:")));
    top->Add(m_ramTotal);
    top->Add(label(zemTranslate("Maximum Total Size for all RAM buffers:")));
    top->Add(label("4 MB"));
    top->Add(space.x, space.y);
    top->Add(label(zemTranslate("Buffer number:")));
    top->Add(m_numberList);
    top->Add(space.x, space.y);
    top->Add(label(zemTranslate("Buffer name:")));
    top->Add(m_name);
    top->Add(label(zemTranslate("Buffer Type:")));
    top->Add(m_typeList);
    top->Add(space.x, space.y);
    top->Add(m_enable);
    top->Add(space.x, space.y);
    top->Add(label(zemTranslate("Read Access Level:")));
    top->Add(m_read);
    top->Add(space.x, space.y);
    top->Add(label(zemTranslate("Write Access Level:")));
    top->Add(m_write);
    top->Add(label(zemTranslate("Buffer rows:")));
    top->Add(m_rowsList);
    top->Add(space.x, space.y);
    top->Add(label(zemTranslate("Buffer columns:")));
    top->Add(m_columnsList);

    m_timeIndex = new wxCheckBox(this, ID_TIME_INDEX, zemTranslate("Enable Time/Date && Index Columns"),
                                 wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);

    m_grid = new wxGrid(this, ID_GRID);
    m_grid->CreateGrid(0, 0);
    m_grid->EnableGridLines(false);
    m_grid->EnableEditing(true);
    m_grid->SetRowLabelSize(40);
    // The renderer marks the cursor cell with a stronger tint, so the grid's own frame around it
    // is switched off.
    m_grid->SetCellHighlightPenWidth(0);
    m_grid->SetCellHighlightROPenWidth(0);
    // DoLayout sets the column widths, so the user gets no handle to drag them.
    m_grid->DisableDragColMove();
    m_grid->DisableDragColSize();
    m_grid->DisableDragGridSize();
    m_grid->DisableDragRowSize();
    m_grid->SetMinSize(wxSize(10, 100));
    m_grid->AppendCols(4);
    m_grid->SetColLabelValue(COL_NAME, zemTranslate("Column Name"));
    m_grid->SetColLabelValue(COL_UNITS, zemTranslate("Units Label"));
    m_grid->SetColLabelValue(COL_SIZE, zemTranslate("Column Size"));
    m_grid->SetColLabelValue(COL_TYPE, zemTranslate("Data Type"));
    // The type is chosen from the menu, never typed.
    int hAlign = wxALIGN_CENTRE, vAlign = wxALIGN_CENTRE;
    m_grid->GetDefaultCellAlignment(&hAlign, &vAlign);
    auto* typeAttr = new wxGridCellAttr(m_grid->GetDefaultCellTextColour(), m_grid->GetDefaultCellBackgroundColour(),
                                        m_grid->GetDefaultCellFont(), hAlign, vAlign);
    typeAttr->SetReadOnly(true);
    // The attribute and the grid each take over the renderer they are given, so they get one
    // object apiece. Sharing one pointer without an extra reference would release it twice.
    typeAttr->SetRenderer(new zemRWCOLListCellRenderer(this));
    m_grid->SetColAttr(COL_TYPE, typeAttr);
    m_grid->SetDefaultRenderer(new zemRWCOLListCellRenderer(this));
    m_grid->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_ADD, zemTranslate("Add")));
    buttons->Add(new wxButton(this, ID_DELETE, zemTranslate("Delete")));
    buttons->AddStretchSpacer();
    buttons->Add(new wxBitmapButton(this, ID_DOWN, zemResourceBitmap("down_triangle.gif", wxSize(16, 16))));
    buttons->Add(new wxBitmapButton(this, ID_UP, zemResourceBitmap("up_triangle.gif", wxSize(16, 16))));

    auto* outer = new wxFlexGridSizer(6, 1, 5, 5);
    outer->AddGrowableCol(0);
    // Row 4, counted from 0, is the grid: top controls, gap, check box and gap come before it. A
    // new row above the grid must move this index too.
    outer->AddGrowableRow(4);
    outer->Add(top);
    outer->Add(5, 5);
    outer->Add(m_timeIndex);
    outer->Add(20, 20);
    outer->Add(m_grid, 1, wxEXPAND);
    outer->Add(buttons, 0, wxEXPAND);
    SetSizer(outer);

    Bind(wxEVT_COMBOBOX, &zemBuffersPage::OnBufferNumber, this, ID_NUMBER);
    Bind(wxEVT_COMBOBOX, &zemBuffersPage::OnBufferType, this, ID_TYPE);
    // Both a text change and a pick from the list end in the same recount, so running it twice for
    // one action does no harm.
    Bind(wxEVT_TEXT, &zemBuffersPage::OnRowsText, this, ID_ROWS);
    Bind(wxEVT_COMBOBOX, &zemBuffersPage::OnRowsText, this, ID_ROWS);
    Bind(wxEVT_CHECKBOX, &zemBuffersPage::OnEnableBuffer, this, ID_ENABLE);
    Bind(wxEVT_COMBOBOX, &zemBuffersPage::OnColumnsCount, this, ID_COLUMNS);
    Bind(wxEVT_CHECKBOX, &zemBuffersPage::OnTimeIndexColumns, this, ID_TIME_INDEX);
    Bind(wxEVT_BUTTON, &zemBuffersPage::OnAddColumn, this, ID_ADD);
    Bind(wxEVT_BUTTON, &zemBuffersPage::OnDeleteColumns, this, ID_DELETE);
    Bind(wxEVT_BUTTON, &zemBuffersPage::OnMoveUp, this, ID_UP);
    Bind(wxEVT_BUTTON, &zemBuffersPage::OnMoveDown, this, ID_DOWN);
    // The range covers the type codes 0 to 8, one menu id for each; a further type in the menu
    // needs a wider range here.
    Bind(wxEVT_MENU, &zemBuffersPage::OnTypeMenu, this, ID_TYPE_MENU_FIRST, ID_TYPE_MENU_FIRST + 8);
    m_grid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &zemBuffersPage::OnCellClick, this);
    m_grid->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &zemBuffersPage::OnCellDoubleClick, this);
    m_grid->Bind(wxEVT_GRID_SELECT_CELL, &zemBuffersPage::OnSelectCell, this);
    m_grid->Bind(wxEVT_GRID_CELL_CHANGED, &zemBuffersPage::OnCellChanged, this);
    // Skip lets the normal size handling go on. The layout is queued to run after this event, when
    // the grid can be measured at its new size.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        CallAfter([this] { DoLayout(); });
    });

    // Matches the list's starting selection, index 0.
    m_number = 0;
    if (GetParent())
        SetSize(GetParent()->GetClientSize());
    DoLayout();
    UpdateTotals();
}

// Sizes the grid columns to the space left over. Layout has to come first because the widths are
// worked out from the grid's client size, and the grid is tested because a call may come before
// the controls exist.
void zemBuffersPage::DoLayout()
{
    if (!m_grid)
        return;
    Layout();
    // One third, one third, one sixth, one sixth of what the labels leave.
    const int width = std::max(0, m_grid->GetClientSize().x - m_grid->GetRowLabelSize() -
                                      wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_grid));
    // With a client width of 700, labels of 40 and a scroll bar of 20, 640 remain and the widths
    // are 213, 213, 106 and 106. The whole-number division leaves the last 2 pixels unused.
    const int widths[] = {width / 3, width / 3, width / 6, width / 6};
    // At least 10 pixels, so that a very narrow page does not pass zero widths to the grid.
    for (int col = 0; col < 4; ++col)
        m_grid->SetColSize(col, std::max(10, widths[col]));
}

// Selects the count in a list built by Counts. The loop first drops the extra entry of an earlier
// call, so at most one is present.
void zemBuffersPage::ShowCount(wxComboBox* list, uint32_t value)
{
    // A count no entry offers (from a file or a unit) gets an entry of its
    // own, so that a Store writes it back as it came.
    while (list->GetCount() > unsigned(kListMax))
        list->Delete(kListMax);
    if (value >= 1 && value <= unsigned(kListMax))
    {
        // 5 selects index 4.
        list->SetSelection(int(value) - 1);
        return;
    }
    // 0 or 300, for instance, is appended after the 255 fixed entries and so lands at index 255,
    // which the next line selects.
    list->Append(wxString::Format("%u", value));
    list->SetSelection(kListMax);
}

namespace
{
// What the page shows of a block, as the user would type it.
zemBufferForm FormOf(const zemBuffersBlock& block, int number)
{
    // The number is zero-based, so an unnamed block with number 0 is shown as "buffer\1".
    zemBufferForm form;
    const wxString name = block.GetBufferName();
    // The word, a backslash and the number as the list shows it.
    form.name = name.empty() ? wxString::Format("buffer\\%u", unsigned(number + 1)) : name;
    form.ram = block.IsRamBased();
    form.rowsText = wxString::Format("%u", block.GetRows());
    form.readText = wxString::Format("%hu", block.GetReadAccess());
    form.writeText = wxString::Format("%hu", block.GetWriteAccess());
    form.timeIndex = block.IsAutoTimeIndexCols();
    form.columns = block.GetColumnList();
    // A block may hold more column entries than it counts: ten entries with a count of five give
    // five here. A list shorter than the count is left as it is, not padded.
    form.columns.resize(std::min<size_t>(form.columns.size(), block.GetColumns()));
    return form;
}
} // namespace

// Supplies the form for a number without a block. A draft wins, along with its note on whether the
// Time and Index texts are fixed; otherwise a new block is made just to read its defaults.
zemBufferForm zemBuffersPage::UnstoredForm(zemSetupData& setup, bool& fixedTexts) const
{
    fixedTexts = false;
    const auto draft = m_drafts.find(m_number);
    if (draft != m_drafts.end())
    {
        fixedTexts = draft->second.fixedTexts;
        return draft->second.form;
    }
    // This block is not added to the setup, so the unique_ptr deletes it on return.
    std::unique_ptr<zemSetupBlock> fresh(setup.CreateBlock(TAG_RWBF));
    auto* shown = dynamic_cast<zemBuffersBlock*>(fresh.get());
    return shown ? FormOf(*shown, m_number) : zemBufferForm();
}

// Loads the shown number into the page, replacing whatever the controls and the column list held.
// Anything worth keeping from the previous number must be stored or drafted before the call.
void zemBuffersPage::Extract()
{
    zemSetupData* setup = Setup();
    if (!m_grid || !setup)
        return;
    zemBuffersBlock* block = FindBlock(m_number);
    // A number without a block shows its draft or what a new block holds, without one.
    bool fixedTexts = false;
    // A stored block outranks a draft, and an old draft left here would come back once the block
    // was removed.
    if (block)
        m_drafts.erase(m_number);
    const zemBufferForm form = block ? FormOf(*block, m_number) : UnstoredForm(*setup, fixedTexts);
    // Remembered for FollowColumns, which needs to know whether the columns came from a block and
    // under which name, even after the user has typed another one.
    m_fromBlock = block != nullptr;
    m_storedName = block ? block->GetBufferName() : wxString();
    m_syncing = true;
    m_enable->SetValue(block != nullptr);
    // ChangeValue sends no text event, unlike SetValue.
    m_name->ChangeValue(form.name);
    m_read->ChangeValue(form.readText);
    m_write->ChangeValue(form.writeText);
    uint32_t rows = 0;
    zemParseUnsigned32(form.rowsText, rows);
    ShowCount(m_rowsList, rows);
    ShowCount(m_columnsList, block ? block->GetColumns() : uint32_t(form.columns.size()));
    m_typeList->SetSelection(form.ram ? 1 : 0);
    m_timeIndex->SetValue(form.timeIndex);
    // Load also clears the selection and takes the present order as the starting point for
    // tracking moves.
    m_columns.Load(form.columns, form.timeIndex, fixedTexts);
    m_syncing = false;
    SyncGrid();
    RedrawGrid();
    // A stored definition that fails a check says so now; a read-only or
    // printed page stores nothing and so says nothing.
    if (!IsReadOnly())
        Store();
}

// Keeps the page's contents for a number that is unticked and has no block. It has to run after
// StoreShown, which removes the block of an unticked buffer; while that block exists nothing is
// kept.
void zemBuffersPage::KeepDraft()
{
    if (m_grid && !IsReadOnly() && !m_enable->GetValue() && !FindBlock(m_number))
        m_drafts[m_number] = {ReadForm(), m_columns.HasFixedTexts()};
}

// The shown buffer is drafted first, as its latest edits exist only in the controls.
wxString zemBuffersPage::SaveView()
{
    KeepDraft();
    return zemBufferDraftsView(m_drafts);
}

// Drafts from the view replace those with the same number and leave the others alone.
void zemBuffersPage::RestoreView(const wxString& view)
{
    for (auto& [number, draft] : zemBufferDraftsOfView(view))
        m_drafts[number] = std::move(draft);
    // Reloads the page only if the shown number has a draft and no block, because a stored buffer
    // is shown from its block.
    if (m_drafts.count(m_number) && !FindBlock(m_number))
        Extract();
}

// Rows and access levels stay as typed text, to be judged by zemCheckBufferForm. The columns come
// from the list, not from the grid's cells.
zemBufferForm zemBuffersPage::ReadForm() const
{
    zemBufferForm form;
    form.name = m_name->GetValue();
    form.ram = m_typeList->GetSelection() == 1;
    form.rowsText = m_rowsList->GetValue();
    form.readText = m_read->GetValue();
    form.writeText = m_write->GetValue();
    form.timeIndex = m_timeIndex->GetValue();
    form.columns = m_columns.GetColumns();
    return form;
}

// Adds up the stored blocks of one kind and the shown buffer as it stands on the page. Leaving the
// shown number's own block out of the first part keeps the buffer from counting twice: edited from
// 100 rows to 200, it counts with 200 alone.
uint64_t zemBuffersPage::GetTotalMemory(bool ram) const
{
    // The cast is needed because Setup and FindBlock are not const; nothing is changed through it.
    zemBuffersPage* self = const_cast<zemBuffersPage*>(this);
    zemSetupData* setup = self->Setup();
    // Looked up, not remembered: the shown number's block is counted by the page.
    uint64_t total = setup ? zemStoredBuffersBytes(*setup, ram, self->FindBlock(m_number)) : 0;
    // A ticked RAM buffer has selection 1, so with ram false the test becomes true == false and
    // the buffer adds nothing to the SD card total.
    if (m_enable)
        total += zemShownBufferBytes(m_enable->GetValue() && (m_typeList->GetSelection() == 1) == ram,
                                     m_rowsList->GetValue(), m_columns.GetColumns());
    return total;
}

// Both totals are redone on each call, since a change of buffer type moves bytes from one to the
// other.
void zemBuffersPage::UpdateTotals()
{
    if (!m_sdTotal)
        return;
    m_sdTotal->SetLabel(MegaBytes(GetTotalMemory(false)));
    m_ramTotal->SetLabel(MegaBytes(GetTotalMemory(true)));
}

// The two access level refusals are given the rejected text, and their flag is false for read and
// true for write.
void zemBuffersPage::ShowCheckMessage(zemBufferCheck check)
{
    switch (check)
    {
    case zemBufferCheck::ReadAccess:
        zemShowAccessLevelRefusal(m_read->GetValue(), false);
        break;
    case zemBufferCheck::WriteAccess:
        zemShowAccessLevelRefusal(m_write->GetValue(), true);
        break;
    case zemBufferCheck::SdTotal:
        zemMessageBox("Maximum total memory for SD RW Buffers Exceeded.");
        break;
    case zemBufferCheck::RamTotal:
        zemMessageBox("Maximum total memory for RAM RW Buffers Exceeded.");
        break;
    case zemBufferCheck::RawWidth:
        zemMessageBox("Raw data types must have an even column width\n", "Invalid width", wxOK | wxCENTRE);
        break;
    case zemBufferCheck::Ok:
        break;
    }
}

// Brings the setup in line with the page. True means there is nothing left to settle, which
// includes a read-only page and an unticked buffer; false means a check failed or the setup was
// full, and the user has been told.
bool zemBuffersPage::StoreShown()
{
    zemSetupData* setup = Setup();
    if (!m_grid || !setup || IsReadOnly())
        return true;
    zemBuffersBlock* current = FindBlock(m_number);
    if (!m_enable->GetValue())
    {
        if (current)
        {
            // Taken out of the setup before it is deleted, so that the setup does not go on
            // listing a dead block.
            setup->RemoveBlock(current);
            delete current;
        }
        return true;
    }
    const zemBufferForm form = ReadForm();
    // The box is ticked at this point, so both totals already include the form being checked.
    const zemBufferCheck check = zemCheckBufferForm(form, GetTotalMemory(false), GetTotalMemory(true));
    if (check != zemBufferCheck::Ok)
    {
        // Nothing has been written yet, so a refusal leaves an existing block's contents as they
        // were.
        ShowCheckMessage(check);
        return false;
    }
    const bool existed = current != nullptr;
    if (!current)
    {
        auto* block = dynamic_cast<zemBuffersBlock*>(setup->CreateBlock(TAG_RWBF));
        if (!block || !setup->AddBlock(block))
        {
            // A block the setup did not accept still belongs to this method. If the cast gave
            // null, delete does nothing.
            delete block;
            // Unticked again because no block exists. The contents stay on the page, and the next
            // SwitchTo passes and keeps them as a draft.
            m_enable->SetValue(false);
            UpdateTotals();
            zemMessageBox(zemTranslate("The setup has no room for another R/W buffer. Remove other setup items "
                                       "first."),
                          zemTranslate("Setup full"), wxOK | wxCENTRE | wxICON_WARNING);
            return false;
        }
        // Without its number the new block could not be found again by FindBlock.
        block->SetBufferNumber(uint16_t(m_number));
        current = block;
    }
    zemWriteBufferForm(form, *current);
    // The new block now holds what the draft held.
    if (!existed)
        m_drafts.erase(m_number);
    // Comes after the write, because FollowColumns reads the block's new name to remember it for
    // the next store.
    FollowColumns(*setup, *current, form);
    return true;
}

// Reports to the rest of the setup where the buffer's columns went since they were loaded or last
// stored, then makes the present state the new starting point.
void zemBuffersPage::FollowColumns(zemSetupData& setup, const zemBuffersBlock& stored, const zemBufferForm& form)
{
    // Loaded from a block earlier (a buffer switched off and on again keeps
    // its places); a buffer new to the setup has no holders.
    if (m_fromBlock)
    {
        zemListChange change;
        change.list = zemListChange::List::BufferColumns;
        // The name from before this store; the block itself may already carry a new one.
        change.name = m_storedName;
        change.number = uint16_t(m_number);
        change.move = m_columns.GetMove();
        change.columns = form.columns;
        // Looks for other buffers that share the old name and whether one stands ahead of this
        // one. With blocks 3, 0 and 2 all named alike and 0 being stored, 3 is met while before is
        // still true and clears firstOfName; 2 comes later and is just added to the list.
        bool before = true;
        for (zemSetupBlock* block : setup.FindBlocks({TAG_RWBF}))
        {
            // The stored block is recognised by its pointer, since its name may have changed in
            // the write just done.
            auto* buffer = dynamic_cast<zemBuffersBlock*>(block);
            if (buffer == &stored)
                before = false;
            else if (buffer && buffer->GetBufferName() == m_storedName)
            {
                change.otherNumbersOfName.push_back(buffer->GetBufferNumber());
                change.firstOfName = change.firstOfName && !before;
            }
        }
        zemFollowListChanges(setup, {change});
    }
    // Without this the next store would report the same moves a second time.
    m_columns.KeepAsStored();
    // A buffer that was new to the setup counts as loaded from a block from its first store on.
    m_fromBlock = true;
    m_storedName = stored.GetBufferName();
}

bool zemBuffersPage::Validate()
{
    return StoreShown();
}

// The result is dropped, but a refusal has already shown its message.
void zemBuffersPage::Store()
{
    StoreShown();
}

// The number list is left out on purpose of use: it stays enabled, so a read-only page can still
// show the other buffers. Controls and buttons are tested for null because the call may come
// before they are created.
void zemBuffersPage::SetReadOnly(bool readOnly)
{
    zemBasePage::SetReadOnly(readOnly);
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_name, m_typeList, m_enable, m_read, m_write, m_rowsList,
                                                              m_columnsList, m_timeIndex})
        if (control)
            control->Enable(!readOnly);
    for (int id : {ID_ADD, ID_DELETE, ID_UP, ID_DOWN})
        if (wxWindow* button = FindWindow(id))
            button->Enable(!readOnly);
    // The grid itself stays enabled for scrolling and selecting; just the editing stops.
    if (m_grid)
        m_grid->EnableEditing(!readOnly);
}

// Leaves the shown buffer for another one. Storing and drafting use the old m_number and the old
// control contents, so both must come before the number changes and Extract overwrites the page.
bool zemBuffersPage::SwitchTo(int number)
{
    // Also turns away -1, which the list gives when nothing is selected.
    if (number < 0 || number >= zemBUFFER_COUNT)
        return false;
    if (!Validate())
    {
        // The user's pick has already changed the list, so it is put back to the buffer still
        // shown.
        m_numberList->SetSelection(m_number);
        return false;
    }
    KeepDraft();
    m_number = number;
    m_numberList->SetSelection(number);
    Extract();
    UpdateTotals();
    return true;
}

void zemBuffersPage::OnBufferNumber(wxCommandEvent& event)
{
    SwitchTo(m_numberList->GetSelection());
    event.Skip();
}

void zemBuffersPage::OnBufferType(wxCommandEvent&)
{
    // Found again: an upload may have read the setup into new blocks.
    zemBuffersBlock* block = FindBlock(m_number);
    // An existing block takes the new kind at once; the other fields wait for the next store.
    if (block && !IsReadOnly())
        block->SetRamBased(m_typeList->GetSelection() == 1);
    UpdateTotals();
}

void zemBuffersPage::OnRowsText(wxCommandEvent&)
{
    UpdateTotals();
}

// Ticking stores the form and unticking removes the block, both through StoreShown. The totals
// follow afterwards because a full setup may untick the box again.
void zemBuffersPage::OnEnableBuffer(wxCommandEvent&)
{
    if (!m_syncing)
        Validate();
    UpdateTotals();
}

// ---------------------------------------------------------------------------

void zemBuffersPage::SyncGrid()
{
    // Makes the grid match the column list. The flag keeps OnSelectCell and OnCellChanged from
    // treating events raised by the refill as the user's own.
    if (!m_grid)
        return;
    m_syncing = true;
    m_grid->BeginBatch();
    const int rows = int(m_columns.GetCount());
    // With 8 grid rows and 5 columns this deletes 3 rows starting at index 5.
    if (m_grid->GetNumberRows() > rows)
        m_grid->DeleteRows(rows, m_grid->GetNumberRows() - rows);
    else if (m_grid->GetNumberRows() < rows)
        m_grid->AppendRows(rows - m_grid->GetNumberRows());
    // The renderer draws from the list, so the cell texts matter mainly as what an editor opens
    // with. The read-only flags belong to grid positions, not columns, and must be set anew
    // whenever columns move, change type or come and go.
    for (int row = 0; row < rows; ++row)
    {
        const zemRWColumn& column = m_columns.Get(row);
        m_grid->SetCellValue(row, COL_NAME, column.name);
        m_grid->SetCellValue(row, COL_UNITS, column.units);
        m_grid->SetCellValue(row, COL_SIZE, wxString::Format("%d", int(column.size)));
        m_grid->SetCellValue(row, COL_TYPE, zemBufferTypeName(column.type));
        const bool text = m_columns.IsTextEditable(row);
        m_grid->SetReadOnly(row, COL_NAME, !text);
        m_grid->SetReadOnly(row, COL_UNITS, !text);
        m_grid->SetReadOnly(row, COL_SIZE, !m_columns.IsSizeEditable(row));
    }
    m_grid->EndBatch();
    m_syncing = false;
}

void zemBuffersPage::RedrawGrid()
{
    // The renderer draws straight to the grid; one refresh shows every row.
    if (m_grid)
        m_grid->ForceRefresh();
}

// Follows edits that may change how many columns there are. Moves and type changes keep the count
// and so refresh less.
void zemBuffersPage::ColumnsChanged()
{
    SyncGrid();
    ShowCount(m_columnsList, uint32_t(m_columns.GetCount()));
    RedrawGrid();
    UpdateTotals();
}

// The selection lives in the column list, not in the grid. The whole grid is redrawn because Ctrl
// or Shift can affect more than the clicked row.
void zemBuffersPage::SelectRow(int row, bool redraw, bool ctrl, bool shift)
{
    if (m_columns.GetCount() == 0)
        return;
    m_columns.SelectRow(row, ctrl, shift);
    if (redraw)
        RedrawGrid();
}

// Offers the types for a row's cell. Protected rows, rows outside the list and a read-only page
// get no menu.
void zemBuffersPage::ShowTypeMenu(int row, int column)
{
    if (row < 0 || size_t(row) >= m_columns.GetCount() || m_columns.IsProtected(row) || IsReadOnly())
        return;
    wxMenu menu;
    // The id carries the type code as an offset, which OnTypeMenu subtracts again.
    for (uint32_t type = 0; type <= zemBUFFER_TYPE_INT32; ++type)
        menu.AppendCheckItem(ID_TYPE_MENU_FIRST + int(type), zemBufferTypeName(type));
    const uint32_t current = m_columns.Get(row).type;
    // A column of type TIME, code 10, has no entry here, so nothing is ticked for it.
    if (current <= zemBUFFER_TYPE_INT32)
        menu.Check(ID_TYPE_MENU_FIRST + int(current), true);
    // The cell's place is turned from grid coordinates into scrolled ones, then to the screen and
    // back to this page. A cell at y 500 in a grid scrolled down by 200 gives 300 in the grid
    // window.
    wxRect cell = m_grid->CellToRect(row, column);
    int x = 0, y = 0;
    m_grid->CalcScrolledPosition(cell.x, cell.y, &x, &y);
    const wxPoint at = ScreenToClient(m_grid->GetGridWindow()->ClientToScreen(wxPoint(x, y)));
    // When set, m_presentMenu gets the menu in place of the popup. The menu is a local object and
    // is gone once this method returns.
    if (m_presentMenu)
        m_presentMenu(menu, at);
    else
        PopupMenu(&menu, at);
}

void zemBuffersPage::OnTypeMenu(wxCommandEvent& event)
{
    // ID_TYPE_MENU_FIRST + 5 gives UINT32. The type goes to the selected rows, not just the
    // clicked one, and may change their sizes, hence the new totals.
    m_columns.SetType(uint32_t(event.GetId() - ID_TYPE_MENU_FIRST));
    SyncGrid();
    RedrawGrid();
    UpdateTotals();
}

void zemBuffersPage::OnColumnsCount(wxCommandEvent&)
{
    // Read from the text, not the index, because the extra entry at index 255 can stand for a
    // different number.
    uint32_t count = 0;
    if (!zemParseUnsigned32(m_columnsList->GetValue(), count))
        return;
    m_columns.SetCount(count);
    // Refills the count box from the list, which may have kept more than was asked: 1 becomes 2
    // while Time/Date & Index is on.
    ColumnsChanged();
}

// The click has already flipped the box, so both refusals set it back to agree with the unchanged
// list.
void zemBuffersPage::OnTimeIndexColumns(wxCommandEvent&)
{
    using Result = zemBufferColumnList::TimeIndexResult;
    const Result result = m_columns.SetTimeIndex(m_timeIndex->GetValue());
    if (result == Result::NoRoom)
    {
        m_timeIndex->SetValue(false);
        zemMessageBox("Not enough free columns to add Time & Index columns.");
        return;
    }
    if (result == Result::NoneLeft)
    {
        m_timeIndex->SetValue(true);
        zemMessageBox(zemTranslate("Cannot Delete all columns, RW Buffer must contain at least 1 Column."));
        return;
    }
    ColumnsChanged();
    if (m_timeIndex->GetValue() && m_grid->GetNumberRows() > 0)
    {
        // Moving the cursor raises a select event; the flag stops OnSelectCell from changing the
        // selection in answer to it.
        m_inClick = true;
        m_grid->MakeCellVisible(0, 0);
        m_grid->SetGridCursor(0, 0);
        m_inClick = false;
    }
}

void zemBuffersPage::OnAddColumn(wxCommandEvent&)
{
    // Add has already selected the new row, so only the cursor is moved there, with m_inClick set
    // to leave that selection alone.
    const int row = m_columns.Add();
    if (row < 0)
        return;
    ColumnsChanged();
    m_inClick = true;
    m_grid->MakeCellVisible(row, 0);
    m_grid->SetGridCursor(row, 0);
    m_inClick = false;
}

void zemBuffersPage::OnDeleteColumns(wxCommandEvent&)
{
    using Result = zemBufferColumnList::DeleteResult;
    const Result result = m_columns.Delete();
    if (result == Result::OnlyOne)
    {
        zemMessageBox(zemTranslate("Cannot Delete, RW Buffer must contain at least 1 Column."));
        return;
    }
    // Redrawn before the LastKept message, so the user sees the remaining column behind it.
    ColumnsChanged();
    if (result == Result::LastKept)
        zemMessageBox(zemTranslate("Cannot Delete all columns, RW Buffer must contain at least 1 Column."));
}

void zemBuffersPage::OnMoveUp(wxCommandEvent&)
{
    // A move changes neither the count nor the sizes, so the count box and the totals can stay.
    m_columns.MoveUp();
    SyncGrid();
    RedrawGrid();
}

void zemBuffersPage::OnMoveDown(wxCommandEvent&)
{
    m_columns.MoveDown();
    SyncGrid();
    RedrawGrid();
}

// Handles selection on a click itself. The event is not skipped on the normal path, which keeps
// the grid from adding its own click handling.
void zemBuffersPage::OnCellClick(wxGridEvent& event)
{
    const int row = event.GetRow(), col = event.GetCol();
    if (row < 0 || col < 0)
        return;
    // A second click on the type cell of a selected row opens the menu.
    if (col == COL_TYPE && m_columns.IsSelected(row) && m_grid->GetGridCursorRow() == row &&
        m_grid->GetGridCursorCol() == col)
    {
        // SelectRow is not called here, so several selected rows stay selected and the chosen type
        // reaches all that may be retyped.
        ShowTypeMenu(row, col);
        event.Skip();
        return;
    }
    // SetGridCursor raises a select event of its own; without the flag the same click would be
    // applied to the selection twice.
    m_inClick = true;
    m_grid->SetGridCursor(row, col);
    SelectRow(row, true, event.ControlDown(), event.ShiftDown());
    m_inClick = false;
}

void zemBuffersPage::OnSelectCell(wxGridEvent& event)
{
    // Reached with both flags down when the cursor moves by keyboard, so the selection follows it.
    if (!m_inClick && !m_syncing && event.GetRow() >= 0)
        SelectRow(event.GetRow(), true, event.ControlDown(), event.ShiftDown());
    event.Skip();
}

void zemBuffersPage::OnCellDoubleClick(wxGridEvent& event)
{
    if (event.GetRow() < 0)
        return;
    if (event.GetCol() == COL_TYPE)
    {
        ShowTypeMenu(event.GetRow(), event.GetCol());
        return;
    }
    // Passed on so that the grid can act on double clicks in the other columns.
    event.Skip();
}

// Carries an edited cell into the column list, which is what gets drawn and stored.
void zemBuffersPage::OnCellChanged(wxGridEvent& event)
{
    if (m_syncing)
        return;
    const int row = event.GetRow(), col = event.GetCol();
    if (row < 0 || size_t(row) >= m_columns.GetCount())
        return;
    const wxString text = m_grid->GetCellValue(row, col);
    if (col == COL_NAME)
        m_columns.SetName(row, text);
    else if (col == COL_UNITS)
        m_columns.SetUnits(row, text);
    else if (col == COL_SIZE)
        m_columns.SetSizeText(row, text); // a refused text goes back to the size below
    // The size is written back from the list because it can differ from what was typed: 7 is
    // raised to 8, and a refused text returns to the old size.
    m_syncing = true;
    m_grid->SetCellValue(row, COL_SIZE, wxString::Format("%d", int(m_columns.Get(row).size)));
    m_syncing = false;
    m_grid->RefreshBlock(row, col, row, col);
    UpdateTotals();
}

// ---------------------------------------------------------------------------

void zemBuffersPage::Print(zemReport* report, wxProgressDialog*)
{
    // Prints the blocks stored in the setup, not the page's unsaved edits. The two totals are the
    // exception, as GetTotalMemory counts the shown buffer from the controls.
    zemSetupData* setup = Setup();
    if (!report || !setup)
        return;
    const wxColour white = *wxWHITE;
    auto cell = [&](const wxString& text, int span = 1) {
        report->BeginCell(white, span);
        report->AddText(text);
        report->EndCell();
    };
    const std::vector<zemSetupBlock*> blocks = setup->FindBlocks({TAG_RWBF});
    report->BeginTable(white, 0);
    report->BeginRow(white);
    cell(zemTranslate("Number of active R/W Buffers:"));
    // An unticked buffer has no block, so the number of blocks is the number of active buffers.
    cell(wxString::Format("%d", int(blocks.size())));
    cell(" ");
    report->EndRow();
    report->BeginRow(white);
    // The rows of this table add up to three cells, so a text standing alone spans 3.
    cell(zemTranslate("Total used by R/W Buffers:"), 3);
    report->EndRow();
    report->BeginRow(white);
    cell(" ");
    cell(zemTranslate("SD Card:"));
    cell(MegaBytes(GetTotalMemory(false)));
    report->EndRow();
    report->BeginRow(white);
    cell(" ");
    cell(zemTranslate("RAM:"));
    cell(MegaBytes(GetTotalMemory(true)));
    report->EndRow();
    report->BeginRow(white);
    cell(" ", 3);
    report->EndRow();
    report->EndTable();
    report->AddLineBreak();
    report->AddLineBreak();

    for (zemSetupBlock* block : blocks)
    {
        auto* buffer = dynamic_cast<zemBuffersBlock*>(block);
        if (!buffer)
            continue;
        report->BeginTable(white, 3);
        report->BeginRow(white);
        // The stored number: 0 for the buffer the list shows as "1".
        cell(wxString::Format(zemTranslate("Buffer [%d] Name:"), int(buffer->GetBufferNumber())));
        cell(buffer->GetBufferName());
        cell(" ");
        report->EndRow();
        report->BeginRow(white);
        cell(zemTranslate("Storage type:"));
        cell(buffer->IsRamBased() ? zemTranslate("RAM") : zemTranslate("SD Card"));
        cell(" ");
        report->EndRow();
        report->BeginRow(white);
        cell(wxString::Format(zemTranslate("%d Rows"), int(buffer->GetRows())));
        cell(wxString::Format(zemTranslate("%d Columns"), int(buffer->GetColumns())));
        cell(buffer->IsAutoTimeIndexCols() ? zemTranslate("Time/Date & Index Columns Enabled") : wxString(" "));
        report->EndRow();
        report->EndTable();
        report->AddLineBreak();

        report->BeginTable(white, 0);
        report->BeginRow(white);
        // Six cells wide: name 2, units 2, type 1 and size 1. The rows below must keep to the same
        // sum.
        cell(zemTranslate("Column Details:"), 6);
        report->EndRow();
        report->BeginRow(white);
        cell(zemTranslate("Name:"), 2);
        cell(zemTranslate("Units:"), 2);
        cell(zemTranslate("Data Type:"));
        cell(zemTranslate("Data Size:"));
        report->EndRow();
        // Goes by the block's count, so entries stored beyond it are not printed.
        for (uint32_t i = 0; i < buffer->GetColumns(); ++i)
        {
            report->BeginRow(white);
            cell(buffer->GetColumnName(i), 2);
            cell(buffer->GetColumnUnits(i), 2);
            cell(zemBufferTypeName(buffer->GetColumnType(i)));
            cell(wxString::Format("%d bytes", int(buffer->GetColumnSize(i))));
            report->EndRow();
        }
        report->EndTable();
        report->AddLineBreak();
        report->AddLineBreak();
    }
}

// ---------------------------------------------------------------------------

zemRWCOLListCellRenderer::Colours zemRWCOLListCellRenderer::CellColours(int row, bool selected, bool cursor,
                                                                        const wxColour& highlight)
{
    // Even rows get the lighter grey 245 and odd rows 230, which makes the stripes. The cursor
    // matters only within a selected row, where it raises the share of highlight from 0.25 to 0.4.
    Colours colours{row % 2 ? wxColour(230, 230, 230) : wxColour(245, 245, 245), *wxBLACK, wxColour(150, 150, 150)};
    if (selected)
    {
        const double t = cursor ? 0.4 : 0.25;
        colours.background = zemLogListCellRenderer::BlendColour(colours.background, highlight, t);
        colours.text = zemLogListCellRenderer::BlendColour(colours.text, highlight, t);
        colours.line = zemLogListCellRenderer::BlendColour(colours.line, highlight, t);
    }
    return colours;
}

// Draws a cell from the page's column list and ignores the grid's own text, so the list must be up
// to date before a refresh.
void zemRWCOLListCellRenderer::Draw(wxGrid& grid, wxGridCellAttr&, wxDC& dc, const wxRect& rect, int row, int col, bool)
{
    const zemBufferColumnList& list = m_page->GetColumnList();
    // The list changes before SyncGrid adjusts the rows, so the grid can briefly have more rows
    // than the list.
    if (row < 0 || col < 0 || size_t(row) >= list.GetCount())
        return;
    const bool cursor = grid.GetGridCursorRow() == row && grid.GetGridCursorCol() == col;
    const Colours colours =
        CellColours(row, list.IsSelected(row), cursor, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    // Keeps a long name from running into the next cell.
    wxDCClipper clip(dc, rect);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(colours.background);
    dc.DrawRectangle(rect);

    const zemRWColumn& column = list.Get(row);
    wxString text;
    switch (col)
    {
    case zemBuffersPage::COL_NAME:
        text = column.name;
        break;
    case zemBuffersPage::COL_UNITS:
        text = column.units;
        break;
    case zemBuffersPage::COL_SIZE:
        text = wxString::Format("%d", int(column.size));
        break;
    default:
        text = zemBufferTypeName(column.type);
        break;
    }
    // Names are the user's own text: drawn as they are, not as mark-up.
    dc.SetFont(grid.GetDefaultCellFont());
    dc.SetTextForeground(colours.text);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // A cell of 100 x 25 at the origin gives an inner box of 98 x 22 at (2, 2). The lower bound of
    // 0 avoids negative sizes in tiny cells.
    const wxRect inner(rect.x + 2, rect.y + 2, std::max(0, rect.width - 2), std::max(0, rect.height - 3));
    const int align =
        (col <= zemBuffersPage::COL_UNITS ? wxALIGN_LEFT : wxALIGN_CENTRE_HORIZONTAL) | wxALIGN_CENTRE_VERTICAL;
    dc.DrawLabel(text, inner.Deflate(4, 0), align);
    if (col == zemBuffersPage::COL_TYPE)
    {
        // Loaded at the first draw that needs it and then kept by this renderer.
        if (!m_arrow.IsOk())
            m_arrow = zemResourceBitmap("down_triangle.gif", wxSize(16, 16));
        // In a type cell of 100 x 25 at the origin the arrow starts at x 82 and y 2 + 11 - 8 = 5,
        // which leaves 2 pixels to the right edge.
        const wxRect arrow(rect.x + rect.width - 18, rect.y + 2 + (rect.height - 3) / 2 - 8, 16, 16);
        // A picture without a mask blacked out the whole cell under GTK.
        if (m_arrow.IsOk() && m_arrow.GetMask())
        {
            wxDCClipper square(dc, arrow);
            dc.DrawBitmap(m_arrow, arrow.x, arrow.y, true);
        }
    }
    // The pen is transparent, so the one-pixel line along the top is a filled rectangle. It stands
    // in for the grid lines, which are switched off, and comes last so the background does not
    // cover it.
    dc.SetBrush(colours.line);
    dc.DrawRectangle(rect.x, rect.y, rect.width, 1);
}
