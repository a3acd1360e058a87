#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <wx/timer.h>
#include <wx/weakref.h>

#include "customcalc/formula/zemCustomCalcSheetCheck.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/sheet/rules/zemCustomCalcPageRules.h"
#include "customcalc/sheet/zemCustomCalcGridHost.h"
#include "customcalc/testmode/zemCustomCalcLogBlocks.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcPlaces.h"
#include "customcalc/zemCustomCalcSheetQuestions.h"
#include "ids/zemIdChangeListener.h"
#include "ui/page/zemPage.h"
#include "ui/page/zemRefusingStorePage.h"
#include "ui/page/zemStoreSizeBound.h"

class zemCustomCalcEmuConfig;
class zemCustomCalcBlockDialogWindows;
class zemCustomCalcEquationDlg;
class zemCustomCalcEmuConfigPageHost;

class wxButton;
class wxCheckBox;
class wxComboBox;
class wxFlexGridSizer;
class wxStaticLine;
class wxStaticText;
class wxTextCtrl;
class zemCustomCalcEmuData;
class zemCustomCalcEngine;
class zemCustomCalcErrorsDlg;
class zemCustomCalcBlocks;
class zemCustomCalcGrid;
class zemLogBlock;
class zemCustomCalcSheet;

// The page that holds every calculation sheet of the setup and shows one
// at a time: the sheet selector with New, Rename, Delete and Setup, the
// editing row, the sheet and the status row with validation and the
// emulation run controls. It edits the setup's own 'CCAL' blocks; sheets
// made by New are its own until stored.
class zemCustomCalcSetupPage : public zemBasePage,
                               public zemCustomCalcGridHost,
                               public zemCustomCalcSheetNames,
                               public zemCustomCalcSheetQuestions,
                               public zemRefusingStorePage,
                               public zemStoreSizeBound,
                               public zemIdChangeListener
{
public:
    enum
    {
        ID_SELECTOR = 6001,
        ID_NEW = 6002,
        ID_RENAME = 6003,
        ID_DELETE = 6004,
        ID_CELL_NAME = 6005,
        ID_FORMAT_CELL = 6006,
        ID_EQUATION = 6007,
        ID_FORMULA = 6008,
        ID_GRID = 6009,
        ID_VALIDATE = 6010,
        ID_EMULATION = 6011,
        ID_ERROR_LIST = 6012,
        ID_PLAY_PAUSE = 6014,
        ID_STEP = 6015,
        ID_CONFIG = 6016,
        ID_RUN_TIMER = 6017,
        ID_SETUP = 6018,
        ID_REFERENCE_TIMER = 6019,
        ID_STATUS_TEXT = 6020,
        ID_SEPARATOR = 6021,
        ID_PROGRESS = 6022,
    };
    static constexpr int RUN_PERIOD_MS = 300;

    static zemBasePage* Create();
    ~zemCustomCalcSetupPage() override;

    // The page's clock for New (tests set a fixed one); none: the PC's.
    static void SetClock(std::function<wxDateTime()> clock);
    // Told every text the status row shows, in turn (tests follow a check's steps).
    void SetStatusObserver(std::function<void(const wxString&)> observer) { m_statusObserver = std::move(observer); }
    // The work from which a check runs on a worker under the progress window
    // (tests set a smaller one); 0 gives back ZEM_CUSTOMCALC_CHECK_WORKER_WORK.
    static void SetCheckWorkerWork(size_t work);

    // zemPage
    void CreateControls() override;
    void Extract() override;
    // Refused (StoreRefused) when the shown sheet does not compile or its
    // program does not load: nothing reaches the setup then.
    void Store() override;
    // A read of the setup frees the sheets the page edits: the shown one
    // goes on as the page's copy, the others are found again in the read.
    void IdsReplacing() override;
    void IdsReplaced() override;
    // Also false when the checked cells make a program that does not load;
    // the errors dialog then opens on the cells at fault.
    bool Validate() override;
    bool StoreRefused() const override { return m_storeRefused; }
    // The setup's other blocks and the shown sheet's cells as the grid holds
    // them, without the sheet's program: what its store leaves at least.
    uint64_t GetImageSizeBeforeStore() override;
    bool CheckAborted() const override { return m_checkAborted; }
    void SetReadOnly(bool readOnly) override;
    bool CanPrint() override { return true; }
    // The settings of every sheet, a protected sheet's cells behind its password.
    void Print(zemReport* report, wxProgressDialog* progress) override;

    // The window the trees send their drags to.
    wxWindow* GetSheetDropTarget() const;
    void SetDropOptions(uint32_t ids, uint32_t statusBits);
    uint32_t GetIdDropOptions() const { return m_idDropOptions; }
    uint32_t GetStatusDropOptions() const { return m_statusDropOptions; }

    // zemCustomCalcGridHost
    bool IsOpeningPending() const override { return m_loadPending; }
    // The sheet on display as a text ("place<TAB>name"), and back: the sheet
    // of that name, at that place where names repeat. A name no sheet has
    // leaves the page as it is.
    wxString ShownSheetView() const;
    void ShowSheetView(const wxString& view);
    void SetOpeningPending(bool pending) override { m_loadPending = pending; }
    bool IsSheetShown() const override { return m_sheetLoaded; }
    void SetSheetShown(bool shown) override { m_sheetLoaded = shown; }
    void LoadSheet(int index) override;
    int GetCurrentIndex() const override { return m_currentIndex; }
    const int32_t* GetCurrentIndexAddress() const override { return &m_currentIndex; }
    zemCustomCalcBlock* GetCurrentSheet() const override { return m_currentSheet; }
    const zemCustomCalcSheetNames* GetSheetNames() const override { return this; }
    void EnableSheetControls(bool enable) override;
    void EnableSheetChooser(bool enable) override;
    bool IsEmulationRunning() const override { return m_run.IsEmulationRunning(); }
    void HaltEmulation() override { PauseEmulation(); }
    void PauseEmulation() override;
    void ClearErrorList(zemCustomCalcTestMode&) override { ClearCellErrors(); }
    void RefreshErrorList() override;
    void BeginProgress(int range) override;
    void StepProgress(int count) override;
    void SetProgress(int position) override;
    void SetProgressText(const wxString& text) override;
    void EndProgress() override;
    bool IsProgressShown() const override { return m_progressShown; }
    void SetStatusText(const wxString& text) override;
    void ShowCellInfo(const wxString& text) override { SetStatusText(text); }
    void SetSelectionText(const wxString& text) override;
    wxTextCtrl* GetFormulaEditBox() const override { return m_formula; }
    void ShowFormulaEditBox(bool show) override;
    void SetEquationButtonLabel(const wxString& label) override;
    void FocusDragSourceTree(int dropMode) override;
    // New and Rename refuse an empty name with this.
    static wxString EmptyNameMessage();
    // The trees that drag onto the sheet, by what they drag.
    void SetDragSourceTrees(wxWindow* ids, wxWindow* logs, wxWindow* statusBits);
    int GetDropModeOfTree(const wxObject* tree) const override;

    // zemCustomCalcSheetNames
    int GetSheetCount() const override { return m_sheets.GetCount(); }
    wxString GetSheetName(int index) const override;

    // zemCustomCalcSheetView: the engine's redraws
    void RedrawCell(int, int) override {}
    void RedrawVisibleCells() override;

    // Sheet page operations.
    void ClearCellErrors();
    // The sheet switch: writes the current sheet back, compiles it and arms
    // the load of the selector's sheet. False when the compile refused it.
    bool SwitchSheet();
    // Whether Rename, Delete and Setup may change the current sheet: it is
    // loaded (past its password gate) on a page that is not read-only.
    bool CanChangeSheet() const;

    // State for the grid and tests.
    const zemCustomCalcSheetList& GetSheets() const { return m_sheets; }
    zemCustomCalcSheet& GetSheetModel() { return *m_model; }
    zemCustomCalcTestMode& GetEngine() { return *m_engine; }
    zemCustomCalcEmuData& GetEmuData() { return *m_emuData; }
    // The grid's blocks, linked to the engine and its emulation data.
    zemCustomCalcBlocks& GetSheetBlocks();
    const zemCustomCalcRunState& GetRunState() const { return m_run; }
    bool IsEmulationMode() const;
    // The equation helper (one at a time) and "Format Cells", for the page's
    // buttons and the grid's Ctrl+E and Ctrl+F.
    void OpenEquationDialog(zemCustomCalcGrid& grid);
    void OpenFormatDialog(zemCustomCalcGrid& grid);

    // zemCustomCalcSheetQuestions: the grid's dialogs over the grid, the
    // block dialogs through the page's block dialog windows.
    wxWindow* GetDialogParent() override;
    bool EditLogBlock(const zemLogBlock& logSetup, zemCustomCalcLogBlock& block, int index) override;
    bool EditRWBufBlock(zemCustomCalcRWBufBlock& block, int index) override;
    void OpenEquationDialog() override { OpenEquationDialog(*m_grid); }
    void OpenFormatDialog() override { OpenFormatDialog(*m_grid); }
    bool CheckPassword(bool forPrinting, wxWindow* windowToClose) override;
    zemCustomCalcEquationDlg* GetEquationDialog() const { return m_equationDlg.get(); }
    wxTimer& GetRunTimer() { return m_runTimer; }
    zemCustomCalcErrorsDlg* GetErrorsDialog() const { return m_errors; }
    wxComboBox* GetSelector() const { return m_selector; }
    wxTextCtrl* GetCellNameBox() const { return m_cellName; }
    wxStaticText* GetStatusTextCtrl() const { return m_statusText; }
    wxStaticText* GetTimeLabel() const { return m_timeLabel; }
    wxCheckBox* GetEmulationBox() const { return m_emulationBox; }
    wxButton* GetButton(int id) const;
    wxWindow* GetProgressWindow() const { return m_progress; }
    zemCustomCalcGrid* GetGrid() const { return m_grid; }
    // The grid's rows and columns.
    zemCustomCalcGridSize GetGridSize() const;
    bool IsEmuConfigOpen() const { return m_emuConfigOpen; }

    // Event handlers (public for tests, which send what a user does).
    void OnSheetSelected(wxCommandEvent& event);
    void OnNew(wxCommandEvent& event);
    void OnRename(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnSetup(wxCommandEvent& event);
    void OnCellNameEnter(wxCommandEvent& event);
    void OnFormulaChanged(wxCommandEvent& event);
    void OnFormulaSetFocus(wxFocusEvent& event);
    void OnFormulaKillFocus(wxFocusEvent& event);
    // After a write of the sheet: the formula box shows its cell again when
    // the write touched it.
    void FormulaBoxFollows(const zemCustomCalcSheetWrite& write);
    void OnFormatCell(wxCommandEvent& event);
    void OnEquation(wxCommandEvent& event);
    void OnErrorList(wxCommandEvent& event);
    void OnValidatePage(wxCommandEvent& event);
    void OnEmulationMode(wxCommandEvent& event);
    void OnStepOnce(wxCommandEvent& event);
    void OnPlayPause(wxCommandEvent& event);
    void OnEmulationConfig(wxCommandEvent& event);
    void OnRunTimer(wxTimerEvent& event);
    void OnReferenceCheckTimer(wxTimerEvent& event);

private:
    zemCustomCalcSetupPage();

    void TakeEngine();
    void Retire(wxWindow* window);
    void RebuildStatusRow(bool withProgress);
    void MakeRunButtons(bool pausePicture);
    void ApplyRunAction(const zemCustomCalcRunState::Action& action);
    void EmulationRunOnce();
    void ShowTimeLabel(bool show);
    bool CompilePass();
    // Ends a compile that found errors: the list and status say so; always false.
    bool CompileRefused();
    // The one road of both checks, Validate's and the store's: on the
    // window's thread, or, from the worker work on, on a worker under the
    // progress window with its Abort, over copies whose results the sheet
    // and engine take once it ran to its end. False when it did not (the
    // user aborted it, or it failed and the window said so): nothing changed.
    bool RunCheck(zemCustomCalcCheckKind kind, zemCustomCalcCheckSteps& steps, zemCustomCalcCheckOutcome& outcome);
    // Whether the checked program loads; when it does not, the errors
    // dialog opens on what the check found.
    bool ProgramLoaded(bool loads);
    void StorePass();
    void EmptyGrid();
    void ResizeGrid(int rows, int columns);
    void KeepGridSizes();
    void CloseEquationDialog();
    // The formula box's edit starts from the cursor cell as it is now.
    void NoteFocusCell();
    zemCustomCalcViewState GridView() const;
    void PickCell(int row, int column);
    void OnErrorsClosed();
    zemSetupData* SetupData();

    // Sheet state.
    bool m_loadPending = true;
    bool m_sheetLoaded = false;
    zemCustomCalcRunState m_run;
    bool m_emuConfigOpen = false;
    // Closing the emulation configuration destroys it: a weak reference.
    std::unique_ptr<zemCustomCalcEmuConfigPageHost> m_emuHost;
    wxWeakRef<zemCustomCalcEmuConfig> m_emuConfig;
    wxWeakRef<zemCustomCalcEquationDlg> m_equationDlg;
    wxWeakRef<wxWindow> m_idTree, m_logTree, m_statusTree;
    // The Log Data and RW Buffer block dialogs of the grid's block commands.
    std::unique_ptr<zemCustomCalcBlockDialogWindows> m_blockDialogs;
    wxTimer m_runTimer;
    wxTimer m_referenceTimer;
    bool m_progressShown = false;
    // The row shows a step of the work under way, which goes with the bar.
    bool m_statusIsProgress = false;
    zemCustomCalcProgressStrip m_strip;
    zemCustomCalcErrorsDlg* m_errors = nullptr;
    zemCustomCalcBlock* m_currentSheet = nullptr;
    int32_t m_currentIndex = -1;
    zemCustomCalcSheetList m_sheets;
    // The formula box's cell as it stood when the box took the focus: the
    // box's edit is one undo step from it to the cell as the box leaves it.
    zemCustomCalcCell m_focusCell;
    // Set while the formula box writes its cell: the box is not refreshed
    // inside its own change.
    bool m_boxWriting = false;
    // Shows the cursor cell afresh in the formula box whenever a write
    // touched it.
    std::unique_ptr<zemCustomCalcSheetListener> m_boxListener;
    std::function<void(const wxString&)> m_statusObserver;
    uint32_t m_idDropOptions = 0;
    uint32_t m_statusDropOptions = 0;
    bool m_readOnlyPage = false;
    // The last Store compiled nothing into the setup: the sheet's block
    // keeps what it had.
    bool m_storeRefused = false;
    // A check runs on a worker: the sheet, its engine and the page wait.
    bool m_checking = false;
    bool m_checkAborted = false;

    // The grid with the sheet model and engine it owns (taken from it, not
    // owned here), and the sheet's emulation data.
    zemCustomCalcGrid* m_grid = nullptr;
    // The sheet shown, its test mode and checker; the grid goes before it.
    std::unique_ptr<zemCustomCalcEngine> m_sheetEngine;
    // The engine's.
    zemCustomCalcSheet* m_model = nullptr;
    zemCustomCalcTestMode* m_engine = nullptr;
    std::unique_ptr<zemCustomCalcEmuData> m_emuData;
    // Fills the sheet's Log Data blocks from the emulated logs before each run.
    std::unique_ptr<zemCustomCalcLogBlocks> m_logBlocks;

    // Controls.
    wxFlexGridSizer* m_topRow = nullptr;
    wxFlexGridSizer* m_statusRow = nullptr;
    wxComboBox* m_selector = nullptr;
    wxButton* m_new = nullptr;
    wxButton* m_rename = nullptr;
    wxButton* m_delete = nullptr;
    wxButton* m_setup = nullptr;
    wxStaticText* m_timeLabel = nullptr;
    wxCheckBox* m_emulationBox = nullptr;
    wxTextCtrl* m_cellName = nullptr;
    wxButton* m_formatCell = nullptr;
    wxButton* m_equation = nullptr;
    wxTextCtrl* m_formula = nullptr;
    wxStaticText* m_statusText = nullptr;
    wxButton* m_errorList = nullptr;
    wxStaticLine* m_separator = nullptr;
    wxButton* m_validate = nullptr;
    wxButton* m_step = nullptr;
    wxButton* m_playPause = nullptr;
    wxButton* m_config = nullptr;
    wxWindow* m_progress = nullptr;

    wxDECLARE_EVENT_TABLE();
};
