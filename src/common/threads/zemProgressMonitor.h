#pragma once

#include <wx/string.h>

#include "common/plugin/zemExport.h"

// How a worker (and the device channel it lends this to) reports progress and
// learns of a cancel. Slot order is part of the plug-in ABI; append only.
class ZEM_INTERFACE zemProgressMonitor
{
public:
    virtual ~zemProgressMonitor() {}
    virtual void SetRange(unsigned int total, bool resetPosition) = 0;
    virtual void SetPos(unsigned int position) = 0;
    virtual void AddPos(int delta) = 0;
    virtual void SetStatus(wxString text, bool log) = 0;
    virtual void AddMessage(int type, wxString text) = 0;
    virtual void SetError(wxString text) = 0;
    virtual void EnableAbort(bool enable) = 0;
    virtual bool IsAbortEnabled() = 0;
    virtual bool IsCancelled() = 0;
    virtual bool HasError() = 0;
    virtual wxString GetErrorText() = 0;
    // What the command going out to the unit now changes there, as a
    // sentence for the user. An Abort cannot take it back: after the user's
    // Abort the run ends with it, once, after "Aborted!". A later note
    // replaces the earlier one, so a worker going down a list notes the list
    // so far; an empty one says that the unit was put back as it was.
    virtual void NoteSent(wxString text) = 0;
};

// Notes what the changing command about to go out sends, unless the run is
// cancelled already: then nothing goes (the channel sends nothing after a
// cancel), and the answer is false.
inline bool zemNoteSending(zemProgressMonitor* monitor, const wxString& text)
{
    if (!monitor)
        return true;
    if (monitor->IsCancelled())
        return false;
    monitor->NoteSent(text);
    return true;
}

// A monitor that only answers whether to stop: what a channel lent to work
// with no progress of its own needs. Reports go nowhere.
class zemCancelOnlyMonitor : public zemProgressMonitor
{
public:
    void SetRange(unsigned int, bool) override {}
    void SetPos(unsigned int) override {}
    void AddPos(int) override {}
    void SetStatus(wxString, bool) override {}
    void AddMessage(int, wxString) override {}
    void SetError(wxString) override {}
    void EnableAbort(bool) override {}
    bool IsAbortEnabled() override { return true; }
    bool HasError() override { return false; }
    wxString GetErrorText() override { return wxString(); }
    // It runs no window: nobody to tell.
    void NoteSent(wxString) override {}
};

enum zemProgressMessageType
{
    ZEM_MSG_OK = 0,
    ZEM_MSG_NO = 1,
    ZEM_MSG_INFO = 2,
    ZEM_MSG_WARN = 3,
    ZEM_MSG_ERR = 4
};
