#pragma once

#include <cstdint>
#include <vector>

#include <wx/calctrl.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>

#include "customcalc/sheet/rules/zemCustomCalcEmuConfigRules.h"
#include "customcalc/zemCustomCalcPlaces.h"

class wxButton;

class wxCheckBox;
class wxChoice;
class wxGrid;
class wxPanel;
class wxScrolledWindow;
class wxSizer;
class wxTextCtrl;
class zemCustomCalcEmuData;
class zemCustomCalcTestMode;
class zemFlowComputer;
class zemGTabBase;
class zemHtmlStaticText;
struct zemCustomCalcEmuLog;

// What the emulation dialog reaches of its sheet: the emulation objects and
// the sheet page's state. The sheet page implements it over its grid.
class zemCustomCalcEmuConfigHost
{
public:
    virtual ~zemCustomCalcEmuConfigHost() = default;
    virtual zemCustomCalcTestMode& GetTestMode() = 0;
    virtual zemCustomCalcEmuData& GetEmuData() = 0;
    virtual zemFlowComputer* GetUnit() = 0;
    virtual bool IsEmulationMode() = 0;
    // Playing, not paused, not halted by an error.
    virtual bool IsEmulationRunning() = 0;
    // The emulated date/time label of the sheet page.
    virtual void SetStatusText(const wxString& text) = 0;
    // The Log Data blocks read their emulated logs again.
    virtual void SyncLogData() = 0;
    // The Log Data blocks linked to an emulated log drop the records they hold.
    virtual void ClearLogBlockRecords(size_t logIndex) = 0;
};

// The records view of the "Log Data" page: a virtual list of one emulated
// log's records, formatted only when painted.
class zemFastBigListCtrl : public wxListCtrl
{
public:
    // The host is not owned.
    zemFastBigListCtrl(wxWindow* parent, wxWindowID id, zemCustomCalcEmuConfigHost* host);
    // Shows the emulated log of that name, found again at every use: the
    // sheet's roads add to the list of emulated logs and take from its
    // middle. The item count becomes its number of records.
    void SetLog(const wxString& name);
    // Shows nothing.
    void ClearLog();
    // The log shown, or null (none, or none of that name any more).
    const zemCustomCalcEmuLog* GetLog() const;
    wxString OnGetItemText(long item, long column) const override;

private:
    zemCustomCalcEmuConfigHost* m_host;
    bool m_showing = false;
    wxString m_name;
};

// The modeless dialog in which the emulated unit a sheet runs against is
// prepared: date/time and stepping, ids, status bits, R/W buffers, logs and
// the generated program. Every control writes into the emulation objects
// at once; there is no OK or Cancel. Its log and buffer choices offer what
// the sheet's blocks read and name their entries by what they show: after
// every write of the sheet (rows deleted, blocks placed, cleared or
// repaired) a choice whose list changed is filled again, on the entry it
// showed while that is still there.
class zemCustomCalcEmuConfig : public wxDialog, private zemCustomCalcSheetListener
{
public:
    enum Page
    {
        PAGE_MISC = 0,
        PAGE_IDS = 1,
        PAGE_STATUS_BITS = 2,
        PAGE_LOG_DATA = 3,
        PAGE_RW_BUFFERS = 4,
        PAGE_LUA_SCRIPT = 5,
    };
    enum
    {
        ID_MISC = 6050,
        ID_IDS = 6051,
        ID_STATUS_BITS = 6052,
        ID_RW_BUFFERS = 6053,
        ID_LOG_DATA = 6054,
        ID_LIST = 6055,
        ID_STATIC_VALUE = 6056,
        ID_INITIALISE_SELECTED = 6057,
        ID_SET_SELECTION_VALUES = 6058,
        ID_RESET_ALL = 6059,
        ID_SET_ALARMS = 6060,
        ID_CLEAR_ALARMS = 6061,
        ID_LUA_SCRIPT = 6062,
        ID_REFRESH_SCRIPT = 6063,
        ID_LOG_CHOICE = 6064,
        ID_LOG_VIEW = 6065,
        ID_CLEAR_LOG = 6067,
        ID_RW_CHOICE = 6068,
        ID_RW_VIEW = 6069,
        ID_RW_SET_USED = 6070,
        ID_RW_EXPORT = 6071,
        ID_RW_IMPORT = 6072,
        ID_CLEAR_DATA = 6073,
        ID_SET_TIME = 6074,
        ID_PAGE_FREQUENCY = 6075,
        ID_SPECIFIC_FREQUENCY = 6076,
        ID_FREQUENCY = 6077,
        ID_AUTO_GENERATE = 6078,
        ID_GENERATE = 6079,
        ID_ADD_PERIOD = 6080,
        ID_UPDATE = 6081,
    };

