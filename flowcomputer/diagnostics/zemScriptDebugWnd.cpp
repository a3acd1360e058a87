/*
 * Fetches a unit's script debug text into a text view and empties the unit's buffer on request.
 * Reload and OnClear take the same path: cast the data source to zemRecordUnit, hold a Channel for
 * the length of the call, and hand the device commands to zemRunChannelSteps as a lambda. The
 * run's return value only says whether to go on; how the commands fared comes back separately,
 * through outcome or cleared, and decides between changing the view and showing a message.
 */
#include "diagnostics/zemScriptDebugWnd.h"

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "common/plugin/zemActionRights.h"
#include "common/plugin/zemComms.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "common/threads/zemMessageSeam.h"
#include "common/threads/zemSentNote.h"
#include "common/zemCommon.h"
#include "diagnostics/zemDebugRecords.h"
#include "ui/page/zemToolTable.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemRecordThreads.h"

namespace
{
// Room for the u32 length and 10,240 characters.
constexpr uint32_t kScriptDebugBlock = 10244;

void Tell(const char* text)
{
    zemMessageBox(zemTranslate(text), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}

// Closes and releases the channel on every way out. The run over it opens it,
// under the progress window.
class Channel
{
public:
    // A missing unit or unit info leaves the channel null, which Take reports and the destructor
    // passes over.
    explicit Channel(zemUnit* unit)
    {
        zemUnitInfo* info = unit ? unit->GetUnitInfo() : nullptr;
        m_channel = info ? info->GetComms() : nullptr;
    }
    // Also runs when OnClear leaves before the run has opened the channel, so Close must accept
    // one that was never opened. Release comes last because the pointer is given up there.
    ~Channel()
    {
        if (!m_channel)
            return;
        m_channel->Close();
        m_channel->Release();
    }
    // Tells the user when there is no channel to the unit.
    zemComms* Take()
    {
        // The pointer is only lent: the destructor releases it, so callers must not, nor keep it
        // longer than this object.
        if (!m_channel)
            Tell("Error connecting to the unit!");
        return m_channel;
    }

private:
    zemComms* m_channel = nullptr;
};
} // namespace

zemScriptDebugWnd::zemScriptDebugWnd(zemFlowComputer* unit, wxWindow* parent)
    : zemTabPageWnd(unit, parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxPanelNameStr)
{
    m_view = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_view, 1, wxEXPAND);
    SetSizer(sizer);
    Layout();
    // Courier New where the system has it; the monospace family otherwise.
    const wxFont gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    m_view->SetFont(
        wxFont(gui.GetPointSize(), wxFONTFAMILY_TELETYPE, gui.GetStyle(), gui.GetWeight(), false, "Courier New"));
    Bind(wxEVT_SIZE, &zemScriptDebugWnd::OnSize, this);
}

void zemScriptDebugWnd::OnSize(wxSizeEvent& event)
{
    Layout();
    // Skip lets the other size handlers see the event too.
    event.Skip();
}

void zemScriptDebugWnd::CreateToolBar(wxToolBar* toolBar, wxWindow* tabFrame)
{
    if (!toolBar || !tabFrame)
        return;
    using Tool = zemTool<zemScriptDebugWnd>;
    // The rows hold no window, so one static table serves each instance; zemAddTools is given this
    // window separately.
    static const Tool tools[] = {
        {zemID_TOOL_RELOAD, "Reload", "Reload Data", "png_24/normal/Refresh24.png", &zemScriptDebugWnd::OnReload},
        {ID_TOOL_CLEAR, "Clear", "Clear the script debug", "png_24/normal/Delete24.png", &zemScriptDebugWnd::OnClear},
    };
    zemAddTools(toolBar, tabFrame, this, tools);
}

bool zemScriptDebugWnd::Reload()
{
    auto* unit = dynamic_cast<zemRecordUnit*>(GetDataSource());
    if (!unit)
        return false;
    Channel channel(GetDataSource());
    zemComms* comms = channel.Take();
    if (!comms)
        return false;
    // Starts as NoBuffer, so the early return after a failed Allocate needs no assignment of its
    // own.
    enum class Outcome
    {
        NoBuffer,
        ReadFailed,
        Read
    } outcome = Outcome::NoBuffer;
    wxString text;
    if (!zemRunChannelSteps(
            *unit, comms, "Reading Script Debug...",
            [&](zemComms& c) {
                zemMemoryHandle* block = c.Allocate(kScriptDebugBlock);
                if (!block)
                    return false;
                outcome = c.ReadScriptDebug(block, &text) ? Outcome::Read : Outcome::ReadFailed;
                // Runs after a failed read as well. Deallocate gives back the unit's memory and
                // needs the handle, so the local handle object is deleted after it.
                c.Deallocate(block);
                delete block;
                return outcome == Outcome::Read;
            },
            nullptr, zemChannelOpening::OpenFirst))
        return false; // cancelled: the user asked for nothing more
    if (outcome == Outcome::NoBuffer)
    {
        Tell("Error allocating buffer!");
        return false;
    }
    if (outcome == Outcome::Read)
    {
        // ChangeValue replaces the text without sending a text event, unlike SetValue.
        m_view->ChangeValue(zemScriptDebugViewText(text));
        // The newest lines in view.
        m_view->SetInsertionPointEnd();
        m_view->ShowPosition(m_view->GetLastPosition());
    }
    else
        Tell("Error reading script debug");
    return true;
}

void zemScriptDebugWnd::OnClear(wxCommandEvent&)
{
    auto* unit = dynamic_cast<zemRecordUnit*>(GetDataSource());
    if (!unit)
        return;
    // Taken before the check of the user's right; on a refusal the destructor still gives the
    // channel back.
    Channel channel(GetDataSource());
    zemComms* comms = channel.Take();
    if (!comms)
        return;
    // The right counts as it is when the buffer is cleared, not when the
    // window was opened.
    if (!zemCheckUserMay(zemUnitAction::DebugScripts))
        return;
    bool cleared = false;
    if (!zemRunChannelSteps(
            *unit, comms, "Clearing Script Debug...",
            [](zemComms& c) {
                // The note is made before the command goes out, and if zemNoteSending returns
                // false the && keeps ClearScriptDebug from being sent.
                return zemNoteSending(c.GetProgressMonitor(),
                                      zemSentNote(zemTranslate("The clearing of the script debug was sent to the unit"),
                                                  zemTranslate("the unit may have cleared it."))) &&
                       c.ClearScriptDebug();
            },
            &cleared, zemChannelOpening::OpenFirst))
        return;
    // The view is emptied only after the unit's clear succeeded; otherwise the old text stays
    // beside the message.
    if (cleared)
        m_view->Clear();
    else
        Tell("Error clearing script debug");
}
