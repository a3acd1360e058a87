/*
 * Runs one device operation in a worker under the host's progress window and tells the caller how
 * it ended. zemRunOnChannel gets a channel from the unit information, lends it to a worker on its
 * own stack and reads the worker's outcome once RunWithProgress has returned. The worker opens the
 * channel, runs the steps and closes it again, whether they succeeded or not.
 */
#include "views/zemChannelTask.h"

#include "common/plugin/zemComms.h"
#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "common/threads/zemProgressThread.h"
#include "common/threads/zemProgressWindow.h"

namespace
{
class ChannelWorker : public zemProgressThread
{
public:
    ChannelWorker(zemComms& channel, const std::function<bool(zemComms&)>& steps) : m_channel(channel), m_steps(steps)
    {
    }
    // Keeps this value when Work never runs, for example when there is no main callback to start
    // it.
    zemChannelOutcome outcome = zemChannelOutcome::NotOpened;

protected:
    ExitCode Work() override
    {
        if (!m_channel.Open())
        {
            outcome = IsCancelled() ? zemChannelOutcome::Cancelled : zemChannelOutcome::NotOpened;
            SetError(m_channel.GetLastError());
            return nullptr;
        }
        const bool ok = m_steps(m_channel);
        m_channel.Close();
        // The abort is tested before the result, so steps that returned true still end as
        // Cancelled.
        if (IsCancelled())
            outcome = zemChannelOutcome::Cancelled;
        else
            outcome = ok ? zemChannelOutcome::Done : zemChannelOutcome::Failed;
        if (!ok)
            SetError(m_channel.GetLastError());
        return nullptr;
    }

private:
    // Both members are references, so the channel and the function must outlive the worker.
    zemComms& m_channel;
    const std::function<bool(zemComms&)>& m_steps;
};
} // namespace

zemChannelOutcome zemRunOnChannel(zemUnit* unit, wxWindow* parent, const wxString& title,
                                  const std::function<bool(zemComms& channel)>& steps)
{
    zemUnitInfo* info = unit ? unit->GetUnitInfo() : nullptr;
    zemComms* channel = info ? info->GetComms() : nullptr;
    if (!channel)
        return zemChannelOutcome::NoChannel;
    zemChannelOutcome outcome = zemChannelOutcome::NotOpened;
    {
        ChannelWorker worker(*channel, steps);
        channel->SetProgressMonitor(&worker);
        if (zemMainCallback* host = zemGetMainCallback())
            // With an Abort button: a unit that does not answer must not hold the user.
            host->RunWithProgress(parent, title, &worker, ZEM_PROGRESS_CLOSE_AT_END | ZEM_PROGRESS_ABORT);
        // The monitor is the local worker, so the channel must drop it before the block ends.
        channel->SetProgressMonitor(nullptr);
        outcome = worker.outcome;
    }
    channel->Release();
    return outcome;
}