    // The host is not owned; the open flag is the opener's and is cleared
    // when the window is closed.
    zemCustomCalcEmuConfig(wxWindow* parent, zemCustomCalcEmuConfigHost* host, const wxPoint& position,
                           const wxSize& size, bool* openFlag);

    // After each emulation step of the sheet page.
    void RefreshCurrentPage();
    // Stores the "ID's" panel into the emulated id it shows, as the window's
    // close does; the page calls it before its sheet takes the engine's ids.
    void StoreShownId();
    // The engine's lists were replaced (another sheet, the same one read
    // again) or shortened: the current page is built again over them.
    void FollowSheet();
    // The logs and buffers the sheet's blocks read, as the choices offer
    // them: the choice of the shown page is filled again when they changed.
    void FollowLists();

    int GetCurrentPage() const { return m_page; }
    void ShowPage(int page);
    void ShowMiscPage();
    void ShowIdsPage();
    void ShowStatusBitsPage();
    void ShowLogConfigView(int choice);
    void ShowLogRecordsView(int choice);
    void ShowRWBuffersPage();
    void ShowLuaScriptPage();

    // Controls, for the sheet page's tests.
    wxListCtrl* GetList() const { return m_list; }
    zemFastBigListCtrl* GetRecordList() const { return m_records; }
    wxTextCtrl* GetScriptText() const { return m_script; }
    wxGrid* GetGrid() const { return m_grid; }
    wxChoice* GetPeriodChoice(int row) const { return row == 0 ? m_regeneratePeriod : m_addPeriod; }
    wxCalendarCtrl* GetCalendar() const { return m_calendar; }
    wxChoice* GetTimeChoice(int field) const { return m_time[field]; }
    wxString GetTimeText() const;
    void SetCalendarDate(const wxDateTime& when);
    bool IsRecordsView() const { return m_recordsView; }
    // The file parts of "Export As *.tsv" and "Import From *.tsv", after
    // their file dialogs.
    bool ExportTSVTo(const wxString& path);
    void ImportTSVFrom(const wxString& path, bool skipFirstRow, bool skipFirstColumn);

    // The page opener's "Config": the first press makes and shows the
    // dialog over the page, the next closes it. Returns the open dialog.
    static zemCustomCalcEmuConfig* Toggle(wxWindow* page, zemCustomCalcEmuConfigHost* host, bool* openFlag,
                                          zemCustomCalcEmuConfig* open);

private:
    void BeginPage(int page);
    void EndPage();
    wxSizer* Heading(const wxString& text);
    void AddNameArea();
    void BuildSettingsPanel(const wxString& heading);
    void EnableDetailControls(bool enable);
    void LoadPanel(const zemCustomCalcEmuValueSettings& settings, const wxString& name);
    zemEmuConfigRules::ValueSettingsPanel ReadPanel() const;
    std::vector<long> SelectedRows() const;
    void SelectFirstRow();
    // The test mode's record index a row shows.
    long RecordOf(long row) const;
    zemCustomCalcEmuValueSettings* SettingsOf(long record, double** value);
    void StoreShown();
    void ShowTime();
    void Rerun();
    // Links the sheet's Log Data blocks to their emulated logs, making the
    // missing ones, when the sheet could be re-run.
    void LinkLogs();
    void RerunRegenerating();
    void FillLogChoice(int choice);
    std::vector<size_t> UsedLogs() const;
    std::vector<wxString> UsedLogNames() const;
    std::vector<uint16_t> UsedBufferNumbers() const;
    void SheetWritten(const zemCustomCalcSheetWrite& write) override;
    zemCustomCalcEmuLog* SelectedLog();
    zemCustomCalcEmuRWBuffer* ShownBuffer();
    // The grid's table over the shown buffer.
    zemGTabBase* MakeBufferTable();

