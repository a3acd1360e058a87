/*
 * Lets the user choose which RW buffer a sheet block shows, which of its columns and in what
 * order, which rows, the index row and column, and the layout. The settings are edited in the
 * dialog's own members, except for the ticked columns, which go straight into the caller's record.
 * Changes that affect the size end in UpdateBlockSize, which rebuilds that column list and passes
 * the new size to the highlight on the sheet. ValidateAndStore copies the members into the record,
 * checks that there are columns and that the block fits, and asks before cells are overwritten;
 * OnOK lets the dialog close only when it returns true.
 */
#include "customcalc/sheet/zemCustomCalcRWBufSetupDlg.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/plugin/zemMainCallback.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "customcalc/sheet/rules/zemCustomCalcBlockDialogRules.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/controls/zemProgressBar.h"
#include "ui/idwidgets/zemIDList.h"
#include "unit/zemFlowComputer.h"

namespace
{
// Gives a blank 16 by 16 bitmap when there is no host, no such picture or no valid one, so the
// arrow buttons can be built in any case.
wxBitmap Picture(const char* name)
{
    zemMainCallback* host = zemGetMainCallback();
    wxBitmap* bitmap = host ? host->GetResourceBitmap(name) : nullptr;
    return bitmap && bitmap->IsOk() ? *bitmap : wxBitmap(16, 16);
}
} // namespace

wxBEGIN_EVENT_TABLE(zemCustomCalcRWBufSetupDlg, wxDialog)
    EVT_BUTTON(wxID_OK, zemCustomCalcRWBufSetupDlg::OnOK)
    EVT_BUTTON(zemCustomCalcRWBufSetupDlg::ID_MOVE_UP, zemCustomCalcRWBufSetupDlg::OnMoveUp)
    EVT_BUTTON(zemCustomCalcRWBufSetupDlg::ID_MOVE_DOWN, zemCustomCalcRWBufSetupDlg::OnMoveDown)
    EVT_CHOICE(zemCustomCalcRWBufSetupDlg::ID_BUFFER, zemCustomCalcRWBufSetupDlg::OnBufferSelected)
    EVT_TREE_STATE_IMAGE_CLICK(zemCustomCalcRWBufSetupDlg::ID_COLUMN_LIST,
                               zemCustomCalcRWBufSetupDlg::OnColumnTickClicked)
    EVT_CHECKBOX(zemCustomCalcRWBufSetupDlg::ID_ALL_ROWS, zemCustomCalcRWBufSetupDlg::OnAllRowsClicked)
    EVT_CHECKBOX(zemCustomCalcRWBufSetupDlg::ID_ROW_INDEX_COLUMN, zemCustomCalcRWBufSetupDlg::OnRowIndexColumnClicked)
    EVT_CHECKBOX(zemCustomCalcRWBufSetupDlg::ID_COLUMN_INDEX_ROW, zemCustomCalcRWBufSetupDlg::OnColumnIndexRowClicked)
    EVT_CHOICE(zemCustomCalcRWBufSetupDlg::ID_LAYOUT, zemCustomCalcRWBufSetupDlg::OnLayoutSelected)
    EVT_BUTTON(zemCustomCalcRWBufSetupDlg::ID_CLEAR_COLUMNS, zemCustomCalcRWBufSetupDlg::OnClearColumns)
wxEND_EVENT_TABLE()

