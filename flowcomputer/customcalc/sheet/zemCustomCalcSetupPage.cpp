#include "customcalc/sheet/zemCustomCalcSetupPage.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/utils.h>
#include <wx/valtext.h>

#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemPageClassInfo.h"
#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemWindowPlace.h"
#include "common/zemCommon.h"
#include "customcalc/edit/zemCustomCalcEdits.h"
#include "customcalc/sheet/zemCustomCalcBlockDialogWindows.h"
#include "customcalc/sheet/zemCustomCalcEmuConfig.h"
#include "customcalc/sheet/zemCustomCalcEmuConfigPageHost.h"
#include "customcalc/sheet/zemCustomCalcEquationDlg.h"
#include "customcalc/sheet/zemCustomCalcErrorsDlg.h"
#include "customcalc/sheet/zemCustomCalcFormatDlg.h"
#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/sheet/zemCustomCalcGridSheetCommands.h"
#include "customcalc/sheet/zemCustomCalcPageReferenceCheck.h"
#include "customcalc/sheet/zemCustomCalcSetupDlg.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcBlocks.h"
#include "customcalc/zemCustomCalcCellWrites.h"
#include "customcalc/zemCustomCalcEngine.h"
#include "customcalc/zemCustomCalcSettingsReport.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "report/zemReport.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/idwidgets/zemLogTree.h"
#include "ui/statusbits/zemStatusBitTree.h"
#include "unit/zemFlowComputer.h"

namespace
{
constexpr uint32_t TAG_CCAL = zemMakeTag("CCAL");

std::function<wxDateTime()> g_clock;
size_t g_checkWorkerWork = ZEM_CUSTOMCALC_CHECK_WORKER_WORK;
// The Abort button, the message list behind its box, closing by itself
// once the check is done.
constexpr int CHECK_PROGRESS_STYLE = 0x2F;

wxBitmap Picture(const char* name)
{
    zemMainCallback* host = zemGetMainCallback();
    const wxBitmap* bitmap = host ? host->GetResourceBitmap(name) : nullptr;
    return bitmap && bitmap->IsOk() ? *bitmap : wxBitmap(16, 16);
}

// Backslash-n and backslash-t as typed stand for a line break and a tab.
wxString Unescape(const wxString& text)
{
    wxString out;
    for (size_t i = 0; i < text.length(); ++i)
    {
        if (text[i] == '\\' && i + 1 < text.length() && (text[i + 1] == 'n' || text[i + 1] == 't'))
        {
            out += text[i + 1] == 'n' ? wxUniChar('\n') : wxUniChar('\t');
            ++i;
        }
        else
            out += text[i];
    }
    return out;
}

// A sheet's name: OK with nothing but blanks tells the user so over the
// name dialog, which stays open for the name.
class NameValidator : public wxTextValidator
{
public:
    NameValidator() : wxTextValidator(wxFILTER_NONE) {}
    wxObject* Clone() const override { return new NameValidator(*this); }
    bool Validate(wxWindow* parent) override
    {
        auto* text = dynamic_cast<wxTextCtrl*>(GetWindow());
        if (!text || !text->GetValue().Strip(wxString::both).empty())
            return true;
        zemMessageBox(zemCustomCalcSetupPage::EmptyNameMessage(), wxMessageBoxCaptionStr, wxOK | wxCENTRE, parent);
        return false;
    }
};

// The name typed, without leading and trailing blanks; false when cancelled.
bool AskSheetName(wxWindow* parent, const wxString& message, const wxString& caption, const wxString& value,
                  wxString& name)
{
    wxTextEntryDialog dialog(parent, message, caption, value, wxOK | wxCANCEL | wxCENTRE);
    dialog.SetTextValidator(NameValidator());
    if (dialog.ShowModal() != wxID_OK)
        return false;
    name = dialog.GetValue().Strip(wxString::both);
    return !name.empty();
}

// A check's steps as the status row shows them. Validate tells each failed
// check at once; the store tells its refusal when it ends.
class PageSteps : public zemCustomCalcCheckSteps
{
public:
    PageSteps(zemCustomCalcSetupPage& page, bool validate) : m_page(page), m_validate(validate) {}
    void OnStep(const wxString& text) override { m_page.SetProgressText(text); }
    void OnCheckFailed() override
    {
        if (!m_validate)
            return;
        m_page.RefreshErrorList();
        m_page.SetStatusText(zemTranslate("Validation Failed, Error(s) found."));
    }
    void OnCompiled() override { m_page.RefreshErrorList(); }

private:
    zemCustomCalcSetupPage& m_page;
    bool m_validate;
};

} // namespace

wxBEGIN_EVENT_TABLE(zemCustomCalcSetupPage, zemBasePage)
    EVT_COMBOBOX(zemCustomCalcSetupPage::ID_SELECTOR, zemCustomCalcSetupPage::OnSheetSelected)
    EVT_BUTTON(zemCustomCalcSetupPage::ID_NEW, zemCustomCalcSetupPage::OnNew)
    EVT_BUTTON(zemCustomCalcSetupPage::ID_RENAME, zemCustomCalcSetupPage::OnRename)
    EVT_BUTTON(zemCustomCalcSetupPage::ID_DELETE, zemCustomCalcSetupPage::OnDelete)
    EVT_BUTTON(zemCustomCalcSetupPage::ID_SETUP, zemCustomCalcSetupPage::OnSetup)
    EVT_TEXT(zemCustomCalcSetupPage::ID_FORMULA, zemCustomCalcSetupPage::OnFormulaChanged)
    EVT_TEXT_ENTER(zemCustomCalcSetupPage::ID_CELL_NAME, zemCustomCalcSetupPage::OnCellNameEnter)
    EVT_BUTTON(zemCustomCalcSetupPage::ID_FORMAT_CELL, zemCustomCalcSetupPage::OnFormatCell)
    EVT_BUTTON(zemCustomCalcSetupPage::ID_EQUATION, zemCustomCalcSetupPage::OnEquation)
    EVT_BUTTON(zemCustomCalcSetupPage::ID_VALIDATE, zemCustomCalcSetupPage::OnValidatePage)
    EVT_CHECKBOX(zemCustomCalcSetupPage::ID_EMULATION, zemCustomCalcSetupPage::OnEmulationMode)
    EVT_BUTTON(zemCustomCalcSetupPage::ID_ERROR_LIST, zemCustomCalcSetupPage::OnErrorList)
    EVT_BUTTON(zemCustomCalcSetupPage::ID_PLAY_PAUSE, zemCustomCalcSetupPage::OnPlayPause)
    EVT_BUTTON(zemCustomCalcSetupPage::ID_STEP, zemCustomCalcSetupPage::OnStepOnce)
    EVT_BUTTON(zemCustomCalcSetupPage::ID_CONFIG, zemCustomCalcSetupPage::OnEmulationConfig)
    EVT_TIMER(zemCustomCalcSetupPage::ID_RUN_TIMER, zemCustomCalcSetupPage::OnRunTimer)
    EVT_TIMER(zemCustomCalcSetupPage::ID_REFERENCE_TIMER, zemCustomCalcSetupPage::OnReferenceCheckTimer)
wxEND_EVENT_TABLE()

zemBasePage* zemCustomCalcSetupPage::Create()
{
    return new zemCustomCalcSetupPage();
}

void zemCustomCalcSetupPage::SetClock(std::function<wxDateTime()> clock)
{
    g_clock = std::move(clock);
}

void zemCustomCalcSetupPage::SetCheckWorkerWork(size_t work)
{
    g_checkWorkerWork = work ? work : ZEM_CUSTOMCALC_CHECK_WORKER_WORK;
}

zemCustomCalcSetupPage::zemCustomCalcSetupPage()
    : m_runTimer(this, ID_RUN_TIMER), m_referenceTimer(this, ID_REFERENCE_TIMER)
{
}

