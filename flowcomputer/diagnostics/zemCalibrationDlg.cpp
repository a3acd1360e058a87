/*
 * Runs a calibration session with the unit: the constructor enters calibration mode under a
 * progress window, starts the worker thread and builds the pages. From then on the dialog posts
 * requests to that thread under its lock and remembers their numbers. Control commands and
 * analogue output values are followed up by the timer through TakeOutcomes, while preset writes
 * are waited for in a progress window by RunWrite. Closing stops the timer first and then ends and
 * deletes the thread. If the start fails or is cancelled, m_thread stays null and no request can
 * be made.
 */
#include "diagnostics/zemCalibrationDlg.h"

#include <memory>

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "common/plugin/zemActionRights.h"
#include "common/plugin/zemComms.h"
#include "common/plugin/zemMainCallback.h"
#include "common/threads/zemMessageSeam.h"
#include "common/threads/zemProgressThread.h"
#include "common/zemCommon.h"
#include "diagnostics/zemCalibrationThread.h"
#include "diagnostics/zemDACCalibrationPage.h"
#include "diagnostics/zemHARTCalibrationPage.h"
#include "setup/zemHardwareBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/controls/zemProgressBar.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemMemMap.h"
#include "unit/zemRecordThreads.h"

namespace
{
// Handed to the thread the constructor creates, so a change affects only dialogs built afterwards.
zemCalibrationDlg::Sleeper g_threadSleep;

void ShowText(const wxString& text)
{
    zemMessageBox(text, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}

// Enters calibration mode under the progress window: the channel answers to
// its Abort, so a silent unit holds nobody.
class StartWorker : public zemProgressThread
{
public:
    explicit StartWorker(zemCalibrationThread& thread) : m_thread(thread) {}
    bool Started() const { return m_started; }

protected:
    ExitCode Work() override
    {
        zemComms* channel = m_thread.GetComms();
        zemProgressMonitor* before = channel ? channel->GetProgressMonitor() : nullptr;
        if (channel)
            channel->SetProgressMonitor(this);
        // Begin runs here, on the progress worker, before the calibration thread itself has been
        // started by the constructor.
        m_started = m_thread.Begin();
        // Lost once the entry had gone: the run fails with the channel's text,
        // and the note of the entry follows it; the dialog tells its own words.
        const wxString failure = channel && !m_started ? channel->GetLastError() : wxString();
        // All three conditions are needed: a failure without text has nothing to add, a cancel is
        // already known to the user, and without a sent note the dialog's own message is enough.
        if (!failure.empty() && !IsCancelled() && HasSentNote())
            SetError(failure);
        // This worker lives on the constructor's stack, so the channel must not keep a pointer to
        // it.
        if (channel)
            channel->SetProgressMonitor(before);
        return nullptr;
    }

private:
    zemCalibrationThread& m_thread;
    bool m_started = false;
};

// Waits under the progress window until the worker has carried out a preset
// write. Abort gives the write up: one not yet begun is not sent; one under
// way has its pass's traffic cancelled, so the wait ends within a second.
class WriteWorker : public zemProgressThread
{
public:
    WriteWorker(zemCalibrationThread& thread, uint64_t request) : m_thread(thread), m_request(request) {}
    const zemCalibrationThread::Outcome& Outcome() const { return m_outcome; }
    // False when the host never started the worker or there is no host; RunWrite then withdraws
    // the request.
    bool Ran() const { return m_ran; }

protected:
    ExitCode Work() override
    {
        m_ran = true;
        bool withdrawing = false;
        for (;;)
        {
            m_thread.Lock();
            // Copied under the lock, because the thread may replace its outcome at any moment.
            const zemCalibrationThread::Outcome written = m_thread.GetPresetOutcome();
            m_thread.Unlock();
            // An outcome with this number or a later one settles the wait. For request 7, an
            // outcome numbered 6 belongs to an earlier write and the loop goes on.
            if (written.request >= m_request)
            {
                m_outcome = written;
                break;
            }
            // An ended thread will not carry out anything more, so without this test the loop
            // would wait for ever.
            if (m_thread.IsFinished())
            {
                m_outcome = {m_request, true, zemTranslate("Aborted!"), true, false};
                break;
            }
            // Withdrawing is tried once. If it fails, the write is already under way, and the loop
            // keeps waiting for its real outcome, which tells whether data reached the unit.
            if (IsCancelled() && !withdrawing)
            {
                withdrawing = true;
                if (m_thread.WithdrawWritePresets(m_request))
                {
                    m_outcome = {m_request, true, zemTranslate("Aborted!"), true, false};
                    break;
                }
            }
            // Sleeps without the lock, so that the calibration thread can work in the meantime.
            wxMilliSleep(20);
        }
        const wxString sent = zemTranslate("The calibration data were sent: the unit may hold them.");
        // An error before anything reached the unit matches neither branch: RunWrite shows its
        // text once the progress window is gone.
        if (m_outcome.cancelled)
        {
            // The user's Abort is told once by the run; a worker that ended
            // by itself says it here.
            if (IsCancelled())
                TellCancelled();
            else
                SetStatus(zemTranslate("Aborted!"), true);
            // What reached the unit stays there: the run's end says so.
            if (m_outcome.reached)
                NoteSent(sent);
        }
        else if (m_outcome.error && m_outcome.reached)
        {
            // Failed once the data had gone (the unit lost): the run fails
            // with the write's text, and what went follows it.
            NoteSent(sent);
            SetError(m_outcome.status);
        }
        return nullptr;
    }

private:
    zemCalibrationThread& m_thread;
    uint64_t m_request;
    zemCalibrationThread::Outcome m_outcome;
    bool m_ran = false;
};

// Waits for the worker to leave calibration mode; Abort gives up on the
// unit's answers, so the end cannot hold the window either.
class EndWorker : public zemProgressThread
{
public:
    explicit EndWorker(zemCalibrationThread& thread) : m_thread(thread) {}

protected:
    ExitCode Work() override
    {
        // Ends only if RequestStop was called before. After an Abort the loop still waits for the
        // thread, because its owner deletes it next, and Abandon is called again on each turn.
        while (!m_thread.IsFinished())
        {
            if (IsCancelled())
                m_thread.Abandon();
            wxMilliSleep(20);
        }
        return nullptr;
    }

private:
    zemCalibrationThread& m_thread;
};
} // namespace

void zemCalibrationDlg::SetSleeperForTests(Sleeper threadSleep)
{
    g_threadSleep = std::move(threadSleep);
}

zemCalibrationDlg::zemCalibrationDlg(zemComms* channel, zemFlowComputer* unit, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, zemTranslate("Calibration"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_timer(this, ID_TIMER), m_keepSwitches(zemKeepSwitchesOf(unit))
{
    Bind(wxEVT_TIMER, &zemCalibrationDlg::OnTimer, this, ID_TIMER);
    Bind(wxEVT_BUTTON, &zemCalibrationDlg::OnReset, this, ID_RESET);
    Bind(wxEVT_BUTTON, &zemCalibrationDlg::OnCloseButton, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &zemCalibrationDlg::OnClose, this);

    // Owned here until it runs, so the early returns below delete a thread that was never started.
    std::unique_ptr<zemCalibrationThread> thread(new zemCalibrationThread(channel, g_threadSleep));
    zemMainCallback* host = zemGetMainCallback();
    if (!host || !channel)
        return;
    StartWorker start(*thread);
    // The progress window belongs to the parent, as this dialog is not on screen yet.
    host->RunWithProgress(parent, zemTranslate("Reading calibration data..."), &start, kRecordProgressStyle);
    if (start.IsCancelled())
        return; // the user's cancel: nothing to tell
    if (!start.Started())
    {
        // The status text is read under the lock and shown after it, so the message box does not
        // hold the lock.
        thread->Lock();
        const wxString text = thread->GetStatusText();
        thread->Unlock();
        ShowText(text);
        return;
    }
    if (thread->Run() != wxTHREAD_NO_ERROR)
        return;
    // From here on EndCalibration is what stops and deletes the thread.
    m_thread = thread.release();

    zemHardwareBlock* hardware = nullptr;
    if (zemSetupData* setup = unit ? unit->GetSetupData() : nullptr)
    {
        hardware = dynamic_cast<zemHardwareBlock*>(setup->FindBlock(zemMakeTag("HARD")));
        // A setup without a hardware block gets one, because the pages need its stage to work on.
        if (!hardware)
        {
            std::unique_ptr<zemSetupBlock> created(setup->CreateBlock(zemMakeTag("HARD")));
            hardware = dynamic_cast<zemHardwareBlock*>(created.get());
            // Once added, the block belongs to the setup and the local pointer lets go of it. If
            // adding fails, the local pointer deletes it at the end of this scope, so hardware
            // must not keep the address.
            if (hardware && setup->AddBlock(hardware))
                created.release();
            else
                hardware = nullptr;
        }
    }
    zemHardwareStage* stage = hardware ? hardware->GetStage() : nullptr;

    auto* main = new wxFlexGridSizer(1, 5, 5);
    main->AddGrowableCol(0);
    main->AddGrowableRow(0);
    auto* book = m_book = new wxNotebook(this, wxID_ANY);
    // Without a stage the notebook stays empty, and the dialog offers only its buttons.
    if (stage)
    {
        auto* output = new zemDACCalibrationPage(stage->GetAnalogueOutput(), 0, unit, this, book);
        book->AddPage(output, zemTranslate("Analog Output"));
        m_pages.push_back(output);
        auto* loop = new zemHARTCalibrationPage(stage->GetHartLoop(), 0, unit, this, book);
        book->AddPage(loop, zemTranslate("HART Loop"));
        m_pages.push_back(loop);
    }
    // The thread is already running, so the pages read its maps under the lock.
    m_thread->Lock();
    for (zemCalibrationPage* page : m_pages)
        page->LoadPresetValues(m_thread);
    m_thread->Unlock();

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    // RESET rewrites the data of all pages and is offered only to users with the service right.
    if ((host->GetUserRights() & ZEM_RIGHT_SERVICE_USER))
        buttons->Add(new wxButton(this, ID_RESET, zemTranslate("RESET")), 0, wxRIGHT, 10);
    buttons->Add(new wxButton(this, wxID_CANCEL, zemTranslate("Close")));
    main->Add(book, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    main->Add(buttons, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(main);
    Layout();
    Fit();
    // Placed at its final size, so that none of it lies below the screen.
    CenterDialogOnParent(this);
    // Started last, since a tick goes through m_pages and the thread. A constructor that returned
    // early leaves it stopped.
    StartTimer();
}

zemCalibrationDlg::~zemCalibrationDlg()
{
    m_timer.Stop();
    // Uses the parent for the progress window, as the dialog itself is going away. After a normal
    // close the thread is already gone and this does nothing.
    EndCalibration(GetParent());
}

void zemCalibrationDlg::CalibrateControl(uint8_t mode, uint8_t index, uint8_t state, std::function<void(bool ok)> done)
{
    zemActionGate gate(zemUnitAction::Calibrate, m_keepSwitches);
    // Without a thread or with a refusal, the callback gets false at once, before this call
    // returns. Otherwise it is called later, from TakeOutcomes.
    if (!m_thread || gate.TellRefusal())
    {
        if (done)
            done(false);
        return;
    }
    m_thread->Lock();
    const uint64_t request = m_thread->RequestControl(mode, index, state, gate);
    m_thread->Unlock();
    // Stored after the lock is released, yet no outcome is missed: the thread keeps it until
    // TakeOutcomes fetches it, and the timer runs that on the same thread as this code.
    m_controls[request] = std::move(done);
}

void zemCalibrationDlg::SetDACOutput(bool enable, int, uint16_t value)
{
    if (!m_thread)
        return;
    m_thread->Lock();
    // Both items are set under one lock, so the thread cannot send a new switch state with an old
    // value. An item the map lacks is passed over, and the second argument is not used.
    if (zemMemMap* dac = m_thread->GetDACMap())
    {
        if (zemDataItem* control = dac->FindItem("control"))
            control->Write(zemDataItemValue(uint8_t(enable ? 1 : 0)));
        if (zemDataItem* item = dac->FindItem("value"))
            item->Write(zemDataItemValue(value));
    }
    // The newest value goes with the next pass; earlier ones are not queued.
    m_outputRequest = m_thread->RequestWriteDAC(true);
    m_thread->Unlock();
}

// Expects the timer stopped and the thread's lock free, because the waiting worker takes that lock
// from another thread. It starts the timer again on both ways out.
void zemCalibrationDlg::RunWrite(uint64_t request, WriteKind kind, zemCalibrationPage* page, const char* title)
{
    // The progress window runs the event loop. While this number is set, the write and reset
    // handlers refuse to begin a second write.
    m_write = {request, kind, page};
    WriteWorker waiter(*m_thread, request);
    if (zemMainCallback* host = zemGetMainCallback())
        host->RunWithProgress(this, zemTranslate(title), &waiter, kRecordProgressStyle);
    m_write = PendingWrite();
    if (!waiter.Ran())
    {
        // Nobody waited for it: it is not sent either.
        m_thread->WithdrawWritePresets(request);
        StartTimer();
        return;
    }
    const zemCalibrationThread::Outcome written = waiter.Outcome();
    const bool well = !written.cancelled && !written.error;
    // Written: the pages show what the unit now holds. Otherwise they keep
    // their edits (an Abort has said so in the progress window), and where
    // the write had gone they say that the unit may hold it.
    m_thread->Lock();
    // A reset concerns all pages, any other write only the page that asked for it.
    for (zemCalibrationPage* each : m_pages)
        if (kind == WriteKind::Reset || each == page)
        {
            if (well)
            {
                each->MarkUnitMayHold(false);
                each->LoadPresetValues(m_thread);
            }
            else if (written.reached)
                each->MarkUnitMayHold(true);
        }
    m_thread->Unlock();
    // A normal write tells only its failure; the defaults and RESET tell both.
    if (!written.cancelled && (written.error || kind != WriteKind::Write))
        ShowText(written.status);
    StartTimer();
}

// Builds the image to send without leaving the edits in the shared map; the caller must hold the
// lock. With 1, 2 held and a fill that sets the first byte to 9, it returns 9, 2 and the map is
// back at 1, 2. The result is empty if there is no map, nothing is held or the fill returns false.
std::vector<uint8_t> zemCalibrationDlg::DraftPresets(const std::function<bool()>& fill)
{
    zemMemMap* map = m_thread->GetPresetMap();
    const std::vector<uint8_t> held = m_thread->PresetImage();
    if (!map || held.empty())
        return {};
    std::vector<uint8_t> image;
    if (fill())
        image = m_thread->PresetImage();
    // Restored even when the fill fails, since it may have changed part of the map before giving
    // up.
    map->WriteBytes(held.data(), 0, uint32_t(held.size()));
    return image;
}

void zemCalibrationDlg::WriteCalibrationData(zemCalibrationPage* page)
{
    if (!m_thread || !page || m_write.request)
        return;
    zemActionGate gate(zemUnitAction::Calibrate, m_keepSwitches);
    if (gate.TellRefusal())
        return;
    // A tick during the write would update the pages and post output requests while the progress
    // window is open.
    m_timer.Stop();
    m_thread->Lock();
    std::vector<uint8_t> image = DraftPresets([&] { return page->StorePresetValues(m_thread); });
    // The page did not accept its own input, so nothing is requested and the timer goes on.
    if (image.empty())
    {
        m_thread->Unlock();
        StartTimer();
        return;
    }
    const uint64_t request = m_thread->RequestWritePresets(
        gate, std::move(image), wxString::Format(zemTranslate("Calibration data changed for %s"), page->GetTitle()));
    // Released before RunWrite, whose worker and page updates take the lock themselves.
    m_thread->Unlock();
    RunWrite(request, WriteKind::Write, page, "Writing Calibration Data...");
}

void zemCalibrationDlg::WriteDefaultCalibrationData(zemCalibrationPage* page)
{
    if (!m_thread || !page || m_write.request)
        return;
    zemActionGate gate(zemUnitAction::Calibrate, m_keepSwitches);
    if (gate.TellRefusal())
        return;
    m_timer.Stop();
    m_thread->Lock();
    std::vector<uint8_t> image = DraftPresets([&] {
        page->SetDefaultPresetValues(m_thread);
        // Defaults do not depend on what the user typed, so this fill has no reason to refuse.
        return true;
    });
    const uint64_t request = m_thread->RequestWritePresets(
        gate, std::move(image),
        wxString::Format(zemTranslate("Calibration data set to default for %s"), page->GetTitle()));
    m_thread->Unlock();
    RunWrite(request, WriteKind::Default, page, "Writing Default Calibration Data...");
}

// True while a preset write, the newest output value or at least one control command is still
// unanswered.
bool zemCalibrationDlg::IsRequestPending() const
{
    return m_write.request || m_outputRequest || !m_controls.empty();
}

void zemCalibrationDlg::TakeOutcomes()
{
    // A message box below runs the event loop, and with it this timer.
    if (!m_thread || m_taking)
        return;
    m_taking = true;
    m_thread->Lock();
    // Everything is fetched under one lock and handled after it, because a callback may call
    // CalibrateControl, which takes the lock again.
    std::vector<zemCalibrationThread::Outcome> controlled = m_thread->TakeControlOutcomes();
    const zemCalibrationThread::Outcome output = m_thread->GetDACOutcome();
    m_thread->Unlock();

    wxString tell;
    for (const auto& c : controlled)
    {
        // A command the switches kept says why; a failed one says nothing.
        if (!c.status.empty())
            tell = c.status;
        auto waiter = m_controls.find(c.request);
        // A command without an entry has nobody left to tell, but its status text above still
        // counts.
        if (waiter == m_controls.end())
            continue;
        // Moved out and erased before the call, so a callback that posts the next command can
        // change m_controls freely.
        std::function<void(bool)> done = std::move(waiter->second);
        m_controls.erase(waiter);
        if (done)
            done(!c.error);
    }
    // Only the newest output request is followed. If 5 was replaced by 6, an outcome numbered 5 is
    // not reported and 6 clears the field.
    if (m_outputRequest && output.request >= m_outputRequest)
    {
        m_outputRequest = 0;
        if (output.error)
            tell = output.status;
    }
    // One message per round: when several outcomes carry a text, the last one read is shown, with
    // the output's after those of the commands.
    if (!tell.empty())
        ShowText(tell);
    m_taking = false;
}

void zemCalibrationDlg::OnTimer(wxTimerEvent&)
{
    if (!m_thread)
        return;
    m_thread->Lock();
    for (zemCalibrationPage* page : m_pages)
        page->UpdateActiveValues(m_thread);
    // The number of this request is not kept, so IsRequestPending and the messages concern only
    // values set through SetDACOutput.
    m_thread->RequestWriteDAC();
    m_thread->Unlock();
    // Called after the unlock, since it takes the lock itself and may open a message box.
    TakeOutcomes();
}

void zemCalibrationDlg::OnReset(wxCommandEvent&)
{
    if (zemMessageBox(zemTranslate("This function will reset the calibration data."), zemTranslate("Question"),
                      wxOK | wxCANCEL) != wxOK)
        return;
    // Tested after the question, because the message box runs the event loop and the state may
    // have changed while it was open.
    if (!m_thread || m_write.request)
        return;
    zemActionGate gate(zemUnitAction::Calibrate, m_keepSwitches);
    if (gate.TellRefusal())
        return;
    m_timer.Stop();
    m_thread->Lock();
    // All pages write their defaults into one draft, so a single request carries the whole reset.
    std::vector<uint8_t> image = DraftPresets([&] {
        for (zemCalibrationPage* page : m_pages)
            page->SetDefaultPresetValues(m_thread);
        return true;
    });
    const uint64_t request = m_thread->RequestWritePresets(gate, std::move(image));
    m_thread->Unlock();
    // No page is named: for a reset RunWrite goes through all of them.
    RunWrite(request, WriteKind::Reset, nullptr, "Writing Default Calibration Data...");
}

void zemCalibrationDlg::OnCloseButton(wxCommandEvent& event)
{
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, GetId());
    close.SetEventObject(this);
    // Called directly, so calibration has ended before the skipped button event lets the dialog
    // close itself.
    OnClose(close);
    event.Skip();
}

// Callers stop the timer first, because the progress window runs the event loop and a tick would
// still use the thread. A second call finds m_thread null and returns.
void zemCalibrationDlg::EndCalibration(wxWindow* over)
{
    if (!m_thread)
        return;
    m_thread->RequestStop();
    EndWorker end(*m_thread);
    if (zemMainCallback* host = zemGetMainCallback())
        host->RunWithProgress(over, zemTranslate("Ending Calibration..."), &end, kRecordProgressStyle);
    // Needed even after the progress window, which may not have run at all without a host. Only a
    // thread that has been joined may be deleted.
    m_thread->Wait();
    delete m_thread;
    m_thread = nullptr;
    m_write = PendingWrite();
    m_outputRequest = 0;
    // Callbacks still waiting are dropped without being called.
    m_controls.clear();
}

void zemCalibrationDlg::OnClose(wxCloseEvent& event)
{
    m_timer.Stop();
    EndCalibration(this);
    event.Skip();
}