zemCustomCalcRWBufSetupDlg::zemCustomCalcRWBufSetupDlg(wxWindow* parent, const zemCustomCalcSheet& sheet,
                                                       zemCustomCalcHighlight highlight, zemFlowComputer* unit,
                                                       zemCustomCalcRWBufBlock& block, int blockIndex)
    : wxDialog(parent, wxID_ANY, zemTranslate("RW Buffer Block Configuration"), wxDefaultPosition, wxSize(430, 320),
               wxDEFAULT_DIALOG_STYLE),
      m_sheet(sheet), m_highlight(std::move(highlight)), m_unit(unit), m_block(block), m_blockIndex(blockIndex)
{
    CenterDialogOnParent(this);
    // The pointers are borrowed from the setup and must stay valid while the dialog is open.
    if (zemSetupData* setup = m_unit ? m_unit->GetSetupData() : nullptr)
        for (zemSetupBlock* found : setup->FindBlocks({zemMakeTag("RWBF")}))
            if (auto* buffer = dynamic_cast<zemBuffersBlock*>(found))
                m_buffers.push_back(buffer);
    CreateControls();
    // Focus events do not travel up to the parent window, so the dialog's event table would not
    // see them. They are bound on the fields themselves, which exist only after CreateControls.
    m_firstRowField->Bind(wxEVT_KILL_FOCUS, &zemCustomCalcRWBufSetupDlg::OnFirstRowKillFocus, this);
    m_rowsField->Bind(wxEVT_KILL_FOCUS, &zemCustomCalcRWBufSetupDlg::OnRowsKillFocus, this);

    // The block's buffer is shown, one the setup does not hold as an entry of
    // its own under the block's name.
    for (zemBuffersBlock* buffer : m_buffers)
        m_buffer->AppendCode(
            zemCustomCalcRWBlockRules::GetBufferEntry(buffer->GetBufferNumber(), buffer->GetBufferName()),
            buffer->GetBufferNumber());
    if (!m_buffers.empty())
        m_buffer->ShowCode(m_block.bufferNumber,
                           zemCustomCalcRWBlockRules::GetBufferEntry(m_block.bufferNumber, m_block.name));

    // From here on the settings are edited in these copies; the record gets them back in
    // ValidateAndStore.
    m_bufferNumber = m_block.bufferNumber;
    m_allRows = m_block.addAllRows;
    m_rowIndexColumn = m_block.rowIndexColumn;
    m_columnIndexRow = m_block.columnIndexRow;
    m_layout = m_block.layout;
    m_rowCount = m_block.rowCount;
    m_firstRow = m_block.firstRow;
    zemBuffersBlock* shown = FindBuffer(m_bufferNumber);
    m_bufferRows = shown ? shown->GetRows() : 0;
    // Copied because the record's own list does not survive LoadValues: its ApplyAllRows call runs
    // UpdateBlockSize while the tick list is still empty, and that clears m_block.columnList.
    m_workColumns = m_block.columnList;
    // Must run before LoadValues, which disables the row fields again where all rows are chosen.
    // The settings are greyed when the setup has buffers but not the block's.
    EnableSettings(shown != nullptr || m_buffers.empty());
    Layout();
    LoadValues();
}

zemCustomCalcRWBufSetupDlg::~zemCustomCalcRWBufSetupDlg() = default;