void zemCustomCalcSetupPage::TakeEngine()
{
    m_model = &m_sheetEngine->Sheet();
    m_engine = &m_sheetEngine->TestMode();
    m_engine->SetView(this);
    m_emuData.reset(new zemCustomCalcEmuData(m_engine));
    m_engine->SetEmuData(m_emuData.get());
    m_grid->SetEmulatedRWBuffers(&m_engine->EmulatedRWBuffers());
    zemCustomCalcBlocks& blocks = GetSheetBlocks();
    blocks.SetEmuData(m_emuData.get());
    m_logBlocks.reset(new zemCustomCalcLogBlocks(*m_model, *m_engine, *m_emuData));
    m_logBlocks->Install(&blocks);
    m_emuData->SetRunFrequencySource([this] {
        zemCustomCalcEmuData::RunFrequency frequency;
        if (m_currentSheet)
        {
            frequency.periodic = m_currentSheet->runType == 0;
            frequency.type = m_currentSheet->intervalType;
            frequency.option = m_currentSheet->intervalOption;
        }
        return frequency;
    });
}

zemCustomCalcBlocks& zemCustomCalcSetupPage::GetSheetBlocks()
{
    return m_grid->GetSheetCommands().GetBlocks();
}

zemCustomCalcSetupPage::~zemCustomCalcSetupPage()
{
    m_runTimer.Stop();
    m_referenceTimer.Stop();
    // The emulation configuration reads the page through its host: it goes
    // now, not with the page's children after the members. It is closed
    // first, as by its close box, so it stores what its panel shows.
    if (m_emuConfig)
        m_emuConfig->Close();
    delete m_emuConfig.get();
    if (m_errors)
        m_errors->Destroy();
    m_errors = nullptr;
    if (m_engine)
    {
        m_engine->SetView(nullptr);
        m_engine->SetEmuData(nullptr);
        m_engine->SetLogBlockHooks({});
    }
    // The grid's engine reads the emulation data: the grid goes first.
    DestroyChildren();
}

zemSetupData* zemCustomCalcSetupPage::SetupData()
{
    return GetUnit() ? GetUnit()->GetSetupData() : nullptr;
}

wxString zemCustomCalcSetupPage::GetSheetName(int index) const
{
    zemCustomCalcBlock* sheet = m_sheets.GetSheet(index);
    return sheet ? sheet->name : wxString();
}

wxButton* zemCustomCalcSetupPage::GetButton(int id) const
{
    switch (id)
    {
    case ID_NEW:
        return m_new;
    case ID_RENAME:
        return m_rename;
    case ID_DELETE:
        return m_delete;
    case ID_SETUP:
        return m_setup;
    case ID_FORMAT_CELL:
        return m_formatCell;
    case ID_EQUATION:
        return m_equation;
    case ID_ERROR_LIST:
        return m_errorList;
    case ID_VALIDATE:
        return m_validate;
    case ID_STEP:
        return m_step;
    case ID_PLAY_PAUSE:
        return m_playPause;
    case ID_CONFIG:
        return m_config;
    default:
        return nullptr;
    }
}

bool zemCustomCalcSetupPage::IsEmulationMode() const
{
    return m_run.IsEmulation();
}

// --- Layout -------------------------------------------------------------------

void zemCustomCalcSetupPage::CreateControls()
{
    m_currentIndex = -1;

    auto* page = new wxFlexGridSizer(1, 0, 0);
    page->AddGrowableCol(0);
    page->AddGrowableRow(3);

    m_topRow = new wxFlexGridSizer(9, 0, 0);
    m_topRow->AddGrowableCol(6);
    m_topRow->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Select Calculation Page:"), wxDefaultPosition,
                                   wxSize(-1, 18), wxALIGN_RIGHT),
                  0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_selector =
        new wxComboBox(this, ID_SELECTOR, wxString(), wxDefaultPosition, wxSize(150, 23), 0, nullptr, wxCB_READONLY);
    m_topRow->Add(m_selector, 0, wxRIGHT, 5);
    m_new = new wxButton(this, ID_NEW, zemTranslate("New"));
    m_rename = new wxButton(this, ID_RENAME, zemTranslate("Rename"));
    m_delete = new wxButton(this, ID_DELETE, zemTranslate("Delete"));
    m_setup = new wxButton(this, ID_SETUP, zemTranslate("Setup"));
    for (wxButton* button : {m_new, m_rename, m_delete, m_setup})
        m_topRow->Add(button, 0, wxRIGHT, 5);
    m_topRow->AddStretchSpacer();
    m_timeLabel = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
    m_topRow->Add(m_timeLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_emulationBox = new wxCheckBox(this, ID_EMULATION, zemTranslate("Emulation Mode"));
    m_topRow->Add(m_emulationBox, 0, wxALIGN_CENTER_VERTICAL);
    page->Add(m_topRow, 0, wxEXPAND);
    page->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxTOP | wxBOTTOM, 5);

    auto* second = new wxFlexGridSizer(4, 0, 0);
    second->AddGrowableCol(3);
    m_cellName = new wxTextCtrl(this, ID_CELL_NAME, "A1", wxDefaultPosition, wxSize(100, -1), wxTE_PROCESS_ENTER);
    m_formatCell = new wxButton(this, ID_FORMAT_CELL, zemTranslate("Format Cell"));
    m_equation = new wxButton(this, ID_EQUATION, zemTranslate("Equation"));
    // One line of a multi-line rich control: GTK's entry cannot colour text.
    // No vertical scroll bar: GTK cannot fit one into a box one line high.
    m_formula = new wxTextCtrl(this, ID_FORMULA, wxString(), wxDefaultPosition, wxSize(-1, 25),
                               wxTE_MULTILINE | wxTE_RICH2 | wxTE_DONTWRAP | wxTE_NO_VSCROLL);
    second->Add(m_cellName, 0, wxLEFT, 5);
    second->Add(m_formatCell, 0, wxLEFT, 5);
    second->Add(m_equation, 0, wxLEFT, 5);
    second->Add(m_formula, 1, wxLEFT | wxEXPAND, 5);
    page->Add(second, 0, wxEXPAND);

    m_sheetEngine.reset(new zemCustomCalcEngine(GetUnit()));
    m_sheetEngine->SetSheetNames(GetSheetNames(), GetCurrentIndexAddress());
    m_grid = new zemCustomCalcGrid(this, this, GetUnit(), *m_sheetEngine, ID_GRID);
    m_grid->SetQuestions(this);
    zemCustomCalcGrid* grid = m_grid;
    m_blockDialogs.reset(new zemCustomCalcBlockDialogWindows(
        this, m_grid->GetSheet(), GetUnit(), [grid](int row, int column, int rows, int columns, bool redraw) {
            grid->SetHighlightBlock(row, column, rows, columns, redraw);
        }));
    page->Add(m_grid, 1, wxEXPAND | wxTOP, 5);

    m_statusRow = new wxFlexGridSizer(1, 7, 3, 3);
    page->Add(m_statusRow, 0, wxEXPAND);
    SetSizer(page);
    RebuildStatusRow(false);
    Layout();
    m_new->Refresh();

    TakeEngine();
    // The formula box shows the cursor cell afresh after every write that
    // touched it, but its own.
    struct BoxListener : zemCustomCalcSheetListener
    {
        explicit BoxListener(zemCustomCalcSetupPage& page) : page(page) {}
        void SheetWritten(const zemCustomCalcSheetWrite& write) override { page.FormulaBoxFollows(write); }
        zemCustomCalcSetupPage& page;
    };
    m_boxListener.reset(new BoxListener(*this));
    m_boxListener->Listen(m_model);
    m_grid->CreateSheet();
    m_grid->EnableEditing(true);
    m_grid->SetMinSize(wxSize(50, 50));
    m_formula->Bind(wxEVT_SET_FOCUS, &zemCustomCalcSetupPage::OnFormulaSetFocus, this);
    m_formula->Bind(wxEVT_KILL_FOCUS, &zemCustomCalcSetupPage::OnFormulaKillFocus, this);
    // The box is one line: Return and Enter, with any modifier, insert
    // nothing, and a pasted text keeps its first line. A cell's line break
    // is typed as a backslash and n.
    m_formula->Bind(wxEVT_KEY_DOWN, [](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_RETURN && event.GetKeyCode() != WXK_NUMPAD_ENTER)
            event.Skip();
    });
    m_formula->Bind(wxEVT_TEXT_PASTE, [this](wxClipboardTextEvent&) {
        wxTextDataObject pasted;
        if (!wxTheClipboard->Open())
            return;
        const bool read = wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(pasted);
        wxTheClipboard->Close();
        const wxString text = read ? pasted.GetText() : wxString();
        const size_t end = text.find_first_of("\r\n");
        if (m_formula->IsEditable() && end != 0)
            m_formula->WriteText(end == wxString::npos ? text : text.Left(end));
    });
}

