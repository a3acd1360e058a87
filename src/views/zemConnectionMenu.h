#pragma once

#include <cstdint>
#include <vector>

#include <wx/panel.h>

#include "report/zemTabPageWnd.h"

class wxButton;
class zemTabFrameDialog;
class zemUnitMenuEntry;

enum : int
{
    zemID_OPS_READ_SETUP = 6011,
    zemID_OPS_LOG_OFF = 6012,
    zemID_OPS_UNIT_INFO = 6021,
    zemID_OPS_METER_ROUTING = 6022,
};

// Capability bits of a unit and the reading buttons they add.
enum : uint32_t
{
    zemCAP_EVENTS = 0x01,
    zemCAP_ALARMS = 0x02,
    zemCAP_LOG_DATA = 0x04,
    zemCAP_RW_BUFFERS = 0x08,
    zemCAP_ALARM_LIST = 0x10,
    zemCAP_ALARM_DETAILS = 0x20,
    zemCAP_CLEAR_RW_BUFFERS = 0x40,
};

// One entry of the operations column, top to bottom.
struct zemOperationsItem
{
    enum Kind
    {
        Button,
        Line,
        Gap // 5 pixels between two buttons
    };
    Kind kind;
    wxString label;
    int id = wxID_ANY;       // the fixed buttons' window ids
    uint32_t capability = 0; // a reading button's capability bit
    int tool = -1;           // index among the tool entries of a tool's button or line
};

// The column for a unit's capabilities and tool labels ("-" a line, kept only
// after a button).
std::vector<zemOperationsItem> zemOperationsMenuItems(uint32_t capabilities, const std::vector<wxString>& toolLabels);

// The first tab of a connected unit's window: what the host knows of the unit
// and one button per operation. Reading operations open their results as new
// tabs of the unit window.
class zemConnectionMenu : public zemTabPageWnd
{
public:
    zemConnectionMenu(zemTabFrameDialog* unitWindow, zemUnit* unit, wxWindow* parent, wxWindowID id = wxID_ANY,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                      const wxString& name = wxASCII_STR(wxPanelNameStr));
    ~zemConnectionMenu() override;

    void CreateToolBar(wxToolBar* toolBar, wxWindow* tabFrame) override;
    bool Reload() override;
    virtual void UpdateLayout();

    // Reads the system information over a channel of its own and saves it
    // at `path`; every outcome is shown in a message box.
    void SaveSystemInfoTo(const wxString& path);

    const std::vector<zemUnitMenuEntry*>& GetToolEntries() const { return m_tools; }
    // The operation buttons and lines in column order (lines as null).
    const std::vector<wxWindow*>& GetColumn() const { return m_column; }

protected:
    void OnSize(wxSizeEvent& event);
    void OnReadSetup(wxCommandEvent& event);
    void OnLogOffAndClose(wxCommandEvent& event);
    void SaveSystemInfo(wxCommandEvent& event);
    void OnMeterRouting(wxCommandEvent& event);
    void OnReadEvents(wxCommandEvent& event);
    void OnReadAlarms(wxCommandEvent& event);
    void OnReadAlarmList(wxCommandEvent& event);
    void OnReadAlarmDetails(wxCommandEvent& event);
    void OnReadLogData(wxCommandEvent& event);
    void OnReadRWBuffers(wxCommandEvent& event);
    void OnClearRWBuffers(wxCommandEvent& event);
    void OnToolEntry(wxCommandEvent& event);

private:
    void BuildControls();
    // Adds a read view when its Reload succeeds; destroys it otherwise.
    void AddReadView(zemTabPageWnd* view, const wxString& title, bool titleFromView = false);

    zemTabFrameDialog* m_unitWindow;
    uint32_t m_capabilities = 0;
    std::vector<zemUnitMenuEntry*> m_tools;
    std::vector<wxWindow*> m_column;

    wxDECLARE_EVENT_TABLE();
};