// Puts the buffer, its column list and the arrows on the left and the settings on the right, above
// OK and Cancel. The controls are direct children of the dialog, which owns them, and
// EnableSettings walks those children, so a control added here is greyed along with the others.
void zemCustomCalcRWBufSetupDlg::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, "RW Buffer:"), 0, wxBOTTOM, 3);
    m_buffer = new zemCodedDialogChoice(this, ID_BUFFER);
    left->Add(m_buffer, 0, wxEXPAND | wxBOTTOM, 4);
    m_columns = new zemIDList(this, ID_COLUMN_LIST, wxDefaultPosition, wxSize(185, -1),
                              wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_FULL_ROW_HIGHLIGHT, true, true, false);
    left->Add(m_columns, 1, wxEXPAND);
    auto* arrows = new wxBoxSizer(wxHORIZONTAL);
    arrows->Add(new wxBitmapButton(this, ID_MOVE_DOWN, Picture("down_triangle.gif")), 0, wxALL, 2);
    arrows->Add(new wxBitmapButton(this, ID_MOVE_UP, Picture("up_triangle.gif")), 0, wxALL, 2);
    left->Add(arrows, 0, wxALIGN_CENTER_HORIZONTAL);
    columns->Add(left, 0, wxEXPAND | wxALL, 5);

    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* rows = new wxBoxSizer(wxHORIZONTAL);
    rows->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Number of Rows in buffer:")), 0, wxRIGHT, 4);
    m_bufferRowsLabel = new wxStaticText(this, wxID_ANY, "0");
    rows->Add(m_bufferRowsLabel);
    right->Add(rows, 0, wxBOTTOM, 6);
    m_allRowsBox = new zemKeptCheckBox(this, ID_ALL_ROWS, zemTranslate("Add all rows to grid:"));
    right->Add(m_allRowsBox, 0, wxBOTTOM, 4);
    auto* fields = new wxFlexGridSizer(2, 4, 4);
    fields->Add(new wxStaticText(this, wxID_ANY, zemTranslate("First row:")), 0, wxALIGN_CENTER_VERTICAL);
    m_firstRowField = new zemLimitedTextCtrl(this, ID_FIRST_ROW, 0);
    fields->Add(m_firstRowField);
    fields->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Number of rows:")), 0, wxALIGN_CENTER_VERTICAL);
    m_rowsField = new zemLimitedTextCtrl(this, ID_ROWS, 0);
    fields->Add(m_rowsField);
    right->Add(fields, 0, wxBOTTOM, 6);
    m_rowIndexBox = new zemKeptCheckBox(this, ID_ROW_INDEX_COLUMN, zemTranslate("Insert Row Index Column:"));
    right->Add(m_rowIndexBox, 0, wxBOTTOM, 4);
    m_columnIndexBox = new zemKeptCheckBox(this, ID_COLUMN_INDEX_ROW, zemTranslate("Insert Column Index Row:"));
    right->Add(m_columnIndexBox, 0, wxBOTTOM, 6);
    auto* layout = new wxBoxSizer(wxHORIZONTAL);
    layout->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Buffer Layout:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                4);
    m_layoutChoice = new zemCodedDialogChoice(this, ID_LAYOUT);
    m_layoutChoice->AppendCode(zemTranslate("Horizontal"), zemCustomCalcRWBufBlock::LAYOUT_HORIZONTAL);
    m_layoutChoice->AppendCode(zemTranslate("Vertical"), zemCustomCalcRWBufBlock::LAYOUT_VERTICAL);
    layout->Add(m_layoutChoice);
    right->Add(layout, 0, wxBOTTOM, 6);
    right->Add(new wxButton(this, ID_CLEAR_COLUMNS, zemTranslate("Clear Columns Sel.")));
    columns->Add(right, 1, wxEXPAND | wxALL, 5);
    top->Add(columns, 1, wxEXPAND);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 5);
    SetSizer(top);
}

// Of two buffers with the same number the earlier one wins. Null means that the setup holds no
// such buffer, which the callers have to handle as a case of its own.
zemBuffersBlock* zemCustomCalcRWBufSetupDlg::FindBuffer(uint16_t number) const
{
    for (zemBuffersBlock* buffer : m_buffers)
        if (buffer->GetBufferNumber() == number)
            return buffer;
    return nullptr;
}

// Builds a temporary block from the unsaved settings for GetExtent. The buffer number, name and
// anchor are not filled in, so it must not be stored. The columns come from m_block, so that list
// has to be up to date before the call.
zemCustomCalcRWBufBlock zemCustomCalcRWBufSetupDlg::WorkingBlock() const
{
    zemCustomCalcRWBufBlock block;
    block.addAllRows = m_allRows;
    block.rowIndexColumn = m_rowIndexColumn;
    block.columnIndexRow = m_columnIndexRow;
    block.layout = m_layout;
    block.rowCount = m_rowCount;
    block.firstRow = m_firstRow;
    block.columnList = m_block.columnList;
    return block;
}