wxWindow* zemCustomCalcSetupPage::GetSheetDropTarget() const
{
    return m_grid;
}

zemCustomCalcGridSize zemCustomCalcSetupPage::GetGridSize() const
{
    return {m_grid->GetNumberRows(), m_grid->GetNumberCols()};
}

zemCustomCalcViewState zemCustomCalcSetupPage::GridView() const
{
    zemCustomCalcViewState view;
    view.cursorRow = std::max(0, m_grid->GetGridCursorRow());
    view.cursorColumn = std::max(0, m_grid->GetGridCursorCol());
    m_grid->GetViewStart(&view.scrollX, &view.scrollY);
    return view;
}

void zemCustomCalcSetupPage::KeepGridSizes()
{
    // The sizes the grid shows; lines it has not yet come at the default size
    // when the sheet grows. An undo of the first resize goes back to these.
    std::vector<uint32_t>& widths = m_model->ColumnWidths();
    for (size_t c = 0; c < widths.size(); ++c)
        widths[c] =
            uint32_t(int(c) < m_grid->GetNumberCols() ? m_grid->GetColSize(int(c)) : m_grid->GetDefaultColSize());
    std::vector<uint32_t>& heights = m_model->RowHeights();
    for (size_t r = 0; r < heights.size(); ++r)
        heights[r] =
            uint32_t(int(r) < m_grid->GetNumberRows() ? m_grid->GetRowSize(int(r)) : m_grid->GetDefaultRowSize());
}

void zemCustomCalcSetupPage::ResizeGrid(int rows, int columns)
{
    if (m_grid->GetNumberRows() < rows)
        m_grid->AppendRows(rows - m_grid->GetNumberRows());
    else if (m_grid->GetNumberRows() > rows)
        m_grid->DeleteRows(rows, m_grid->GetNumberRows() - rows);
    if (m_grid->GetNumberCols() < columns)
        m_grid->AppendCols(columns - m_grid->GetNumberCols());
    else if (m_grid->GetNumberCols() > columns)
        m_grid->DeleteCols(columns, m_grid->GetNumberCols() - columns);
}

void zemCustomCalcSetupPage::SetDropOptions(uint32_t ids, uint32_t statusBits)
{
    m_idDropOptions = ids;
    m_statusDropOptions = statusBits;
    if (m_grid)
        m_grid->SetDropOptions(ids, statusBits);
}

void zemCustomCalcSetupPage::RebuildStatusRow(bool withProgress)
{
    if (!m_statusRow)
        return;
    const wxString label = m_statusText ? m_statusText->GetLabel() : wxString();
    for (wxWindow** window : {reinterpret_cast<wxWindow**>(&m_statusText), reinterpret_cast<wxWindow**>(&m_errorList),
                              reinterpret_cast<wxWindow**>(&m_separator), reinterpret_cast<wxWindow**>(&m_validate),
                              reinterpret_cast<wxWindow**>(&m_step), reinterpret_cast<wxWindow**>(&m_playPause),
                              reinterpret_cast<wxWindow**>(&m_config), &m_progress})
        if (*window)
        {
            Retire(*window);
            *window = nullptr;
        }
    m_statusRow->Clear(false);
    if (m_statusRow->IsColGrowable(0))
        m_statusRow->RemoveGrowableCol(0);
    if (m_statusRow->IsColGrowable(1))
        m_statusRow->RemoveGrowableCol(1);

    if (withProgress)
    {
        m_progress = new wxWindow(this, ID_PROGRESS);
        m_progress->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(m_progress);
            int from = 0, to = 0;
            m_strip.GetFilled(from, to);
            if (to > 0)
            {
                dc.SetBrush(wxBrush(wxColour(20, 150, 200)));
                dc.SetPen(wxPen(wxColour(20, 150, 200), 1));
                dc.DrawRectangle(0, 5, to, m_progress->GetClientSize().y - 5);
            }
        });
        m_statusRow->Add(m_progress, 1, wxEXPAND);
    }
    m_statusText = new wxStaticText(this, ID_STATUS_TEXT, label, wxDefaultPosition, wxSize(350, 19),
                                    wxSUNKEN_BORDER | wxST_NO_AUTORESIZE);
    m_statusRow->Add(m_statusText, withProgress ? 1 : 5, wxEXPAND | wxTOP, 5);
    m_errorList = new wxButton(this, ID_ERROR_LIST, zemTranslate("Error List"));
    m_statusRow->Add(m_errorList, 0, wxTOP, 5);
    m_separator = new wxStaticLine(this, ID_SEPARATOR, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL);
    m_statusRow->Add(m_separator, 1, wxEXPAND | wxTOP | wxLEFT | wxRIGHT, 5);
    if (m_run.IsEmulation())
    {
        m_step = new wxBitmapButton(this, ID_STEP, Picture("steponce.gif"), wxDefaultPosition,
                                    wxSize(30, m_errorList->GetSize().y));
        m_statusRow->Add(m_step, 1, wxTOP, 5);
        MakeRunButtons(false);
    }
    else
    {
        m_validate = new wxButton(this, ID_VALIDATE, zemTranslate("Validate Page"));
        m_statusRow->Add(m_validate, 0, wxTOP, 5);
    }
    m_statusRow->AddGrowableCol(withProgress ? 1 : 0);
    const bool enabled = m_currentSheet && m_sheetLoaded;
    m_errorList->Enable(enabled);
    if (m_validate)
        m_validate->Enable(enabled);
    Layout();
}

void zemCustomCalcSetupPage::Retire(wxWindow* window)
{
    // The button pressed may be the one replaced: it goes once its click is over.
    window->Hide();
    if (m_statusRow)
        m_statusRow->Detach(window);
    wxWeakRef<wxWindow> gone(window);
    CallAfter([gone] {
        if (gone)
            gone->Destroy();
    });
}

void zemCustomCalcSetupPage::MakeRunButtons(bool pausePicture)
{
    const int height = m_errorList ? m_errorList->GetSize().y : -1;
    if (m_playPause)
        Retire(m_playPause);
    if (m_config)
        Retire(m_config);
    m_playPause = new wxBitmapButton(this, ID_PLAY_PAUSE, Picture(pausePicture ? "pause.gif" : "play.gif"),
                                     wxDefaultPosition, wxSize(30, height));
    m_config = new wxButton(this, ID_CONFIG, zemTranslate("Config"));
    m_statusRow->Add(m_playPause, 1, wxTOP, 5);
    m_statusRow->Add(m_config, 0, wxTOP, 5);
    Layout();
}

// --- Sheets -------------------------------------------------------------------

void zemCustomCalcSetupPage::Extract()
{
    ListenToIds(GetUnit() ? GetUnit()->GetIdManager() : nullptr);
    // Read again (after an upload, say), the page stays on the sheet it
    // showed: the one of that name, at its place where names repeat. The
    // selector holds the name: the shown block may be gone with the setup.
    const int shownIndex = m_selector->GetSelection();
    const wxString shownName = shownIndex == wxNOT_FOUND ? wxString() : m_selector->GetString(shownIndex);
    m_sheets.Extract(SetupData());
    m_currentSheet = nullptr;
    m_currentIndex = -1;
    m_sheetLoaded = false;
    m_selector->Clear();
    int chosen = -1;
    for (int i = 0; i < m_sheets.GetCount(); ++i)
    {
        const wxString& name = m_sheets.GetSheet(i)->name;
        m_selector->Append(name);
        if (shownIndex >= 0 && name == shownName && (chosen < 0 || i == shownIndex))
            chosen = i;
    }
    if (m_sheets.GetCount() > 0)
    {
        m_referenceTimer.Start(100);
        m_selector->SetSelection(std::max(chosen, 0));
        SwitchSheet();
    }
    else
    {
        EnableSheetControls(false);
        LoadSheet(-1);
    }
    m_loadPending = m_sheets.GetCount() > 0;
}

