#pragma once

#include <vector>

#include <wx/datetime.h>
#include <wx/thread.h>

#include "common/threads/zemProgressMonitor.h"

// One worker message; owned by whichever list holds it.
struct zemProgressMessage
{
    int type;
    wxString text;
    wxDateTime time; // local time with milliseconds
};

// Base of every worker run under the progress window; a worker's own work is
// Work(). The creator owns the object: it deletes it after the run, whatever
// the run did.
class ZEM_INTERFACE zemProgressThread : public wxThread, public zemProgressMonitor
{
    friend class zemProgressWindow;

public:
    zemProgressThread();
    ~zemProgressThread() override;

    void SetRange(unsigned int total, bool resetPosition) override;
    void SetPos(unsigned int position) override;
    void AddPos(int delta) override;
    void SetStatus(wxString text, bool log) override;
    void AddMessage(int type, wxString text) override;
    void SetError(wxString text) override;
    void EnableAbort(bool enable) override;
    bool IsAbortEnabled() override;
    bool IsCancelled() override;
    bool HasError() override;
    wxString GetErrorText() override;
    void NoteSent(wxString text) override;

    // Locked read of the position.
    unsigned int GetPos();

    // The progress window's side. Cancel is never undone; TakeMessages hands
    // over every pending message at once, and the caller owns them.
    void Cancel();
    std::vector<zemProgressMessage*> TakeMessages();

protected:
    // After the user's cancel the run has one outcome, whatever the worker
    // makes of it: the errors it reports (a channel's "Aborted!", the step it
    // could not finish) are no failure and no ERR line; the messages say
    // "Aborted!" once, here or at the end of the run. No step it starts after
    // the cancel shows: its status, its messages and its moves of the gauge
    // are dropped, so the heading and the gauge show where the run stopped.
    // A run that had failed before the cancel stays a failure, and so does
    // one whose channel fails on its own after it (the unit lost while a
    // release ran): its text stays. What the run had sent (NoteSent) follows
    // as its last word, at the run's end, after a cancel or any failure
    // (zemSentNoteTold words it for which).
    void TellCancelled();
    // Whether the run has noted something sent that stands.
    bool HasSentNote();
    // From here on the run's outcome stands: an Abort pressed later changes
    // nothing (the worker ends its run as it has decided, and the messages
    // and the caller agree with it). True when the run had been cancelled.
    bool SettleCancel();

    // The worker's body. An exception that escapes it (memory running out in
    // either deliverable) ends the run as a failure with a clear message; it
    // never leaves the thread.
    virtual ExitCode Work() = 0;

private:
    ExitCode Entry() final;
    void TellCancelledLocked();
    // A cancel that counts (none after a failure); under the lock.
    bool StoppedByCancel() const;
    // Whether an error text is a device command's own failure, not its cancel.
    static bool IsDeviceFailure(const wxString& text);

    wxSemaphore m_lock;
    unsigned int m_range = 0;
    unsigned int m_position = 0;
    wxString m_status;
    wxString m_errorText;
    bool m_error = false;
    // The status text the worker had set when the first error came (the step
    // that failed; empty before any), and that error's text.
    wxString m_failedStep;
    wxString m_firstErrorText;
    bool m_statusSet = false;
    bool m_cancelled = false;
    bool m_cancelSettled = false;
    bool m_cancelTold = false;
    // The last note of what had gone to the unit, and the note as the run's
    // end told it (empty until it did).
    wxString m_sentNote;
    wxString m_toldNote;
    // Workers that want no Abort button turn it off themselves.
    bool m_abortEnabled = true;
    std::vector<zemProgressMessage*> m_messages;
};
