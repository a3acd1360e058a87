/*
 * Carries a worker's progress from its own thread to the window that shows it. The worker's
 * reports change plain fields and a message list under one semaphore, and the window's timer reads
 * the same fields under that semaphore, so neither side calls the other directly. Entry runs Work,
 * turns an escaped exception into an error and then adds the closing messages. Nearly every report
 * first asks StoppedByCancel, which is how a cancel freezes what the window shows.
 */
#include "common/threads/zemProgressThread.h"

#include <cxxabi.h>
#include <exception>
#include <new>

#include "common/threads/zemClock.h"
#include "common/threads/zemSentNote.h"
#include "common/zemCommon.h"

namespace
{
// Holds the semaphore for a scope, so early returns release it too. A semaphore knows no owner: a
// second Hold on the same thread would wait forever, so code already under the lock may call only
// TellCancelledLocked, StoppedByCancel and the like, which take no lock.
class Hold
{
public:
    explicit Hold(wxSemaphore& lock) : m_lock(lock) { m_lock.Wait(); }
    ~Hold() { m_lock.Post(); }

private:
    wxSemaphore& m_lock;
};
} // namespace

zemProgressThread::zemProgressThread()
    : wxThread(wxTHREAD_JOINABLE), m_lock(1, 1), m_status(zemTranslate("Initializing..."))
{
}

wxThread::ExitCode zemProgressThread::Entry()
{
    ExitCode code = nullptr;
    try
    {
        code = Work();
    }
    catch (abi::__forced_unwind&)
    {
        // This handler has to stand before catch (...), which would otherwise swallow the
        // unwinding and report a cancelled thread as a failed operation.
        throw; // the thread is being cancelled: let the unwinding finish
    }
    catch (const std::bad_alloc&)
    {
        SetError(zemTranslate("Not enough memory to complete the operation."));
    }
    catch (const std::exception& e)
    {
        SetError(zemTranslate("The operation failed: ") + wxString::FromUTF8(e.what()));
    }
    catch (...)
    {
        SetError(zemTranslate("The operation failed."));
    }
    // Runs before the block below because it takes the lock itself, and so that "Aborted!"
    // precedes the sent note in the list.
    TellCancelled();
    {
        Hold hold(m_lock);
        // Aborted or failed, the run ends with what it had sent, worded for
        // which; a run that ended well has nothing to own up to.
        if ((m_cancelled || m_error) && !m_sentNote.empty())
        {
            m_toldNote = zemSentNoteTold(m_sentNote, m_error);
            m_messages.push_back(new zemProgressMessage{ZEM_MSG_WARN, m_toldNote, zemGetClock().Now()});
        }
    }
    return code;
}

zemProgressThread::~zemProgressThread()
{
    // Only messages nobody took are left here; those swapped out belong to the taker.
    Hold hold(m_lock);
    for (zemProgressMessage* message : m_messages)
        delete message;
    m_messages.clear();
}

// For example, "(Unit::Read) timeout" is a failure, while "(Unit::Read) Aborted!" and "Disk full"
// are not.
bool zemProgressThread::IsDeviceFailure(const wxString& text)
{
    // A cancelled command says "Aborted!" (after its class and operation,
    // at times); one that failed on its own names them and why it failed.
    return text.StartsWith("(") && text.Find("::") != wxNOT_FOUND && text.Find(')') != wxNOT_FOUND &&
           text.Find("Aborted") == wxNOT_FOUND;
}

bool zemProgressThread::StoppedByCancel() const
{
    return m_cancelled && !m_error;
}

void zemProgressThread::SetRange(unsigned int total, bool resetPosition)
{
    Hold hold(m_lock);
    if (StoppedByCancel())
        return;
    m_range = total;
    if (resetPosition)
        m_position = 0;
}

void zemProgressThread::SetPos(unsigned int position)
{
    Hold hold(m_lock);
    if (StoppedByCancel())
        return;
    m_position = position;
}