// Shows the working state in the controls, both on opening and after a change of buffer. Without a
// buffer the controls are left as they are.
void zemCustomCalcRWBufSetupDlg::LoadValues()
{
    zemBuffersBlock* buffer = FindBuffer(m_bufferNumber);
    if (!buffer)
        return;
    m_bufferRows = buffer->GetRows();
    m_bufferRowsLabel->SetLabel(wxString::Format("%u", m_bufferRows));
    // Ticking "all rows" resets the row fields; the saved rows come back after.
    const uint32_t savedFirst = m_firstRow;
    const uint32_t savedRows = m_rowCount;
    m_allRowsBox->ShowStored(m_allRows);
    // For a saved first row of 5 and 10 rows in a buffer of 50, the members become 0 and 50 here
    // and go back to 5 and 10 below. The size drawn here rests on the column list from before this
    // load; the UpdateBlockSize at the end corrects that.
    ApplyAllRows();
    m_rowIndexBox->ShowStored(m_rowIndexColumn);
    m_columnIndexBox->ShowStored(m_columnIndexRow);
    // The saved rows as they are, past the buffer too: the fields' limits hold
    // for what is typed.
    m_firstRow = savedFirst;
    m_rowCount = savedRows;
    m_firstRowField->ShowStored(wxString::Format("%u", m_firstRow));
    m_rowsField->ShowStored(wxString::Format("%u", m_rowCount));
    m_layoutChoice->ShowCode(m_layout);

    // These rows are lines of the column list, not rows of the buffer: each holds a column number,
    // and its tick stands at the same index in ticks.
    std::vector<uint16_t> rows;
    std::vector<bool> ticks;
    zemCustomCalcRWBlockRules::BuildColumnList(m_workColumns, buffer->GetColumns(), rows, ticks);
    std::vector<zemIdListEntry> entries;
    for (uint16_t c : rows)
        entries.push_back({c, zemCustomCalcRWBlockRules::GetColumnEntry(c, buffer->GetColumnName(c))});
    m_columns->SetEntries(entries, ticks);
    // Comes last, as it reads the ticks back from the list just filled and needs the restored row
    // values.
    UpdateBlockSize();
}

// Writes the ticked columns to the caller's record at once, in list order, and then shows the
// resulting size. With entries 2, 0, 1 and ticks on the first and last, columnList becomes 2, 1.
void zemCustomCalcRWBufSetupDlg::UpdateBlockSize()
{
    // Without its buffer the list shows no columns: the block keeps its own.
    if (!FindBuffer(m_bufferNumber))
        return;
    m_block.columnList.clear();
    const std::vector<bool> ticks = m_columns->GetCheckedMask();
    const std::vector<uint16_t> numbers = m_columns->GetEntryNumbers();
    // Numbers and ticks are read separately, so an entry without a tick value counts as not
    // ticked.
    for (size_t i = 0; i < numbers.size(); ++i)
        if (i < ticks.size() && ticks[i])
            m_block.columnList.push_back(numbers[i]);
    const zemCustomCalcBlockExtent extent = zemCustomCalcRWBlockRules::GetExtent(WorkingBlock(), m_bufferRows);
    // The highlight takes int. Capping at 2147483647 keeps a size such as 3000000000 from turning
    // negative in the cast.
    if (m_highlight)
        m_highlight(m_block.anchorRow, m_block.anchorColumn, int(std::min<uint64_t>(extent.rows, 0x7FFFFFFF)),
                    int(std::min<uint64_t>(extent.columns, 0x7FFFFFFF)), true);
}

void zemCustomCalcRWBufSetupDlg::ReadFirstRow()
{
    // The saved first row is kept until a number is typed.
    if (!m_firstRowField->IsEdited())
        return;
    wxString shown;
    m_firstRow = zemCustomCalcRWBlockRules::CorrectFirstRow(m_firstRowField->GetValue(), m_bufferRows, &shown);
    // An empty text means that the field can stay as typed. ChangeValue, unlike SetValue, sends no
    // text event.
    if (!shown.empty())
        m_firstRowField->ChangeValue(shown);
}

// Has to run after ReadFirstRow, because the count is corrected against m_firstRow as well as the
// buffer's rows. That is also why an edit of the first row alone is enough to get past the check.
void zemCustomCalcRWBufSetupDlg::ReadRows()
{
    // The saved rows are kept until they or the first row are typed.
    if (!m_rowsField->IsEdited() && !m_firstRowField->IsEdited())
        return;
    wxString shown;
    m_rowCount = zemCustomCalcRWBlockRules::CorrectRows(m_rowsField->GetValue(), m_firstRow, m_bufferRows, &shown);
    if (!shown.empty())
        m_rowsField->ChangeValue(shown);
}