wxString zemCustomCalcSetupPage::ShownSheetView() const
{
    const int shown = m_selector ? m_selector->GetSelection() : wxNOT_FOUND;
    if (shown == wxNOT_FOUND)
        return wxString();
    return wxString::Format("%d\t", shown) + m_selector->GetString(unsigned(shown));
}

void zemCustomCalcSetupPage::ShowSheetView(const wxString& view)
{
    long place = -1;
    if (!m_selector || !view.BeforeFirst('\t').ToLong(&place))
        return;
    const wxString name = view.AfterFirst('\t');
    int chosen = -1;
    for (int i = 0; i < m_sheets.GetCount(); ++i)
        if (m_sheets.GetSheet(i)->name == name && (chosen < 0 || i == place))
            chosen = i;
    if (chosen < 0 || chosen == m_selector->GetSelection())
        return;
    m_selector->SetSelection(chosen);
    SwitchSheet();
}

void zemCustomCalcSetupPage::IdsReplacing()
{
    const int kept = m_sheets.LetGoOfSetup(m_sheetLoaded ? m_sheets.IndexOf(m_currentSheet) : -1);
    m_currentSheet = m_sheets.GetSheet(kept);
    m_currentIndex = kept;
    if (!m_currentSheet)
        m_sheetLoaded = false;
}

void zemCustomCalcSetupPage::IdsReplaced()
{
    const int chosen = m_selector->GetSelection();
    m_sheets.FollowSetup(SetupData());
    m_selector->Clear();
    for (int i = 0; i < m_sheets.GetCount(); ++i)
        m_selector->Append(m_sheets.GetSheet(i)->name);
    if (m_currentSheet)
    {
        m_currentIndex = m_sheets.IndexOf(m_currentSheet);
        m_selector->SetSelection(m_currentIndex);
    }
    else if (m_sheets.GetCount() > 0)
    {
        // The sheet at the place chosen before opens as a chosen one does.
        m_selector->SetSelection(std::min(std::max(chosen, 0), m_sheets.GetCount() - 1));
        m_currentIndex = -1;
        SwitchSheet();
    }
    else
    {
        EnableSheetControls(false);
        LoadSheet(-1);
    }
}

