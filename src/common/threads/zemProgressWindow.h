#pragma once

#include <memory>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "common/threads/zemProgressThread.h"

class wxButton;
class wxCheckBox;
class wxGauge;
class wxListCtrl;
class wxStaticText;
class wxListEvent;
class wxMouseEvent;
class zemHtmlStaticText;

// Style bits of zemRunProgressTask and zemProgressWindow.
enum zemProgressStyle
{
    ZEM_PROGRESS_ABORT = 0x01,             // Abort button
    ZEM_PROGRESS_SHOW_MESSAGES_BOX = 0x02, // "Show Messages" check box
    ZEM_PROGRESS_AUTO_CLOSE_BOX = 0x04,    // "Auto close" check box
    ZEM_PROGRESS_LIST = 0x08,              // message list
    ZEM_PROGRESS_MESSAGES_SHOWN = 0x10,    // messages shown at start
    ZEM_PROGRESS_AUTO_CLOSE = 0x20,        // auto close ticked at start
    ZEM_PROGRESS_CLOSE_AT_END = 0x40       // close when the worker ends, whatever the outcome
};

enum
{
    ZEM_ID_PROGRESS_LIST = 6013,
    ZEM_ID_PROGRESS_ABORT = 6014,
    ZEM_ID_PROGRESS_SHOW_MESSAGES = 6015,
    ZEM_ID_PROGRESS_TIMER = 6016,
    ZEM_ID_PROGRESS_AUTO_CLOSE = 6017,
    ZEM_ID_PROGRESS_SAVE = 5003,
    ZEM_ID_PROGRESS_COPY = 5032,
    ZEM_ID_PROGRESS_CLEAR = 5034,
    ZEM_ID_PROGRESS_COPY_ON_CLOSE = 5036
};

// Runs the worker under a modal progress window and returns true when it was
// neither aborted nor failed. The worker stays the caller's, who deletes it
// afterwards, also when it could not be started.
bool zemRunProgressTask(wxWindow* parent, const wxString& title, zemProgressThread* worker, int style);

// The modal window of a worker. It polls the worker's state on the GUI thread
// every 10 ms without waiting for its lock; the worker never touches it.
class zemProgressWindow : public wxDialog
{
public:
    zemProgressWindow(wxWindow* parent, wxWindowID id, const wxString& title, zemProgressThread* worker, int style);
    ~zemProgressWindow() override;

    // Starts the worker, shows the window modally and waits for the worker's end.
    bool Run();
    // Lays the controls out over the client area, never below their minimum.
    bool Layout() override;

    void ShowMessages(bool show);
    void SetRange(unsigned int total);
    void SetStatusText(const wxString& text);
    // Every message taken so far, one "[TYPE] hh:mm:ss.mmm | text\r\n" line each.
    wxString MessagesText() const;
    static wxString MessageLine(const zemProgressMessage& message);
    // Writes MessagesText as UTF-8; false when the file cannot be written.
    bool SaveMessagesTo(const wxString& path) const;

    double GetGaugeDivisor() const { return m_divisor; }
    wxGauge* GetGauge() const { return m_gauge; }
    zemHtmlStaticText* GetStatusLabel() const { return m_statusLabel; }
    zemHtmlStaticText* GetPercentLabel() const { return m_percentLabel; }
    wxListCtrl* GetMessageList() const { return m_list; }
    wxButton* GetAbortButton() const { return m_abort; }
    wxCheckBox* GetShowMessagesBox() const { return m_showMessages; }
    wxCheckBox* GetAutoCloseBox() const { return m_autoClose; }
    // Shown once a run has failed (hidden before): the step that failed, then
    // its first error, whole and wrapped to the window's width. After an
    // Abort, what the run had sent to the unit.
    wxStaticText* GetFailureLabel() const { return m_failure; }
    // The failure label's text before wrapping.
    const wxString& GetFailureText() const { return m_failureText; }
    size_t GetMessageCount() const { return m_messages.size(); }
    // Whether the poll has seen the worker's end and shown it.
    bool HasEnded() const { return m_ended; }

protected:
    void OnTimer(wxTimerEvent& event);
    void OnAbort(wxCommandEvent& event);
    void OnShowMessages(wxCommandEvent& event);
    void OnAutoClose(wxCommandEvent& event);
    void OnListRightClick(wxMouseEvent& event);
    void OnSaveMessages(wxCommandEvent& event);
    void OnCopyMessages(wxCommandEvent& event);
    void OnClearMessages(wxCommandEvent& event);
    void OnCopyOnClose(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnClose(wxCloseEvent& event);

private:
    void UpdatePercent();
    // Lays the controls out again after one of them changed its size.
    void FitContent();
    void SetPosition(unsigned int position);
    void AppendRows(std::vector<zemProgressMessage*>& taken, bool scrollToProblem);
    void CopyToClipboard() const;
    void ShowFailure(const wxString& step, const wxString& detail, const wxString& sent = wxString());
    void WrapFailure();
    bool WorkerEnded() const;

    zemHtmlStaticText* m_statusLabel = nullptr;
    wxGauge* m_gauge = nullptr;
    zemHtmlStaticText* m_percentLabel = nullptr;
    wxStaticText* m_failure = nullptr;
    wxString m_failureText;
    int m_failureWidth = 0; // the width the failure label was wrapped to
    wxListCtrl* m_list = nullptr;
    wxButton* m_abort = nullptr;
    wxCheckBox* m_showMessages = nullptr;
    wxCheckBox* m_autoClose = nullptr;
    wxTimer m_timer;
    zemProgressThread* m_worker;
    unsigned int m_total = 0;
    unsigned int m_position = 0;
    double m_divisor = 1;
    wxString m_status;
    bool m_aborted = false;
    bool m_error = false;
    bool m_autoCloseOn;
    bool m_messagesShown = false;
    bool m_copyOnClose = false;
    int m_style;
    std::vector<std::unique_ptr<zemProgressMessage>> m_messages;
    bool m_ended = false;
    bool m_started = false;
};