    void OnPageButton(wxCommandEvent& event);
    void OnListSelection(wxListEvent& event);
    void OnStaticValue(wxCommandEvent& event);
    void OnInitialiseSelected(wxCommandEvent& event);
    void OnSetSelectionValues(wxCommandEvent& event);
    void OnResetAll(wxCommandEvent& event);
    void OnSetAlarms(wxCommandEvent& event);
    void OnClearAlarms(wxCommandEvent& event);
    void OnRefreshScript(wxCommandEvent& event);
    void OnLogSelected(wxCommandEvent& event);
    void OnToggleLogView(wxCommandEvent& event);
    void OnClearLog(wxCommandEvent& event);
    void OnRWBufferSelected(wxCommandEvent& event);
    void OnRWBufferView(wxCommandEvent& event);
    void OnSetUsedFromInitial(wxCommandEvent& event);
    void OnExportTSV(wxCommandEvent& event);
    void OnImportTSV(wxCommandEvent& event);
    void OnClearData(wxCommandEvent& event);
    void OnSetTime(wxCommandEvent& event);
    void OnTimeStep(wxCommandEvent& event);
    void OnAutoGenerate(wxCommandEvent& event);
    void OnGenerate(wxCommandEvent& event);
    void OnAddPeriod(wxCommandEvent& event);
    void OnUpdate(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnClose(wxCloseEvent& event);

    zemCustomCalcEmuConfigHost* m_host;
    bool* m_openFlag;
    int m_page = PAGE_MISC;
    long m_shownRow = -1;
    long m_shownRecord = -1;
    bool m_recordsView = false;
    // The log and the buffer shown, by name and number: found again at every
    // use, as the lists change under the window.
    bool m_logSelected = false;
    wxString m_selectedLog;
    int m_shownBuffer = -1; // a buffer number, -1 none

    wxSizer* m_left = nullptr;
    wxSizer* m_right = nullptr;
    wxPanel* m_listPanel = nullptr;
    wxScrolledWindow* m_detailsPanel = nullptr;
    wxSizer* m_listSizer = nullptr;
    wxSizer* m_detailsSizer = nullptr;

    // Controls of the current page; null when the page has none.
    wxListCtrl* m_list = nullptr;
    zemFastBigListCtrl* m_records = nullptr;
    wxTextCtrl* m_script = nullptr;
    wxGrid* m_grid = nullptr;
    zemGTabBase* m_table = nullptr;
    zemHtmlStaticText* m_name = nullptr;
    wxChoice* m_regeneratePeriod = nullptr;
    wxChoice* m_addPeriod = nullptr;
    wxChoice* m_frequency = nullptr;
    wxCheckBox* m_pageFrequency = nullptr;
    wxCheckBox* m_specificFrequency = nullptr;
    wxCheckBox* m_autoGenerate = nullptr;
    wxCalendarCtrl* m_calendar = nullptr;
    wxChoice* m_time[3] = {nullptr, nullptr, nullptr};
    wxWindow* m_timeText = nullptr;
    wxChoice* m_logChoice = nullptr;
    wxButton* m_logView = nullptr;
    wxButton* m_clearLog = nullptr;
    wxChoice* m_bufferChoice = nullptr;
    wxChoice* m_bufferView = nullptr;
    std::vector<uint16_t> m_bufferNumbers;
    // The value-settings panel.
    wxTextCtrl* m_initialValue = nullptr;
    wxCheckBox* m_static = nullptr;
    wxTextCtrl* m_maximum = nullptr;
    wxTextCtrl* m_minimum = nullptr;
    wxTextCtrl* m_seed = nullptr;
    wxChoice* m_limitMode = nullptr;
    wxChoice* m_stepMode = nullptr;
    wxCheckBox* m_integer = nullptr;
    wxTextCtrl* m_randomMaximum = nullptr;
    wxTextCtrl* m_randomMinimum = nullptr;
    std::vector<wxWindow*> m_settingsButtons;
    std::vector<wxWindow*> m_alarmButtons;

    wxDECLARE_EVENT_TABLE();
};
