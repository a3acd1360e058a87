#include "zemProcessMonitorWnd.h"

#include <vector>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "common/plugin/zemComms.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "common/threads/zemMessageSeam.h"
#include "common/threads/zemSentNote.h"
#include "common/zemCommon.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemFlowComputerWindows.h"
#include "unit/zemRecordThreads.h"
#include "zemProcessMonGraph.h"
#include "zemProcessMonRing.h"

namespace
{
void Tell(const char* text)
{
    zemMessageBox(zemTranslate(text), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}

constexpr const char* kNoCommunications = "Unable to open communications!";
} // namespace

zemProcessMonitorWnd::ChannelGuard::~ChannelGuard()
{
    if (!channel)
        return;
    if (open)
        channel->Close();
    channel->Release();
}

zemProcessMonitorWnd::zemProcessMonitorWnd(zemUnit* unit, wxWindow* parent)
    : zemTabPageWnd(unit, parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxPanelNameStr), m_threads(101),
      m_timer(this, ID_TIMER)
{
    m_start = new wxButton(this, ID_START, zemTranslate("Start"));
    m_finish = new wxButton(this, ID_FINISH, zemTranslate("Finish"));
    auto* zoomIn = new wxButton(this, ID_ZOOM_IN, zemTranslate("Zoom In"));
    auto* zoomOut = new wxButton(this, ID_ZOOM_OUT, zemTranslate("Zoom Out"));
    auto* clear = new wxButton(this, ID_CLEAR_SELECTION, zemTranslate("Clear Selection"));
    m_graph = new zemProcessMonGraph(this, wxID_ANY);
    m_names = new zemProcessMonPanel(this, m_graph, wxID_ANY);
    m_status = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_start);
    row->Add(m_finish, 0, wxLEFT, 10);
    row->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL), 0, wxLEFT | wxEXPAND,
             10);
    row->Add(zoomIn, 0, wxLEFT, 10);
    row->Add(zoomOut, 0, wxLEFT, 10);
    row->Add(clear, 0, wxLEFT, 10);
    row->AddStretchSpacer();
    row->Add(m_status, 1, wxEXPAND | wxLEFT, 10); // the text itself is aligned right
    auto* body = new wxFlexGridSizer(2);
    body->AddGrowableRow(0);
    body->AddGrowableCol(1);
    body->Add(m_names, 1, wxEXPAND);
    body->Add(m_graph, 1, wxEXPAND);
    auto* outer = new wxFlexGridSizer(1);
    outer->AddGrowableCol(0);
    outer->AddGrowableRow(1);
    outer->Add(row, 1, wxEXPAND | wxALL, 10);
    outer->Add(body, 1, wxEXPAND);
    SetSizer(outer);

    Bind(wxEVT_BUTTON, &zemProcessMonitorWnd::OnStart, this, ID_START);
    Bind(wxEVT_BUTTON, &zemProcessMonitorWnd::OnFinish, this, ID_FINISH);
    Bind(wxEVT_BUTTON, &zemProcessMonitorWnd::OnZoomIn, this, ID_ZOOM_IN);
    Bind(wxEVT_BUTTON, &zemProcessMonitorWnd::OnZoomOut, this, ID_ZOOM_OUT);
    Bind(wxEVT_BUTTON, &zemProcessMonitorWnd::OnClearSelection, this, ID_CLEAR_SELECTION);
    Bind(wxEVT_TIMER, &zemProcessMonitorWnd::OnTimer, this, ID_TIMER);
    Bind(wxEVT_SIZE, &zemProcessMonitorWnd::OnSize, this);
    Layout();
    m_finish->Disable();
}

zemProcessMonitorWnd::~zemProcessMonitorWnd()
{
    m_timer.Stop();
    if (!m_handle)
        return;
    // Destroyed while profiling without its close step (every holder of the
    // page runs that first): stop the recording and free the unit's block,
    // as far as the unit answers, without a word to the user.
    ChannelGuard guard;
    guard.channel = GetChannel(true);
    if (guard.channel && (guard.open = guard.channel->Open()))
    {
        guard.channel->ProcMonFinish();
        guard.channel->Deallocate(m_handle);
    }
    ForgetHandle();
}

