/*
 * Lets the user set up one Log Data block: which columns of the log it shows and in what order,
 * how many records it takes and how far back they reach. The constructor derives a working column
 * list from the ids of the block and the log, builds the controls and only then loads values into
 * them. Ticks, identifier column, record count and retrieval mode act on m_block while the dialog
 * is open, and a changed extent is reported through m_highlight. The remaining lists and the ids
 * are stored on OK, once the extent has passed the checks against the sheet.
 */
#include "customcalc/sheet/zemCustomCalcLogSetupDlg.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/html/zemHtmlStaticText.h"
#include "common/plugin/zemMainCallback.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "customcalc/sheet/rules/zemCustomCalcBlockDialogRules.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemLogBlock.h"
#include "ui/controls/zemProgressBar.h"
#include "ui/idwidgets/zemIDList.h"
#include "unit/zemFlowComputer.h"

namespace
{
// Without a host, or when the picture is missing or not valid, a 16 by 16 bitmap stands in, so the
// arrow buttons can be built in either case.
wxBitmap Picture(const char* name)
{
    zemMainCallback* host = zemGetMainCallback();
    wxBitmap* bitmap = host ? host->GetResourceBitmap(name) : nullptr;
    return bitmap && bitmap->IsOk() ? *bitmap : wxBitmap(16, 16);
}

} // namespace

// Cancel has no entry here, so wxDialog's own handling ends the dialog without going through
// ValidateAndStore.
wxBEGIN_EVENT_TABLE(zemCustomCalcLogSetupDlg, wxDialog)
    EVT_BUTTON(wxID_OK, zemCustomCalcLogSetupDlg::OnOK)
    EVT_BUTTON(zemCustomCalcLogSetupDlg::ID_MOVE_UP, zemCustomCalcLogSetupDlg::OnMoveUp)
    EVT_BUTTON(zemCustomCalcLogSetupDlg::ID_MOVE_DOWN, zemCustomCalcLogSetupDlg::OnMoveDown)
    EVT_CHOICE(zemCustomCalcLogSetupDlg::ID_RETRIEVAL_MODE, zemCustomCalcLogSetupDlg::OnRetrievalModeSelected)
    EVT_TREE_STATE_IMAGE_CLICK(zemCustomCalcLogSetupDlg::ID_COLUMN_LIST, zemCustomCalcLogSetupDlg::OnIdTickClicked)
    EVT_CHECKBOX(zemCustomCalcLogSetupDlg::ID_IDENTIFIER_COLUMN, zemCustomCalcLogSetupDlg::OnIdentifierColumnClicked)
wxEND_EVENT_TABLE()