void zemCustomCalcSetupPage::Store()
{
    m_storeRefused = false;
    m_checkAborted = false;
    if (IsReadOnly())
        return;
    if (!SwitchSheet())
    {
        m_storeRefused = true;
        return;
    }
    if (m_sheets.Store(SetupData()) > 0)
        zemMessageBox(zemTranslate("The setup cannot hold every calculation page; the pages not stored stay on this "
                                   "page only."),
                      wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}

uint64_t zemCustomCalcSetupPage::GetImageSizeBeforeStore()
{
    zemSetupData* setup = SetupData();
    if (!setup)
        return 0;
    uint64_t size = setup->GetImageSize();
    if (IsReadOnly() || !m_currentSheet || !m_sheetLoaded)
        return size;
    // The sheet's block as it was last stored goes; its cells as the grid
    // holds them come, without the program, the lists and the settings that
    // the store adds to them.
    for (zemSetupBlock* block : setup->FindBlocks({zemMakeTag("CCAL")}))
        if (block == m_currentSheet)
            size -= std::min<uint64_t>(size, block->GetCachedSize());
    for (size_t i = 0; i < m_model->GetUsedCount(); ++i)
        size += zemCustomCalcBlock::GetCellImageSize(m_model->GetUsedCell(i));
    return size;
}

void zemCustomCalcSetupPage::SetReadOnly(bool readOnly)
{
    zemBasePage::SetReadOnly(readOnly);
    m_readOnlyPage = readOnly;
    if (readOnly)
    {
        for (wxButton* button : {m_new, m_rename, m_delete, m_setup})
            if (button)
                button->Disable();
        if (m_formula)
            m_formula->SetEditable(false);
        // The sheet is looked at, not edited; the trees still drag from it.
        if (m_grid)
            m_grid->EnableEditing(false);
    }
}

bool zemCustomCalcSetupPage::CanChangeSheet() const
{
    // A sheet whose password was refused is not loaded: it is not to be
    // renamed, deleted or set up, whatever sends the command.
    return m_currentSheet && m_sheetLoaded && !m_readOnlyPage;
}

void zemCustomCalcSetupPage::EnableSheetControls(bool enable)
{
    const bool edit = enable && !m_readOnlyPage;
    if (m_selector)
        m_selector->Enable(enable);
    for (wxButton* button : {m_rename, m_delete, m_setup})
        if (button)
            button->Enable(edit);
    // GTK's text view can fail when made insensitive before its first
    // layout: the box stops taking typing instead.
    if (m_formula)
        m_formula->SetEditable(edit);
    // Both dialogs exist to change the sheet.
    for (wxWindow* window : {static_cast<wxWindow*>(m_formatCell), static_cast<wxWindow*>(m_equation)})
        if (window)
            window->Enable(edit);
    for (wxWindow* window :
         {static_cast<wxWindow*>(m_cellName), static_cast<wxWindow*>(m_grid), static_cast<wxWindow*>(m_emulationBox),
          static_cast<wxWindow*>(m_validate), static_cast<wxWindow*>(m_errorList)})
        if (window)
            window->Enable(enable);
    if (m_new)
        m_new->Enable(!m_readOnlyPage);
}

int zemCustomCalcSetupPage::GetDropModeOfTree(const wxObject* tree) const
{
    // The Log Data tree is an id tree too: ask for it first.
    if (dynamic_cast<const zemLogTree*>(tree))
        return zemCustomCalcGridRules::DROP_LOG_DATA;
    if (dynamic_cast<const zemStatusBitTree*>(tree))
        return zemCustomCalcGridRules::DROP_STATUS_BITS;
    return zemCustomCalcGridRules::DROP_IDS;
}

void zemCustomCalcSetupPage::EnableSheetChooser(bool enable)
{
    if (m_selector)
        m_selector->Enable(enable);
}

void zemCustomCalcSetupPage::OnSheetSelected(wxCommandEvent&)
{
    SwitchSheet();
}

bool zemCustomCalcSetupPage::SwitchSheet()
{
    // The sheet is being checked on a worker: nothing else touches it.
    if (m_checking)
        return false;
    wxBusyCursor busy;
    PauseEmulation();
    if (IsEmulationMode())
    {
        wxCommandEvent leave;
        OnEmulationMode(leave);
        m_emulationBox->SetValue(false);
    }
    const int chosen = m_selector ? m_selector->GetSelection() : -1;
    if (m_currentSheet && m_sheetLoaded)
    {
        // A read-only page changes no block: nothing is written back.
        if (!m_readOnlyPage)
        {
            // Every road that stores the sheet (its switch, leaving the page,
            // closing the setup window, Upload, Save) comes here: what the
            // emulation window shows goes into the engine before the block
            // takes the engine's lists.
            if (m_emuConfig)
                m_emuConfig->StoreShownId();
            BeginProgress(6 * int(m_model->GetUsedCount()));
            SetProgressText(zemTranslate("Validating Sheet..."));
            // Compiled first: a refused compile leaves the block as it was
            // (the grid keeps the edits), and the cells stored are those the
            // checks have just classified, which the block's writer scans
            // for the ids and alarms the program reads.
            const bool compiled = CompilePass();
            if (compiled)
                StorePass();
            // The compile drops the ids no formula reads: the window's rows
            // name the lists as they are now.
            if (m_emuConfig)
                m_emuConfig->FollowSheet();
            if (!compiled)
                return false;
        }
    }
    if (chosen != wxNOT_FOUND && (chosen != m_currentIndex || !m_sheetLoaded))
    {
        m_currentSheet = m_sheets.GetSheet(chosen);
        m_currentIndex = chosen;
        m_loadPending = true;
        m_sheetLoaded = false;
        EmptyGrid();
        EnableSheetControls(false);
        EnableSheetChooser(true);
        // The grid's timer loads it, after the password gate.
    }
    return true;
}

void zemCustomCalcSetupPage::StorePass()
{
    if (!m_currentSheet)
        return;
    KeepGridSizes();
    zemCustomCalcStoreSheet(*m_model, m_engine, *m_currentSheet, GridView(), uint32_t(m_grid->GetDefaultColSize()),
                            uint32_t(m_grid->GetDefaultRowSize()));
}

bool zemCustomCalcSetupPage::CompileRefused()
{
    RefreshErrorList();
    SetStatusText(zemTranslate("Validation Failed, Error(s) found."));
    if (m_currentIndex >= 0)
        m_selector->SetSelection(m_currentIndex);
    EndProgress();
    return false;
}

bool zemCustomCalcSetupPage::CompilePass()
{
    zemCustomCalcBlock* block = m_currentSheet;
    PageSteps steps(*this, false);
    zemCustomCalcCheckOutcome outcome;
    if (!RunCheck(zemCustomCalcCheckKind::STORE, steps, outcome))
    {
        // Aborted: the page stays on its sheet, as it was, and says nothing.
        if (m_currentIndex >= 0)
            m_selector->SetSelection(m_currentIndex);
        EndProgress();
        return false;
    }
    if (!outcome.cellsPassed || !outcome.referencesPassed || !ProgramLoaded(outcome.programLoads))
        return CompileRefused();
    if (block)
    {
        block->script = std::move(outcome.program);
        // Made here for this unit: a sheet read for another firmware may be sent now.
        block->SetProgramRegenerated();
        block->emuIds = m_engine->EmulatedIds();
        block->emuAlarms = m_engine->EmulatedAlarms();
        block->usedCells.clear();
        for (const zemCustomCalcCell& compiled : m_engine->GetCompiledCells())
        {
            const size_t index = m_model->GetUsedIndex(m_model->GetCell(compiled.row, compiled.column));
            if (index < m_model->GetUsedCount())
                block->usedCells.push_back(uint16_t(index & 0xFFFF));
        }
        block->undoPosition = m_model->GetUndoHistory(block->undoHistory);
    }
    // Compiled: the row no longer says it is compiling.
    SetStatusText(wxString());
    EndProgress();
    return true;
}

bool zemCustomCalcSetupPage::RunCheck(zemCustomCalcCheckKind kind, zemCustomCalcCheckSteps& steps,
                                      zemCustomCalcCheckOutcome& outcome)
{
    const bool validate = kind == zemCustomCalcCheckKind::VALIDATE;
    zemMainCallback* host = zemGetMainCallback();
    if (host && zemCustomCalcCheckWork(*m_model) >= g_checkWorkerWork)
    {
        zemCustomCalcCheckThread thread(kind, *m_sheetEngine, this, m_currentIndex);
        if (validate)
        {
            // The copies' blocks are linked as the grid's own link the sheet's.
            zemCustomCalcBlocks links(thread.GetEngine().Sheet(), GetUnit());
            links.SetEmuData(m_emuData.get());
            thread.GetEngine().LinkBlocks(links);
        }
        m_checking = true;
        host->RunWithProgress(this, zemTranslate("Validating Sheet..."), &thread, CHECK_PROGRESS_STYLE);
        m_checking = false;
        if (thread.HasRun())
        {
            if (!thread.GiveResults(*m_sheetEngine))
            {
                m_checkAborted = true;
                return false;
            }
            outcome = std::move(thread.GetOutcome());
            // What the steps told the progress window, the row tells now.
            if (!outcome.cellsPassed || !outcome.referencesPassed)
                steps.OnCheckFailed();
            if (outcome.compiled)
                steps.OnCompiled();
            return true;
        }
        // The host could not start the worker: the check runs here.
    }
    // The blocks' links to their emulated logs and buffers, in edit mode too.
    if (validate)
        m_sheetEngine->LinkBlocks(m_grid->GetSheetCommands().GetBlocks());
    outcome = zemCustomCalcCheckSheet(kind, *m_sheetEngine, steps);
    return true;
}

bool zemCustomCalcSetupPage::ProgramLoaded(bool loads)
{
    if (loads)
        return true;
    if (!m_errors)
    {
        wxCommandEvent show;
        OnErrorList(show);
    }
    else
        RefreshErrorList();
    return false;
}

void zemCustomCalcSetupPage::EmptyGrid()
{
    CloseEquationDialog();
    m_model->Clear();
    // A selection belongs to the sheet the grid held: neither drawn nor named
    // over another one.
    m_grid->ClearSelection();
    m_grid->UpdateSelectedCells();
    SetSelectionText(m_grid->GetSelectionText());
    m_grid->ForceRefresh();
}

wxWindow* zemCustomCalcSetupPage::GetDialogParent()
{
    return m_grid;
}

bool zemCustomCalcSetupPage::EditLogBlock(const zemLogBlock& logSetup, zemCustomCalcLogBlock& block, int index)
{
    return m_blockDialogs && m_blockDialogs->EditLogBlock(logSetup, block, index);
}

bool zemCustomCalcSetupPage::EditRWBufBlock(zemCustomCalcRWBufBlock& block, int index)
{
    return m_blockDialogs && m_blockDialogs->EditRWBufBlock(block, index);
}

bool zemCustomCalcSetupPage::CheckPassword(bool forPrinting, wxWindow* windowToClose)
{
    zemCustomCalcBlock* sheet = m_sheets.GetSheet(m_currentIndex);
    if (m_currentIndex == -1 || !sheet || !sheet->passwordEnabled)
        return true;
    // The print run's window is hidden while the question shows, not
    // destroyed: the run still updates it.
    if (zemCustomCalcPasswordPrompt::Ask(this, *sheet, forPrinting, windowToClose))
        return true;
    m_sheetLoaded = false;
    return false;
}

void zemCustomCalcSetupPage::Print(zemReport* report, wxProgressDialog* progress)
{
    m_loadPending = false;
    std::vector<zemCustomCalcBlock*> sheets;
    for (int i = 0; i < m_sheets.GetCount(); ++i)
        sheets.push_back(m_sheets.GetSheet(i));
    zemCustomCalcPromptGate gate(this, [this](size_t index) { m_currentIndex = int32_t(index); });
    zemPageClassInfo* info = GetClassInfo();
    zemReport* written = zemWriteCustomCalcSettings(report, info ? info->GetTitle() : zemTranslate("Main Calc Setup"),
                                                    sheets, GetUnit() ? GetUnit()->GetIdManager() : nullptr, gate,
                                                    static_cast<wxWindow*>(progress));
    // A report made here has nobody to take it.
    if (!report && written)
        zemReport::Delete(written);
}

void zemCustomCalcSetupPage::LoadSheet(int index)
{
    zemCustomCalcBlock* block = m_sheets.GetSheet(index);
    if (!block)
    {
        EmptyGrid();
        EnableSheetControls(false);
        // No sheet, so nothing is password protected either.
        m_grid->SetSheetLocked(false);
        m_grid->Disable();
        m_grid->ForceRefresh();
        return;
    }
    CloseEquationDialog();
    m_currentSheet = block;
    zemCustomCalcViewState view;
    const zemCustomCalcLoadReport report = zemCustomCalcLoadSheet(*block, *m_model, m_engine, view);
    // The emulation window goes on with the sheet now in the engine.
    if (m_emuConfig)
    {
        m_emuConfig->SetTitle(zemTranslate("Emulation Config: ") + block->name);
        m_emuConfig->FollowSheet();
    }
    const zemCustomCalcGridSize size = zemCustomCalcGridSizeFor(m_model->GetUsedRows(), m_model->GetUsedColumns());
    m_grid->BeginBatch();
    ResizeGrid(size.rows, size.columns);
    m_grid->SetDefaultColSize(m_grid->GetDefaultColSize(), true);
    m_grid->SetDefaultRowSize(m_grid->GetDefaultRowSize(), true);
    for (const auto& pair : block->columnWidths)
        if (pair.first < m_grid->GetNumberCols())
            m_grid->SetColSize(pair.first, pair.second);
    for (const auto& pair : block->rowHeights)
        if (pair.first < m_grid->GetNumberRows())
            m_grid->SetRowSize(pair.first, pair.second);
    m_grid->EndBatch();
    KeepGridSizes();
    m_grid->SetGridCursor(std::min(view.cursorRow, m_grid->GetNumberRows() - 1),
                          std::min(view.cursorColumn, m_grid->GetNumberCols() - 1));
    m_grid->UpdateSelectedCells();
    m_grid->Scroll(view.scrollX, view.scrollY);
    SetSelectionText(m_grid->GetSelectionText());
    m_currentIndex = index;
    m_grid->UpdateEditBox();
    // The load emptied the error list: an open Error List shows that.
    RefreshErrorList();
    m_grid->SetFocus();
    m_grid->ForceRefresh();
    const wxString problems = report.Text();
    if (!problems.empty())
        zemMessageBox(problems, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}

void zemCustomCalcSetupPage::OnNew(wxCommandEvent&)
{
    if (m_readOnlyPage)
        return;
    zemSetupData* setup = SetupData();
    if (!setup || !m_sheets.CanAddSheet(setup))
    {
        zemMessageBox(zemTranslate("The setup cannot hold another calculation page."), wxMessageBoxCaptionStr,
                      wxOK | wxCENTRE);
        return;
    }
    wxString name;
    if (!AskSheetName(this, zemTranslate("Name:"), zemTranslate("New Custom Calculation..."),
                      zemTranslate("New Custom Calculation"), name))
        return;
    auto* sheet = dynamic_cast<zemCustomCalcBlock*>(setup->CreateBlock(TAG_CCAL));
    if (!sheet)
        return;
    zemCustomCalcInitNewSheet(*sheet, name, g_clock ? g_clock() : wxDateTime::Now());
    m_sheets.AppendNew(sheet);
    m_selector->Append(sheet->name);
    m_selector->SetSelection(int(m_selector->GetCount()) - 1);
    EnableSheetControls(true);
    // The sheet shown so far is written back into its own block, not the new one.
    SwitchSheet();
}

void zemCustomCalcSetupPage::OnRename(wxCommandEvent&)
{
    if (!CanChangeSheet())
        return;
    wxString name;
    if (!AskSheetName(this, zemTranslate("Rename Custom Calculation..."), zemTranslate("Rename Custom Calculation"),
                      m_currentSheet->name, name))
        return;
    m_currentSheet->name = name;
    const int selected = m_selector->GetSelection();
    if (selected != wxNOT_FOUND)
    {
        // GTK empties the shown text when the chosen entry is replaced:
        // choose it afresh.
        m_selector->SetString(selected, name);
        m_selector->SetSelection(wxNOT_FOUND);
        m_selector->SetSelection(selected);
    }
    if (m_emuConfig)
        m_emuConfig->SetTitle(zemTranslate("Emulation Config: ") + name);
}

wxString zemCustomCalcSetupPage::EmptyNameMessage()
{
    return zemTranslate("A calculation page needs a name.");
}

void zemCustomCalcSetupPage::OnDelete(wxCommandEvent&)
{
    if (!CanChangeSheet())
        return;
    if (zemMessageBox(zemTranslate("Delete current Calculation page?"), zemTranslate("Confirm..."),
                      wxYES_NO | wxCENTRE) != wxYES)
        return;
    const int index = m_sheets.IndexOf(m_currentSheet);
    EmptyGrid();
    const int selected = m_selector->GetSelection();
    if (selected != wxNOT_FOUND)
        m_selector->Delete(selected);
    m_currentSheet = nullptr;
    m_currentIndex = -1;
    m_sheetLoaded = false;
    m_sheets.Delete(index, SetupData());
    if (m_selector->GetCount() > 0)
        m_selector->SetSelection(zemCustomCalcSheetList::SelectionAfterDelete(m_selector->GetSelection()));
    if (m_sheets.GetCount() == 0)
        EnableSheetControls(false);
    SwitchSheet();
}

void zemCustomCalcSetupPage::OnSetup(wxCommandEvent&)
{
    if (!CanChangeSheet())
        return;
    zemCustomCalcSetupDlg::Run(this, GetUnit() ? GetUnit()->GetIdManager() : nullptr, *m_currentSheet, m_model);
}

// --- Editing row --------------------------------------------------------------

void zemCustomCalcSetupPage::OnCellNameEnter(wxCommandEvent& event)
{
    const zemCustomCalcNameBoxResult result = zemCustomCalcParseNameBox(m_cellName->GetValue());
    if (!result.blocks.empty())
    {
        // A name beyond the grid's rows or columns grows it.
        ResizeGrid(std::max(m_grid->GetNumberRows(), zemCustomCalcGridSizeFor(result.maxRow, 0).rows),
                   std::max(m_grid->GetNumberCols(), zemCustomCalcGridSizeFor(0, result.maxColumn).columns));
        m_grid->SetGridCursor(result.blocks[0].firstRow, result.blocks[0].firstColumn);
        m_grid->ClearSelection();
        // One cell alone is the cursor's: selected as a block as well, the
        // toolkit would report it twice.
        const zemCustomCalcRange& first = result.blocks[0];
        const bool cursorOnly =
            result.blocks.size() == 1 && first.firstRow == first.lastRow && first.firstColumn == first.lastColumn;
        if (!cursorOnly)
            for (const zemCustomCalcRange& block : result.blocks)
                m_grid->SelectBlock(block.firstRow, block.firstColumn, block.lastRow, block.lastColumn, true);
        m_grid->MakeCellVisible(result.blocks[0].firstRow, result.blocks[0].firstColumn);
    }
    m_grid->UpdateSelectedCells();
    if (result.blocks.empty() || result.anyBad)
        m_cellName->ChangeValue(m_grid->GetSelectionText());
    event.Skip();
}

void zemCustomCalcSetupPage::OnFormulaChanged(wxCommandEvent& event)
{
    event.Skip();
    if (m_grid->IsUpdatingEditBox() || m_readOnlyPage || !m_currentSheet || !m_sheetLoaded)
        return;
    const int row = std::max(0, m_grid->GetGridCursorRow());
    const int column = std::max(0, m_grid->GetGridCursorCol());
    wxString text = Unescape(m_formula->GetValue());
    text.Trim(true);
    // The references of the formula are marked in the box and the sheet once
    // GTK is done with the keystroke: the box's text written anew inside its
    // own change left GTK's iterators over it invalid (warnings, an abort).
    CallAfter([this, typed = m_formula->GetValue()] {
        if (m_formula && m_formula->GetValue() == typed)
            m_grid->ColourEditBoxText(m_formula, typed);
    });
    // Keys typed past what a cell keeps change nothing and warn once.
    const bool cut = zemCustomCalcCellWrites::CutToCellText(text);
    zemCustomCalcCell* cell = m_model->GetCell(row, column);
    if (cell && cell->text == text)
        return;
    if (!cell)
    {
        cell = m_model->CreateCell(row, column);
        if (!cell)
            return;
        m_grid->NoteUsedExtent(row, column);
    }
    cell->text = text;
    zemCustomCalcCellWrites writes(*m_model, m_engine);
    writes.Stage(row, column);
    if (cut)
        writes.NoteTextsCut();
    m_boxWriting = true;
    writes.Finish(zemCustomCalcCellWrites::Check::Now);
    m_boxWriting = false;
    SetStatusText(m_engine->GetCellInfo(cell));
    m_grid->RedrawCell(row, column);
}

void zemCustomCalcSetupPage::NoteFocusCell()
{
    const int row = std::max(0, m_grid->GetGridCursorRow());
    const int column = std::max(0, m_grid->GetGridCursorCol());
    const zemCustomCalcCell* cell = m_model->GetCell(row, column);
    m_focusCell = cell ? *cell : zemCustomCalcSheet::DefaultCell();
    m_focusCell.row = uint16_t(row);
    m_focusCell.column = uint16_t(column);
}

void zemCustomCalcSetupPage::OnFormulaSetFocus(wxFocusEvent& event)
{
    NoteFocusCell();
    event.Skip();
}

void zemCustomCalcSetupPage::OnFormulaKillFocus(wxFocusEvent& event)
{
    event.Skip();
    if (m_readOnlyPage || !m_sheetLoaded)
        return;
    // The cell's own texts before and after, as the in-cell editor records
    // them: the box shows line feeds escaped and its text is trimmed before
    // it is stored.
    const zemCustomCalcCell* cell = m_model->GetCell(m_focusCell.row, m_focusCell.column);
    zemCustomCalcCell after = cell ? *cell : zemCustomCalcSheet::DefaultCell();
    after.row = m_focusCell.row;
    after.column = m_focusCell.column;
    if (after.text == m_focusCell.text)
        return;
    zemCustomCalcUndoEntry entry;
    entry.kind = zemCustomCalcUndoEntry::KIND_REWRITTEN;
    entry.before.push_back(m_focusCell);
    entry.after.push_back(after);
    m_model->AddUndoEntry(entry);
    m_focusCell = after;
}

void zemCustomCalcSetupPage::FormulaBoxFollows(const zemCustomCalcSheetWrite& write)
{
    if (m_boxWriting || !m_grid || !m_formula)
        return;
    const int row = std::max(0, m_grid->GetGridCursorRow());
    const int column = std::max(0, m_grid->GetGridCursorCol());
    if (!write.Reloaded() && !write.Wrote(row, column))
        return;
    if (!m_grid->IsCellEditControlShown())
        m_grid->UpdateEditBox();
    // An edit in the box goes on from what the cell now holds.
    if (wxWindow::FindFocus() == m_formula)
        NoteFocusCell();
}

void zemCustomCalcSetupPage::OnFormatCell(wxCommandEvent&)
{
    if (m_grid)
        OpenFormatDialog(*m_grid);
}

void zemCustomCalcSetupPage::OpenEquationDialog(zemCustomCalcGrid& grid)
{
    if (m_equationDlg)
    {
        m_equationDlg->Raise();
        return;
    }
    const wxString name = m_currentSheet ? m_currentSheet->name : wxString();
    auto* dialog =
        new zemCustomCalcEquationDlg(this, grid.GetEngine(), name, grid.GetGridCursorRow(), grid.GetGridCursorCol());
    dialog->SetOnClosed([this]() {
        m_equationDlg = nullptr;
        // The helper alone edits its cell while it is open.
        if (m_formula)
            m_formula->Enable();
        if (m_grid)
        {
            m_grid->EnableEditing(m_grid->CanChangeSheet());
            m_grid->UpdateEditBox();
            m_grid->RedrawVisibleCells();
        }
    });
    m_equationDlg = dialog;
    if (grid.IsCellEditControlEnabled())
        grid.DisableCellEditControl();
    grid.EnableEditing(false);
    if (m_formula)
        m_formula->Disable();
    dialog->Show();
}

void zemCustomCalcSetupPage::CloseEquationDialog()
{
    // The helper belongs to the sheet it was opened on; the grid's sheet
    // record is reused by the next one.
    if (m_equationDlg)
        m_equationDlg->Dismiss();
}

void zemCustomCalcSetupPage::OpenFormatDialog(zemCustomCalcGrid& grid)
{
    grid.UpdateSelectedCells();
    std::vector<zemCustomCalcRange> blocks = grid.GetSelectedBlocks();
    if (blocks.empty())
    {
        zemCustomCalcRange cursor;
        cursor.firstRow = cursor.lastRow = grid.GetGridCursorRow();
        cursor.firstColumn = cursor.lastColumn = grid.GetGridCursorCol();
        blocks.push_back(cursor);
    }
    zemCustomCalcFormatDlg dialog(this, grid.GetSheet(), blocks);
    if (dialog.ShowModal() == wxID_OK)
        grid.RedrawVisibleCells();
}

void zemCustomCalcSetupPage::OnEquation(wxCommandEvent&)
{
    if (!m_grid)
        return;
    // On a Log Data cell the button reads "Log Setup".
    const zemCustomCalcCell* cursor =
        m_grid->GetSheet().GetCell(m_grid->GetGridCursorRow(), m_grid->GetGridCursorCol());
    if (cursor && cursor->kind == zemCustomCalcCell::KIND_LOG_DATA)
    {
        if (zemCustomCalcGridCommands* commands = m_grid->GetCommands())
            commands->SetupLogDataBlock(*m_grid);
        return;
    }
    if (cursor && cursor->kind == zemCustomCalcCell::KIND_RW_BUFFER)
    {
        if (m_grid->GetSheetCommands().GetBlocks().EditRWBuffer(cursor->row, cursor->column))
            m_grid->ShowRWBufferPlaced();
        m_grid->RedrawVisibleCells();
        return;
    }
    OpenEquationDialog(*m_grid);
}

void zemCustomCalcSetupPage::RedrawVisibleCells()
{
    if (m_grid)
        m_grid->RedrawVisibleCells();
}

void zemCustomCalcSetupPage::SetSelectionText(const wxString& text)
{
    if (m_cellName)
        m_cellName->ChangeValue(text);
}

void zemCustomCalcSetupPage::SetDragSourceTrees(wxWindow* ids, wxWindow* logs, wxWindow* statusBits)
{
    m_idTree = ids;
    m_logTree = logs;
    m_statusTree = statusBits;
}

void zemCustomCalcSetupPage::FocusDragSourceTree(int dropMode)
{
    // The pointer left the sheet: the keyboard goes back to the trees, the
    // Variables tree for ids and Log Data items alike, the Status Bits tree
    // for status bits.
    // A tree on a hidden page of its notebook takes no focus: the page the
    // drag came from stays in front.
    wxWindow* tree = dropMode == zemCustomCalcGridRules::DROP_STATUS_BITS ? m_statusTree.get() : m_idTree.get();
    if (tree && tree->IsShownOnScreen())
        tree->SetFocus();
}

void zemCustomCalcSetupPage::ShowFormulaEditBox(bool show)
{
    if (m_formula)
        m_formula->Show(show);
    Layout();
}

void zemCustomCalcSetupPage::SetEquationButtonLabel(const wxString& label)
{
    if (m_equation)
        m_equation->SetLabel(label);
}

// --- Status row, errors and progress ------------------------------------------

void zemCustomCalcSetupPage::SetStatusText(const wxString& text)
{
    m_statusIsProgress = false;
    if (m_statusObserver)
        m_statusObserver(text);
    if (!m_statusText)
        return;
    m_statusText->SetLabel(text);
    m_statusText->Refresh();
    // Shown at once for the long checks. While the grid opens a sheet the
    // page is repainted as a whole when it is done; on GTK a paint now would
    // be one of everything the window has pending, before that one.
    if (!m_loadPending)
        m_statusText->Update();
}

void zemCustomCalcSetupPage::ClearCellErrors()
{
    m_engine->ClearCellErrors();
}

void zemCustomCalcSetupPage::RefreshErrorList()
{
    if (!m_errors)
        return;
    std::vector<wxString> names, messages;
    for (const auto& error : m_engine->GetCellErrors())
    {
        names.push_back(error.cellName);
        messages.push_back(error.message);
    }
    m_errors->SetErrors(names, messages);
}

void zemCustomCalcSetupPage::OnErrorList(wxCommandEvent&)
{
    if (m_errors)
    {
        m_errors->Destroy();
        m_errors = nullptr;
        return;
    }
    const wxRect screen = GetScreenRect();
    m_errors = new zemCustomCalcErrorsDlg(
        this, [this](int row, int column) { PickCell(row, column); }, [this] { OnErrorsClosed(); }, screen.x,
        screen.y + screen.height - 180);
    // At the page's lower left, inside the screen's work area.
    zemPlaceWindow(m_errors, wxRect(wxPoint(screen.x, screen.y + screen.height - 180), m_errors->GetSize()), this);
    m_errors->Show();
    RefreshErrorList();
}

void zemCustomCalcSetupPage::OnErrorsClosed()
{
    zemCustomCalcErrorsDlg* closed = m_errors;
    m_errors = nullptr;
    if (closed)
        CallAfter([closed] { closed->Destroy(); });
}

void zemCustomCalcSetupPage::PickCell(int row, int column)
{
    if (row >= m_grid->GetNumberRows() || column >= m_grid->GetNumberCols())
        ResizeGrid(std::max(m_grid->GetNumberRows(), zemCustomCalcGridSizeFor(row, 0).rows),
                   std::max(m_grid->GetNumberCols(), zemCustomCalcGridSizeFor(0, column).columns));
    m_grid->SetGridCursor(row, column);
    // The cursor cell alone is the selection (the toolkit reports a one-cell
    // block twice).
    m_grid->ClearSelection();
    m_grid->RedrawCell(row, column);
    m_grid->MakeCellVisible(row, column);
    m_grid->UpdateSelectedCells();
    SetSelectionText(m_grid->GetSelectionText());
    if (!m_grid->IsCellEditControlShown())
        m_grid->ShowCellInEditBox(m_formula, row, column);
    NoteFocusCell();
}

void zemCustomCalcSetupPage::OnValidatePage(wxCommandEvent&)
{
    Validate();
}

bool zemCustomCalcSetupPage::Validate()
{
    m_checkAborted = false;
    if (!m_currentSheet || !m_sheetLoaded)
        return true;
    if (m_checking)
        return false;
    const bool showHere = !m_progressShown;
    if (showHere)
    {
        BeginProgress(6 * int(m_model->GetUsedCount()));
        SetProgressText(zemTranslate("Validating Sheet..."));
    }
    PageSteps steps(*this, true);
    zemCustomCalcCheckOutcome outcome;
    if (!RunCheck(zemCustomCalcCheckKind::VALIDATE, steps, outcome))
    {
        // Aborted: nothing was checked, and the row says nothing of it.
        if (showHere)
            EndProgress();
        return false;
    }
    // Checked cells can still make a program that does not load; the page
    // is then not left, stored or sent, as for a cell in error.
    const bool result = outcome.cellsPassed && outcome.referencesPassed && ProgramLoaded(outcome.programLoads);
    // A check that failed says so at the end too: with the errors dialog
    // closed the row is all that tells the user why the page stays.
    SetStatusText(result ? zemTranslate("Calculation sheet validated, no errors.")
                         : zemTranslate("Validation Failed, Error(s) found."));
    if (showHere)
        EndProgress();
    return result;
}

void zemCustomCalcSetupPage::BeginProgress(int range)
{
    m_progressShown = true;
    m_strip.Begin(range);
    RebuildStatusRow(true);
}

void zemCustomCalcSetupPage::EndProgress()
{
    // "Updating Calc Sheet..." is done with the update; an outcome such as
    // "Validation Failed, Error(s) found." stays.
    if (m_statusIsProgress)
        SetStatusText(wxString());
    m_progressShown = false;
    RebuildStatusRow(false);
}

void zemCustomCalcSetupPage::SetProgressText(const wxString& text)
{
    SetStatusText(text);
    m_statusIsProgress = true;
}

void zemCustomCalcSetupPage::SetProgress(int position)
{
    if (!m_progressShown || !m_progress)
        return;
    int from = 0, to = 0;
    if (m_strip.SetPosition(position, m_progress->GetClientSize().x, from, to))
    {
        m_progress->RefreshRect(wxRect(from, 5, to - from, std::max(1, m_progress->GetClientSize().y - 5)));
        m_progress->Update();
    }
}

void zemCustomCalcSetupPage::StepProgress(int count)
{
    SetProgress(m_strip.GetPosition() + count);
}

// --- Emulation ----------------------------------------------------------------

void zemCustomCalcSetupPage::ShowTimeLabel(bool show)
{
    m_timeLabel->SetLabel(show ? m_emuData->FormatTimeDate() : wxString());
    Layout();
}

void zemCustomCalcSetupPage::OnEmulationMode(wxCommandEvent&)
{
    wxBusyCursor busy;
    if (m_run.IsEmulation())
    {
        ApplyRunAction(m_run.LeaveEmulation());
        ShowTimeLabel(false);
        m_engine->ColourRequests().clear();
        m_engine->ApplyCellColours();
        m_model->SetEmulationMode(false);
        RebuildStatusRow(false);
        RedrawVisibleCells();
        return;
    }
    BeginProgress(6 * int(m_model->GetUsedCount()));
    SetProgressText(zemTranslate("Validating Sheet..."));
    // Only a sheet that validated runs: a program the checks refused (one
    // that does not load, a cell in error) stays in edit mode, its errors
    // listed and the row telling the outcome.
    if (!Validate())
    {
        m_emulationBox->SetValue(false);
        EndProgress();
        return;
    }
    m_run.EnterEmulation();
    m_model->SetEmulationMode(true);
    // The blocks are linked to their emulated logs and buffers only while the
    // emulation flag is set, so once it is.
    zemCustomCalcBlocks& blocks = GetSheetBlocks();
    blocks.SyncLogData();
    blocks.SyncRWBuffers();
    ShowTimeLabel(true);
    m_engine->UpdateAlarmStates();
    m_engine->BuildScript(nullptr, true);
    m_engine->ClearPendingOutputs();
    EndProgress();
}

void zemCustomCalcSetupPage::ApplyRunAction(const zemCustomCalcRunState::Action& action)
{
    if (action.remakeButtons && m_run.IsEmulation())
        MakeRunButtons(action.pausePicture);
    if (action.timer == zemCustomCalcRunState::TIMER_START)
        m_runTimer.Start(RUN_PERIOD_MS);
    else if (action.timer == zemCustomCalcRunState::TIMER_STOP)
        m_runTimer.Stop();
}

void zemCustomCalcSetupPage::EmulationRunOnce()
{
    m_sheetEngine->RunOneStep();
    ShowTimeLabel(true);
    if (m_emuConfig)
        m_emuConfig->RefreshCurrentPage();
}

void zemCustomCalcSetupPage::OnStepOnce(wxCommandEvent&)
{
    EmulationRunOnce();
}

void zemCustomCalcSetupPage::OnRunTimer(wxTimerEvent&)
{
    // A run waits for the check on a worker (a store while running).
    if (m_checking)
        return;
    zemCustomCalcRunState::Action action;
    const bool run = m_run.Tick(action);
    ApplyRunAction(action);
    if (run)
        EmulationRunOnce();
}

void zemCustomCalcSetupPage::OnPlayPause(wxCommandEvent&)
{
    ApplyRunAction(m_run.PlayPause());
}

void zemCustomCalcSetupPage::PauseEmulation()
{
    ApplyRunAction(m_run.Pause());
}

void zemCustomCalcSetupPage::OnEmulationConfig(wxCommandEvent&)
{
    if (!m_emuHost)
        m_emuHost.reset(new zemCustomCalcEmuConfigPageHost(*this));
    m_emuConfig = zemCustomCalcEmuConfig::Toggle(this, m_emuHost.get(), &m_emuConfigOpen, m_emuConfig.get());
    // The window says which sheet it emulates.
    if (m_emuConfig && m_currentSheet)
        m_emuConfig->SetTitle(zemTranslate("Emulation Config: ") + m_currentSheet->name);
}

void zemCustomCalcSetupPage::OnReferenceCheckTimer(wxTimerEvent&)
{
    // Runs once per Extract, after the first sheet was shown (and checked,
    // when a check is under way).
    if (!m_sheetLoaded || m_checking)
        return;
    m_referenceTimer.Stop();
    // A page shown read-only stores nothing: it asks about no block and
    // repairs none.
    if (m_readOnlyPage)
        return;
    zemCustomCalcRunReferenceCheck(*this);
}