void zemProcessMonitorWnd::CloseView(wxCloseEvent& event)
{
    zemTabPageWnd::CloseView(event);
    if (event.GetVeto() || !m_handle)
        return;
    m_timer.Stop();
    auto* unit = dynamic_cast<zemRecordUnit*>(GetDataSource());
    ChannelGuard guard;
    guard.channel = GetChannel(true);
    guard.open = guard.channel != nullptr;
    if (unit && guard.channel)
        zemRunChannelSteps(
            *unit, guard.channel, "Stopping the Process Monitor...",
            [this](zemComms& c) {
                c.ProcMonFinish();
                c.Deallocate(m_handle);
                return true;
            },
            nullptr, zemChannelOpening::OpenFirst, nullptr);
    // Also after a cancel: a unit that does not answer is asked nothing more.
    ForgetHandle();
}

zemComms* zemProcessMonitorWnd::GetChannel(bool quiet)
{
    zemUnit* unit = GetDataSource();
    zemUnitInfo* info = unit ? unit->GetUnitInfo() : nullptr;
    zemComms* channel = info ? info->GetComms() : nullptr;
    if (!channel && !quiet)
        Tell(kNoCommunications);
    return channel;
}

bool zemProcessMonitorWnd::TakeChannel(ChannelGuard& guard)
{
    guard.channel = GetChannel();
    // Opened by the run over it, under the progress window; closing an
    // unopened channel does nothing.
    guard.open = guard.channel != nullptr;
    return guard.open;
}

void zemProcessMonitorWnd::ForgetHandle()
{
    delete m_handle;
    m_handle = nullptr;
}

namespace
{
// Starts the unit's recording into a block of its own. The block is the
// caller's only when the start was answered and the run not aborted; on every
// other end the recording the start may have begun is finished first, then
// the block goes back.
class StartThread : public zemRecordThread
{
public:
    using zemRecordThread::zemRecordThread;
    bool allocated = false; // the block the start records into
    zemThreadMap names;
    uint32_t capacity = 0;

protected:
    bool Run() override
    {
        zemMemoryHandle* block = AllocateBlock(zemProcessMonRing::BLOCK_BYTES);
        if (!block)
            return false;
        allocated = true;
        if (!m_channel->ProcMonThreads(block, &names) ||
            !zemNoteSending(this, zemSentNote(zemTranslate("The start of the process monitor was sent to the unit"),
                                              zemTranslate("the unit may be recording."))))
            return false;
        LendBlock([](zemComms& c) {
            // A finish the unit answered leaves it as it was before the start.
            if (c.ProcMonFinish() && c.GetProgressMonitor())
                c.GetProgressMonitor()->NoteSent(wxString());
        });
        return m_channel->ProcMonStart(block, &capacity);
    }
};
} // namespace

void zemProcessMonitorWnd::OnStart(wxCommandEvent&)
{
    auto* unit = dynamic_cast<zemRecordUnit*>(GetDataSource());
    ChannelGuard guard;
    if (!unit || !TakeChannel(guard))
        return;
    StartThread thread(*unit);
    const bool ran = zemRunThreadOnChannel(guard.channel, thread, "Starting the Process Monitor...",
                                           zemChannelOpening::OpenFirst, kNoCommunications);
    // Only a start that ran to its end lends the block: every other end has
    // given it back on the thread.
    zemMemoryHandle* handle = thread.TakeLentBlock();
    if (!ran && thread.BodyRan() && !thread.IsCancelled())
    {
        Tell(thread.allocated ? "Unable to obtain thread information!" : "Unable to allocate buffer!");
        return;
    }
    if (!ran || !handle)
    {
        delete handle;
        return;
    }
    m_threads.clear();
    for (const auto& entry : thread.names)
        m_threads[entry.first] = entry.second;
    m_start->Disable();
    m_finish->Enable();
    m_capacity = thread.capacity;
    m_handle = handle;
    m_timer.Start(250, wxTIMER_CONTINUOUS);
    m_watch.Start();
    Layout();
}

