#pragma once

#include <memory>

#include <wx/stopwatch.h>
#include <wx/timer.h>

#include "report/zemTabPageWnd.h"
#include "zemProcessMonData.h"

class wxButton;
class wxStaticText;
class zemComms;
class zemProcessMonGraph;
class zemProcessMonPanel;
struct zemMemoryHandle;

// The tab page that profiles a connected unit's threads: Start has the unit
// record into a block of its memory, Finish reads the samples back into the
// graph. No channel stays open between the two; each runs its commands under
// the progress window.
class zemProcessMonitorWnd : public zemTabPageWnd
{
public:
    enum
    {
        ID_START = 6000,
        ID_FINISH = 6001,
        ID_ZOOM_IN = 6002,
        ID_ZOOM_OUT = 6003,
        ID_CLEAR_SELECTION = 6004,
        ID_TIMER = 6005,
    };

    zemProcessMonitorWnd(zemUnit* unit, wxWindow* parent);
    ~zemProcessMonitorWnd() override;

    zemProcessMonGraph* GetGraph() const { return m_graph; }
    // Closed while profiling: the unit stops recording and frees its block
    // under the progress window, before the page goes.
    void CloseView(wxCloseEvent& event) override;

private:
    void OnStart(wxCommandEvent& event);
    void OnFinish(wxCommandEvent& event);
    void OnZoomIn(wxCommandEvent& event);
    void OnZoomOut(wxCommandEvent& event);
    void OnClearSelection(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnSize(wxSizeEvent& event);

    // Closes (when opened) and releases a channel on every way out.
    struct ChannelGuard
    {
        zemComms* channel = nullptr;
        bool open = false;
        ~ChannelGuard();
    };
    // A new channel, or null after telling the user.
    zemComms* GetChannel(bool quiet = false);
    bool TakeChannel(ChannelGuard& guard);
    void ForgetHandle();

    wxButton* m_start = nullptr;
    wxButton* m_finish = nullptr;
    zemProcessMonGraph* m_graph = nullptr;
    zemProcessMonPanel* m_names = nullptr;
    wxStaticText* m_status = nullptr;
    zemMapStringToInt m_threads;
    zemMemoryHandle* m_handle = nullptr;
    uint32_t m_capacity = 0;
    wxTimer m_timer;
    wxStopWatch m_watch;
};

// Installs the window's maker for the unit's "Process Monitor" tool.
void zemInstallProcessMonitorWindow();