// Writes the settings into the record first and checks them afterwards, so false does not mean
// that the record is untouched. The caller may rely on it only once this has returned true.
bool zemCustomCalcRWBufSetupDlg::ValidateAndStore()
{
    zemBuffersBlock* buffer = FindBuffer(m_bufferNumber);
    if (!buffer && m_buffer->ShowsKeptCode())
    {
        // A buffer the setup does not hold: the block is given back as it came.
        m_block.bufferNumber = uint16_t(m_buffer->GetCode(m_block.bufferNumber));
        return true;
    }
    if (!buffer)
        return false;
    // The boxes' values: what they show, or the values they keep.
    m_allRows = uint8_t(m_allRowsBox->GetStored());
    m_rowIndexColumn = uint8_t(m_rowIndexBox->GetStored());
    m_columnIndexRow = uint8_t(m_columnIndexBox->GetStored());
    // With all rows ticked the row fields are greyed and their text does not count.
    if (!m_allRowsBox->GetValue())
    {
        // Entries typed and confirmed at once have not passed the focus checks.
        ReadFirstRow();
        ReadRows();
    }
    // Takes the ticks and their order from the list once more, since moving an entry with the
    // arrows does not update the record by itself.
    UpdateBlockSize();
    m_block.bufferNumber = m_bufferNumber;
    m_block.addAllRows = m_allRows;
    m_block.firstRow = m_firstRow;
    m_block.rowCount = m_rowCount;
    m_block.name = buffer->GetBufferName();
    m_block.columnIndexRow = m_columnIndexRow;
    m_block.rowIndexColumn = m_rowIndexColumn;
    m_block.layout = m_layout;
    if (m_block.columnList.empty())
    {
        zemMessageBox(zemCustomCalcRWBlockRules::GetNoColumnsMessage(), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return false;
    }
    const zemCustomCalcBlockExtent extent = zemCustomCalcRWBlockRules::GetExtent(m_block, m_bufferRows);
    // The fit is checked before the overwrite question, so the user is not asked about a block
    // that cannot be placed.
    if (!zemCustomCalcBlockRules::FitsOnSheet(m_block.anchorRow, m_block.anchorColumn, extent))
    {
        zemMessageBox(zemCustomCalcRWBlockRules::GetFitMessage(), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return false;
    }
    // m_blockIndex tells the rule which block is being edited, so that block's own cells raise no
    // question; for a repair it is the index of the replaced block. An answer other than Yes keeps
    // the dialog open.
    if (zemCustomCalcBlockRules::OverwritesAccessCells(m_sheet, zemCustomCalcBlockRules::RW_BUFFER_BLOCK, m_blockIndex,
                                                       m_block.anchorRow, m_block.anchorColumn, extent))
        return zemMessageBox(zemCustomCalcBlockRules::GetOverwriteQuestion(), zemTranslate("Confirm..."), wxYES_NO) ==
               wxYES;
    return true;
}

void zemCustomCalcRWBufSetupDlg::OnOK(wxCommandEvent& event)
{
    if (!ValidateAndStore())
        return;
    // An area of no rows and no columns takes the highlight off the sheet.
    if (m_highlight)
        m_highlight(0, 0, 0, 0, true);
    // Skip passes the event on to wxDialog's own OK handling, which closes the dialog. The early
    // return above leaves this out, and that is what keeps it open.
    event.Skip();
}

void zemCustomCalcRWBufSetupDlg::OnMoveUp(wxCommandEvent&)
{
    m_columns->MoveSelectionUp();
}

void zemCustomCalcRWBufSetupDlg::OnMoveDown(wxCommandEvent&)
{
    m_columns->MoveSelectionDown();
}

// A picked buffer starts from defaults and not from the block's earlier values: all rows, both
// index lines on and all columns in their natural order. The layout is carried over. Picking the
// same buffer again resets it too.
void zemCustomCalcRWBufSetupDlg::OnBufferSelected(wxCommandEvent&)
{
    // The entry of a buffer the setup does not hold changes nothing.
    zemBuffersBlock* buffer = m_buffer->ShowsKeptCode() ? nullptr : FindBuffer(uint16_t(m_buffer->GetCode(0)));
    if (!buffer)
        return;
    // Brings back settings that were greyed for an unknown buffer. It comes before LoadValues,
    // which then disables the row fields again.
    EnableSettings(true);
    m_bufferNumber = buffer->GetBufferNumber();
    m_allRows = 1;
    m_rowIndexColumn = 1;
    m_columnIndexRow = 1;
    m_rowCount = buffer->GetRows();
    m_bufferRows = buffer->GetRows();
    m_firstRow = 0;
    m_workColumns.clear();
    // Column numbers are stored in 16 bits, but the counter is wider so that the limit can end the
    // loop. A buffer of 70000 columns gives the numbers 0 to 65535; a 16 bit counter would wrap to
    // 0 and never stop.
    for (uint32_t c = 0; c < buffer->GetColumns() && c <= 0xFFFF; ++c)
        m_workColumns.push_back(uint16_t(c));
    LoadValues();
}

void zemCustomCalcRWBufSetupDlg::OnColumnTickClicked(wxTreeEvent& event)
{
    UpdateBlockSize();
    event.Skip();
}

// Runs on load and on a click of the box, and resets the rows in both directions: unticking it for
// a buffer of 50 rows starts the fields at 0 and 50, not at earlier input.
void zemCustomCalcRWBufSetupDlg::ApplyAllRows()
{
    m_allRows = uint8_t(m_allRowsBox->GetStored());
    // The fields open for input only when the box is unticked and itself enabled, so greyed
    // settings stay greyed.
    m_firstRowField->Enable(!m_allRowsBox->GetValue() && m_allRowsBox->IsEnabled());
    m_rowsField->Enable(!m_allRowsBox->GetValue() && m_allRowsBox->IsEnabled());
    m_firstRowField->ChangeValue("0");
    m_firstRow = 0;
    m_rowCount = m_bufferRows;
    m_rowsField->ChangeValue(wxString::Format("%u", m_bufferRows));
    UpdateBlockSize();
}

void zemCustomCalcRWBufSetupDlg::OnAllRowsClicked(wxCommandEvent&)
{
    ApplyAllRows();
}

void zemCustomCalcRWBufSetupDlg::OnRowIndexColumnClicked(wxCommandEvent&)
{
    m_rowIndexColumn = uint8_t(m_rowIndexBox->GetStored());
    UpdateBlockSize();
}

void zemCustomCalcRWBufSetupDlg::OnColumnIndexRowClicked(wxCommandEvent&)
{
    m_columnIndexRow = uint8_t(m_columnIndexBox->GetStored());
    UpdateBlockSize();
}

void zemCustomCalcRWBufSetupDlg::OnLayoutSelected(wxCommandEvent&)
{
    // WorkingBlock carries the layout into the size calculation, so the highlight has to be
    // renewed after this.
    m_layout = uint8_t(m_layoutChoice->GetCode(zemCustomCalcRWBufBlock::LAYOUT_HORIZONTAL));
    UpdateBlockSize();
}

// Rebuilds the list in the buffer's own column order with nothing ticked, so an order made with
// the arrows is lost as well. The record is then left without columns, and OK is refused until one
// is ticked.
void zemCustomCalcRWBufSetupDlg::OnClearColumns(wxCommandEvent&)
{
    zemBuffersBlock* buffer = FindBuffer(m_bufferNumber);
    std::vector<zemIdListEntry> entries;
    for (uint32_t c = 0; buffer && c < buffer->GetColumns() && c <= 0xFFFF; ++c)
        entries.push_back({uint16_t(c), zemCustomCalcRWBlockRules::GetColumnEntry(c, buffer->GetColumnName(c))});
    m_columns->SetEntries(entries, std::vector<bool>(entries.size(), false));
    UpdateBlockSize();
}

// Goes over the direct children, labels included. The buffer choice stays usable so that another
// buffer can be picked, and OK and Cancel so that the dialog can be left. Enabling also opens the
// row fields, so ApplyAllRows has to set them afterwards.
void zemCustomCalcRWBufSetupDlg::EnableSettings(bool enable)
{
    for (wxWindow* child : GetChildren())
        if (child != m_buffer && child->GetId() != wxID_OK && child->GetId() != wxID_CANCEL)
            child->Enable(enable);
}

// The first row is read before the count, whose correction depends on it. Skip lets the text
// control do its own focus handling, which it needs to work properly.
void zemCustomCalcRWBufSetupDlg::OnFirstRowKillFocus(wxFocusEvent& event)
{
    ReadFirstRow();
    event.Skip();
    ReadRows();
    UpdateBlockSize();
}

// A new count does not affect the first row, so only the count is read again.
void zemCustomCalcRWBufSetupDlg::OnRowsKillFocus(wxFocusEvent& event)
{
    ReadRows();
    UpdateBlockSize();
    event.Skip();
}