void zemProcessMonitorWnd::OnTimer(wxTimerEvent&)
{
    m_status->SetLabel(wxString::Format(zemTranslate("Profiling for %2.2fs"), m_watch.Time() / 1000.0));
}

void zemProcessMonitorWnd::OnFinish(wxCommandEvent&)
{
    m_start->Enable();
    m_finish->Disable();
    m_timer.Stop();
    m_watch.Pause();
    m_status->SetLabel(wxString::Format(zemTranslate("Captured %2.2fs of data"), m_watch.Time() / 1000.0));
    Layout();

    // The handle is gone on every way out of here.
    std::unique_ptr<zemMemoryHandle> handle(m_handle);
    m_handle = nullptr;
    auto* unit = dynamic_cast<zemRecordUnit*>(GetDataSource());
    ChannelGuard guard;
    if (!unit || !TakeChannel(guard))
        return;
    enum class Outcome
    {
        Unsound,
        Unread,
        Read
    } outcome = Outcome::Unsound;
    uint32_t count = 0, index = 0;
    std::vector<uint8_t> samples;
    const bool ran = zemRunChannelSteps(
        *unit, guard.channel, "Reading the Process Monitor Data...",
        [&](zemComms& c) {
            c.ProcMonFinish();
            // The figures come from the unit: nothing is read outside the block.
            if (!handle || !c.ProcMonInfo(&count, &index) || !zemProcessMonRing::IsSound(m_capacity, count, index))
            {
                if (handle)
                    c.Deallocate(handle.get());
                return false;
            }
            samples.assign(size_t(count) * zemProcessMonRing::SAMPLE_BYTES, 0);
            const bool read =
                !count || c.MemReadElements(handle.get(), zemProcessMonRing::FirstElement(m_capacity, count), count,
                                            samples.data(), zemProcessMonRing::SAMPLE_BYTES);
            c.Deallocate(handle.get());
            outcome = read ? Outcome::Read : Outcome::Unread;
            return read;
        },
        nullptr, zemChannelOpening::OpenFirst, kNoCommunications);
    if (!ran)
        return;
    if (outcome == Outcome::Unsound)
    {
        Tell("Unable to read process information!");
        return;
    }
    if (outcome == Outcome::Unread)
    {
        Tell("Unable to read process data!");
        return;
    }
    m_graph->SetThreads(m_threads);
    m_graph->ClearData();
    zemProcessMonRing::Feed(m_graph->GetRecording(), samples.data(), m_capacity, count, index);
    m_graph->Recalc();
    m_graph->Refresh(true);
    m_names->Refresh(true);
}

void zemProcessMonitorWnd::OnZoomIn(wxCommandEvent&)
{
    m_graph->ZoomIn();
    m_names->Refresh(false);
}

void zemProcessMonitorWnd::OnZoomOut(wxCommandEvent&)
{
    m_graph->ZoomOut();
    m_names->Refresh(false);
}

void zemProcessMonitorWnd::OnClearSelection(wxCommandEvent&)
{
    m_graph->ClearSelection();
}

void zemProcessMonitorWnd::OnSize(wxSizeEvent& event)
{
    Layout();
    event.Skip();
}

void zemInstallProcessMonitorWindow()
{
    // The other makers of the set belong to other parts of the plug-in.
    zemFlowComputerWindows windows = zemGetFlowComputerWindows();
    windows.processMonitor = [](zemFlowComputer* unit, wxWindow* parent) -> zemTabPageWnd* {
        return new zemProcessMonitorWnd(unit, parent);
    };
    zemSetFlowComputerWindows(windows);
}