zemCustomCalcLogSetupDlg::zemCustomCalcLogSetupDlg(wxWindow* parent, const zemCustomCalcSheet& sheet,
                                                   zemCustomCalcHighlight highlight, zemFlowComputer* unit,
                                                   const zemLogBlock& logSetup, zemCustomCalcLogBlock& block,
                                                   int blockIndex)
    : wxDialog(parent, wxID_ANY, zemTranslate("Log Data Block Configuration"), wxDefaultPosition, wxSize(680, 500),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_sheet(sheet), m_highlight(std::move(highlight)), m_unit(unit), m_log(logSetup), m_block(block),
      m_blockIndex(blockIndex)
{
    CenterDialogOnParent(this);
    std::vector<size_t> rows;
    // The rules return row numbers into the log's ids along with the ticks. The loop turns the
    // rows into ids in the same order, so m_workIds[i] belongs to m_workTicks[i]; keep the two in
    // step.
    zemCustomCalcLogBlockRules::BuildColumnList(m_block.ids, m_log.ids, rows, m_workTicks);
    for (size_t r : rows)
        m_workIds.push_back(m_log.ids[r]);
    // Keeps the ids the block came with, because m_block.ids is overwritten on OK and StoreIds
    // needs the given ones as well.
    m_givenIds = m_block.ids;
    CreateControls();
    // Bound on the control itself: focus events do not travel up to the parent, so an entry in the
    // dialog's event table would not see them.
    m_records->Bind(wxEVT_KILL_FOCUS, &zemCustomCalcLogSetupDlg::OnRecordsKillFocus, this);
    Layout();
    // Needs the Layout above, as the list has its real width only after it. The column is made
    // wider than the list, 485 for a list 185 wide, which leaves room for long names.
    m_columns->SetColumnWidth(0, m_columns->GetSize().GetWidth() + 300);
    LoadValues();
}

zemCustomCalcLogSetupDlg::~zemCustomCalcLogSetupDlg() = default;

// Creates the controls and their sizers, mostly without values; LoadValues fills them afterwards.
// The dialog owns the controls as their parent, so the member pointers must not be deleted.
void zemCustomCalcLogSetupDlg::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, m_log.setupName), 0, wxBOTTOM, 4);
    m_columns = new zemIDList(this, ID_COLUMN_LIST, wxDefaultPosition, wxSize(185, -1),
                              wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_FULL_ROW_HIGHLIGHT, true, false, false);
    left->Add(m_columns, 1, wxEXPAND);
    auto* arrows = new wxBoxSizer(wxHORIZONTAL);
    arrows->Add(new wxBitmapButton(this, ID_MOVE_DOWN, Picture("down_triangle.gif")), 0, wxALL, 2);
    arrows->Add(new wxBitmapButton(this, ID_MOVE_UP, Picture("up_triangle.gif")), 0, wxALL, 2);
    left->Add(arrows, 0, wxALIGN_CENTER_HORIZONTAL);
    columns->Add(left, 0, wxEXPAND | wxALL, 5);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Log Config Info:")), 0, wxBOTTOM, 4);
    auto* info = new wxFlexGridSizer(2, 4, 4);
    info->AddGrowableCol(1);
    info->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Log Frequency:")), 0, wxALIGN_CENTER_VERTICAL);
    m_frequency = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    info->Add(m_frequency, 1, wxEXPAND);
    info->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Number of Records:")), 0, wxALIGN_CENTER_VERTICAL);
    m_logRecords =
        new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY | wxTE_CENTRE);
    info->Add(m_logRecords, 1, wxEXPAND);
    info->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Logs on change of:")), 0, wxALIGN_CENTER_VERTICAL);
    // Read once, here: LoadValues does not touch this text again.
    m_onChange = new zemHtmlStaticText(this, wxID_ANY, GetOnChangeText());
    info->Add(m_onChange, 1, wxEXPAND);
    right->Add(info, 0, wxEXPAND);
    right->Add(new wxStaticLine(this), 0, wxEXPAND | wxTOP | wxBOTTOM, 6);

    right->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Log Block Setup:")), 0, wxBOTTOM, 4);
    auto* setup = new wxFlexGridSizer(2, 4, 4);
    setup->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Order of Log Records:")), 0, wxALIGN_CENTER_VERTICAL);
    m_order = new zemCodedDialogChoice(this, wxID_ANY);
    setup->Add(m_order);
    setup->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Number of Records:")), 0, wxALIGN_CENTER_VERTICAL);
    m_records = new zemLimitedTextCtrl(this, ID_RECORDS, 0);
    setup->Add(m_records);
    right->Add(setup, 0, wxEXPAND);

    right->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Retrieved Log Data Period:")), 0, wxTOP | wxBOTTOM, 4);
    right->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Oldest Retrieved Log Record equals:")), 0, wxBOTTOM, 4);
    m_mode = new zemCodedDialogChoice(this, ID_RETRIEVAL_MODE);
    right->Add(m_mode, 0, wxEXPAND | wxBOTTOM, 4);
    auto* start = new wxBoxSizer(wxHORIZONTAL);
    m_startCaption = new wxStaticText(this, wxID_ANY, zemTranslate("Start of:"));
    start->Add(m_startCaption, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    m_count = new zemCodedDialogChoice(this, wxID_ANY);
    start->Add(m_count, 0, wxRIGHT, 3);
    m_unitLabel = new wxStaticText(this, wxID_ANY, zemTranslate("Month"));
    start->Add(m_unitLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    m_secondCaption = new wxStaticText(this, wxID_ANY, zemTranslate("At"));
    start->Add(m_secondCaption, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    m_second = new zemCodedDialogChoice(this, wxID_ANY);
    start->Add(m_second, 0, wxRIGHT, 3);
    m_thirdCaption = new wxStaticText(this, wxID_ANY, zemTranslate("At"));
    start->Add(m_thirdCaption, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    m_third = new zemCodedDialogChoice(this, wxID_ANY);
    start->Add(m_third);
    right->Add(start, 0, wxBOTTOM, 6);
    m_help = new wxStaticText(this, wxID_ANY, wxString());
    right->Add(m_help, 1, wxEXPAND);
    columns->Add(right, 1, wxEXPAND | wxALL, 5);
    top->Add(columns, 1, wxEXPAND);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    m_identifier = new zemKeptCheckBox(this, ID_IDENTIFIER_COLUMN, zemTranslate("Add Records Identifier Column"));
    bottom->Add(m_identifier, 0, wxALIGN_CENTER_VERTICAL);
    bottom->AddStretchSpacer();
    bottom->Add(new wxButton(this, wxID_OK), 0, wxRIGHT, 5);
    bottom->Add(new wxButton(this, wxID_CANCEL));
    top->Add(bottom, 0, wxEXPAND | wxALL, 5);
    SetSizer(top);
}

// Gives an empty text when there is no unit, no id manager, or no id behind the log's on-change
// reference.
wxString zemCustomCalcLogSetupDlg::GetOnChangeText() const
{
    zemFCIdManager* manager = m_unit ? m_unit->GetIdManager() : nullptr;
    if (!manager)
        return wxString();
    zemIdType* id = m_log.onChangeId.GetId(*manager);
    return id ? id->GetFullName() : wxString();
}

void zemCustomCalcLogSetupDlg::LoadValues()
{
    // The references can only be shown with the unit's id manager; without one the column list is
    // left unfilled.
    if (zemFCIdManager* manager = m_unit ? m_unit->GetIdManager() : nullptr)
    {
        m_columns->Clear();
        m_columns->SetIdReferences(m_workIds, m_workTicks, *manager);
    }
    m_frequency->ChangeValue(" " +
                             zemCustomCalcLogBlockRules::GetLogFrequencyText(m_log.intervalType, m_log.intervalOption));
    m_logRecords->ChangeValue(wxString::Format("%u", m_log.numberOfRecords));

    // Not translated: the two orders read the same in every language. Each
    // list shows the block's code; one no entry carries shows its number.
    m_order->FillNumbered({"Oldest to Newest", "Newest to Oldest"});
    m_order->ShowCode(m_block.recordOrder);

    m_mode->Clear();
    for (uint32_t mode = 0; mode < zemCustomCalcLogBlockRules::MODE_COUNT; ++mode)
        m_mode->AppendCode(zemTranslate(zemCustomCalcLogBlockRules::GetRetrievalMode(mode).label), mode);
    m_mode->ShowCode(m_block.retrievalMode);

    // The limited count goes back into m_block before it is shown, so the box and the extent
    // worked out at the end of this method agree.
    m_block.recordCount = zemCustomCalcLogBlockRules::LimitRecords(m_block.recordCount, m_log.numberOfRecords);
    m_records->ShowStored(wxString::Format("%d", int(m_block.recordCount)));
    m_identifier->ShowStored(m_block.addIdentifierColumn);

    const uint8_t periodsBack = m_block.periodsBack;
    const uint8_t option1 = m_block.periodOption1;
    const uint8_t option2 = m_block.periodOption2;
    // Has to run before the three ShowCode calls below: it refills the lists and selects their
    // first entries. With a stored option of 3 the list first stands at entry 0 and ShowCode(3)
    // then brings the stored code back; the other way round it would be lost.
    ApplyRetrievalMode(m_block.retrievalMode);
    // Lists the mode hides or leaves empty keep their codes too.
    m_count->ShowCode(periodsBack);
    m_second->ShowCode(option1);
    m_third->ShowCode(option2);
    // A stored extent that does not match the block's settings is brought in line.
    UpdateBlockSize();
}

// Stores the mode, then adapts help, captions, lists and visibility to that mode's row of the
// table. It runs both on loading and when the user picks another mode.
void zemCustomCalcLogSetupDlg::ApplyRetrievalMode(uint32_t mode)
{
    // A mode the table lacks is kept as it is, with no help and no "Start of" row.
    const auto& row = zemCustomCalcLogBlockRules::GetRetrievalMode(mode);
    const bool known = mode < zemCustomCalcLogBlockRules::MODE_COUNT;
    m_block.retrievalMode = mode;
    m_help->SetLabel(known ? zemCustomCalcLogBlockRules::GetRetrievalHelp(row.mode) : wxString());
    // A row without a caption leaves the old label standing; whether the label is seen is decided
    // by the Show calls below.
    if (row.secondCaption)
        m_secondCaption->SetLabel(zemTranslate(row.secondCaption));
    if (row.thirdCaption)
        m_thirdCaption->SetLabel(zemTranslate(row.thirdCaption));
    if (known && row.unitLabel)
        FillStartLists(zemTranslate(row.unitLabel), row.periodsBack, row.mode);
    // A newly chosen mode starts from the first entry and not from what the previous mode had
    // selected. The count is tested because an empty list has no entry 0 to select.
    if (m_second->GetCount())
        m_second->SetSelection(0);
    if (m_third->GetCount())
        m_third->SetSelection(0);
    m_startCaption->Show(row.showStart);
    m_count->Show(row.showStart);
    m_unitLabel->Show(row.showStart);
    m_secondCaption->Show(row.showSecond);
    m_second->Show(row.showSecond);
    m_thirdCaption->Show(row.showThird);
    m_third->Show(row.showThird);
    // Hidden controls give up their place in the row, so the sizers have to arrange it again after
    // the Show calls.
    Layout();
}

// The count list is refilled on each call. The second and third lists are refilled only when the
// mode has entries for them; otherwise they keep those of an earlier mode.
void zemCustomCalcLogSetupDlg::FillStartLists(const wxString& unitLabel, int periodsBack, uint32_t mode)
{
    m_unitLabel->SetLabel(unitLabel);
    m_count->FillNumbered(zemCustomCalcLogBlockRules::GetCountList(periodsBack));
    m_count->SetSelection(0);
    const std::vector<wxString> second = zemCustomCalcLogBlockRules::GetSecondList(mode);
    if (!second.empty())
        m_second->FillNumbered(second);
    const std::vector<wxString> third = zemCustomCalcLogBlockRules::GetThirdList(mode);
    if (!third.empty())
        m_third->FillNumbered(third);
}

// Counts the ticks in the list control as they are now. m_workTicks would not do: after the
// constructor it is brought up to date only on OK.
size_t zemCustomCalcLogSetupDlg::TickedCount() const
{
    const std::vector<bool> mask = m_columns->GetCheckedMask();
    return size_t(std::count(mask.begin(), mask.end(), true));
}

void zemCustomCalcLogSetupDlg::UpdateBlockSize()
{
    // Works from m_block, so callers must store a new record count or identifier setting before
    // they call. Only the value 1 counts as an identifier column; another stored value adds none.
    const zemCustomCalcBlockExtent extent =
        zemCustomCalcLogBlockRules::GetExtent(TickedCount(), m_block.addIdentifierColumn == 1, m_block.recordCount);
    // An unchanged extent ends here, so repeated calls do not trigger the highlight again.
    if (extent.columns == m_block.columns && extent.rows == m_block.rows)
        return;
    m_block.columns = uint32_t(extent.columns);
    m_block.rows = uint32_t(extent.rows);
    if (m_highlight)
        m_highlight(m_block.anchorRow, m_block.anchorColumn, int(m_block.rows), int(m_block.columns), true);
}

// Settles the record count and the extent first, because both checks depend on them. If a check
// ends in false, those values stay in m_block while the order, the period options and the ids are
// still the earlier ones.
bool zemCustomCalcLogSetupDlg::ValidateAndStore()
{
    // A number typed and confirmed at once has not passed the focus check yet;
    // the box's value is what it shows, or the value it keeps.
    ReadRecords();
    m_block.addIdentifierColumn = uint8_t(m_identifier->GetStored());
    UpdateBlockSize();

    const zemCustomCalcBlockExtent extent{m_block.rows, m_block.columns};
    // A block that does not fit is refused outright, whereas overwriting access cells is left to
    // the user. Testing the fit first means that question is asked only about a block that lies on
    // the sheet.
    if (!zemCustomCalcBlockRules::FitsOnSheet(m_block.anchorRow, m_block.anchorColumn, extent))
    {
        zemMessageBox(zemCustomCalcLogBlockRules::GetFitMessage(), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return false;
    }
    // The question is the second operand of &&, so it appears only when such cells would be
    // overwritten. An answer other than Yes keeps the dialog open.
    if (zemCustomCalcBlockRules::OverwritesAccessCells(m_sheet, zemCustomCalcBlockRules::LOG_DATA_BLOCK, m_blockIndex,
                                                       m_block.anchorRow, m_block.anchorColumn, extent) &&
        zemMessageBox(zemCustomCalcBlockRules::GetOverwriteQuestion(), zemTranslate("Confirm..."), wxYES_NO) != wxYES)
        return false;

    // The codes of the period lists are stored whether the mode shows those lists or not.
    m_block.recordOrder = uint32_t(m_order->GetCode(0));
    m_block.periodsBack = uint8_t(m_count->GetCode(0));
    m_block.periodOption1 = uint8_t(m_second->GetCode(0));
    m_block.periodOption2 = uint8_t(m_third->GetCode(0));
    // Read back from the list control, as the user may have moved and ticked columns since it was
    // filled. Ids and ticks are taken together, so they still match by position.
    m_workIds = m_columns->GetIdReferences();
    m_workTicks = m_columns->GetCheckedMask();
    m_block.ids = zemCustomCalcLogBlockRules::StoreIds(m_workIds, m_workTicks, m_log.ids, m_givenIds);
    return true;
}

void zemCustomCalcLogSetupDlg::OnOK(wxCommandEvent& event)
{
    if (!ValidateAndStore())
        return;
    // The highlight may be an empty function, hence the test. On success it gets an extent of 0
    // rows and 0 columns.
    if (m_highlight)
        m_highlight(0, 0, 0, 0, true);
    // Skip lets wxDialog's own OK handling close the dialog. The return above leaves it out, which
    // is what keeps the dialog open after a refused check.
    event.Skip();
}

// Only the order in the list changes. The extent depends on the number of ticks, so it need not be
// worked out again, and the new order reaches m_block on OK.
void zemCustomCalcLogSetupDlg::OnMoveUp(wxCommandEvent&)
{
    m_columns->MoveSelectionUp();
}

void zemCustomCalcLogSetupDlg::OnMoveDown(wxCommandEvent&)
{
    m_columns->MoveSelectionDown();
}

// Takes effect at once and puts the start lists back to their first entries. The extent does not
// depend on the mode, so it is left alone.
void zemCustomCalcLogSetupDlg::OnRetrievalModeSelected(wxCommandEvent&)
{
    ApplyRetrievalMode(uint32_t(m_mode->GetCode(0)));
}

// A tick adds or removes a column of the block, so the extent follows it at once. The event is
// passed on for further handling.
void zemCustomCalcLogSetupDlg::OnIdTickClicked(wxTreeEvent& event)
{
    UpdateBlockSize();
    event.Skip();
}

void zemCustomCalcLogSetupDlg::OnIdentifierColumnClicked(wxCommandEvent&)
{
    // Must come before the update, which reads the setting from m_block and not from the check
    // box.
    m_block.addIdentifierColumn = uint8_t(m_identifier->GetStored());
    UpdateBlockSize();
}

// Called when the box loses the focus and again on OK, so it has to bear being run twice for the
// same text.
void zemCustomCalcLogSetupDlg::ReadRecords()
{
    // The count shown as it was given is kept: only what is typed is corrected.
    if (!m_records->IsEdited())
        return;
    wxString shown;
    m_block.recordCount =
        zemCustomCalcLogBlockRules::CorrectRecords(m_records->GetValue(), m_log.numberOfRecords, &shown);
    // An empty text means there is nothing to correct on screen, and the box keeps what was typed.
    // ChangeValue is used because, unlike SetValue, it sends no text event.
    if (!shown.empty())
        m_records->ChangeValue(shown);
    UpdateBlockSize();
}

void zemCustomCalcLogSetupDlg::OnRecordsKillFocus(wxFocusEvent& event)
{
    ReadRecords();
    // The native control needs its focus events, so the event has to be passed on after the count
    // is read.
    event.Skip();
}