void zemProgressThread::AddPos(int delta)
{
    Hold hold(m_lock);
    if (StoppedByCancel())
        return;
    // The cast keeps negative steps working through unsigned wraparound: position 10 with delta -3
    // gives 7.
    m_position += (unsigned int)delta;
}

void zemProgressThread::SetStatus(wxString text, bool log)
{
    Hold hold(m_lock);
    if (StoppedByCancel())
        return;
    m_status = text;
    m_statusSet = true;
    if (log)
        m_messages.push_back(new zemProgressMessage{ZEM_MSG_INFO, text, zemGetClock().Now()});
}

void zemProgressThread::AddMessage(int type, wxString text)
{
    Hold hold(m_lock);
    // After a cancel an error becomes the single "Aborted!" line, and other types are dropped.
    if (type == ZEM_MSG_ERR && StoppedByCancel())
        TellCancelledLocked();
    else if (!StoppedByCancel())
        m_messages.push_back(new zemProgressMessage{type, text, zemGetClock().Now()});
}

void zemProgressThread::TellCancelled()
{
    Hold hold(m_lock);
    if (m_cancelled && !m_error)
        TellCancelledLocked();
}

void zemProgressThread::TellCancelledLocked()
{
    if (m_cancelTold)
        return;
    m_cancelTold = true;
    m_messages.push_back(new zemProgressMessage{ZEM_MSG_INFO, zemTranslate("Aborted!"), zemGetClock().Now()});
}

void zemProgressThread::SetError(wxString text)
{
    {
        Hold hold(m_lock);
        // A device's own failure passes this test even after a cancel. Setting m_error then makes
        // StoppedByCancel false, so the ERR line below is logged.
        if (m_cancelled && !m_error && !IsDeviceFailure(text))
        {
            // What the cancel stopped is no failure of the run.
            TellCancelledLocked();
            return;
        }
        if (!m_error)
        {
            // Until the worker sets a status, m_status holds only the constructor's text, which
            // names no step.
            m_failedStep = m_statusSet ? m_status : wxString();
            m_firstErrorText = text;
        }
        m_error = true;
        m_errorText = text;
    }
    // Called after the inner scope has released the lock, since AddMessage takes it again.
    AddMessage(ZEM_MSG_ERR, text);
}

void zemProgressThread::NoteSent(wxString text)
{
    Hold hold(m_lock);
    // A deep copy: the window's thread reads the note.
    m_sentNote = wxString(text.wc_str(), text.length());
}

bool zemProgressThread::HasSentNote()
{
    Hold hold(m_lock);
    return !m_sentNote.empty();
}

void zemProgressThread::EnableAbort(bool enable)
{
    Hold hold(m_lock);
    m_abortEnabled = enable;
}

bool zemProgressThread::IsAbortEnabled()
{
    Hold hold(m_lock);
    return m_abortEnabled;
}

bool zemProgressThread::IsCancelled()
{
    Hold hold(m_lock);
    return m_cancelled;
}

bool zemProgressThread::HasError()
{
    Hold hold(m_lock);
    return m_error;
}

wxString zemProgressThread::GetErrorText()
{
    Hold hold(m_lock);
    // A deep copy: the worker's string must share no buffer with the caller's.
    return wxString(m_errorText.wc_str(), m_errorText.length());
}

unsigned int zemProgressThread::GetPos()
{
    Hold hold(m_lock);
    return m_position;
}

void zemProgressThread::Cancel()
{
    Hold hold(m_lock);
    if (!m_cancelSettled)
        m_cancelled = true;
}

bool zemProgressThread::SettleCancel()
{
    // Setting the flag and reading the cancel under one lock leaves no gap: an Abort either came
    // first and is returned, or is ignored by Cancel.
    Hold hold(m_lock);
    m_cancelSettled = true;
    return m_cancelled;
}

std::vector<zemProgressMessage*> zemProgressThread::TakeMessages()
{
    Hold hold(m_lock);
    std::vector<zemProgressMessage*> taken;
    taken.swap(m_messages);
    return taken;
}
