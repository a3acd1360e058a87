#include "ui/setupwindow/zemSetupUpload.h"

#include <wx/msgdlg.h>

#include "common/plugin/zemActionRights.h"
#include "common/plugin/zemComms.h"
#include "common/plugin/zemMainCallback.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "setup/zemSetupBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "setup/zemUnitNameBlock.h"
#include "ui/page/zemStoreSizeBound.h"
#include "unit/zemSendAuditRecord.h"
#include "unit/zemSetupSize.h"
#include "unit/zemSetupTransfer.h"

namespace
{
const uint32_t kTagTime = zemMakeTag("TIME");
const uint32_t kTagAddd = zemMakeTag("ADDD");
const uint32_t kTagLogs = zemMakeTag("LOGS");
const uint32_t kTagEnd = zemMakeTag("END ");

void ShowError(const wxString& message)
{
    zemMessageBox(message, "Error", wxOK | wxCENTRE);
}

void ShowNote(const wxString& message)
{
    zemMessageBox(message, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}

bool Ask(const wxString& message, const wxString& caption)
{
    return zemMessageBox(message, caption, wxYES_NO | wxCENTRE) == wxYES;
}

bool AskLogReset(const wxString& message)
{
    return Ask(message, zemTranslate("WARNING: Potential Log Data reset:"));
}

// A tag name the unit cannot keep whole goes as its first units: the user
// says whether to send it so. True to send.
bool AskShortenedNames(zemSetupData* setup, const std::vector<bool>& changed)
{
    for (size_t slot = 0; slot < changed.size(); ++slot)
    {
        auto* block = changed[slot] ? dynamic_cast<zemUnitNameBlock*>(setup->GetBlock(int(slot))) : nullptr;
        if (!block)
            continue;
        const wxString kept = block->GetNameTheUnitKeeps();
        if (kept == block->m_unitName)
            continue;
        const unsigned units = zemUnitNameBlock::NAME_UNITS - 1;
        if (!Ask(wxString::Format(zemTranslate("WARNING: The tag name \"%s\" has more than %u characters.\nThe "
                                               "VELTRANOX T36 Diagnostics Board keeps its first %u: \"%s\".\nAre "
                                               "you sure you want to continue?"),
                                  block->m_unitName, units, units, kept),
                 zemTranslate("WARNING: Tag name shortened:")))
            return false;
    }
    return true;
}

// A date and time to set in the unit, or counters to preset, are work even
// when no block changed.
bool HasPendingExtras(zemSetupData* setup)
{
    if (auto* clock = dynamic_cast<zemSetupClockSource*>(setup->FindBlock(kTagTime)))
        if (clock->GetClockSource() != 0)
            return true;
    for (zemSetupBlock* block : setup->FindBlocks({kTagAddd, kTagEnd}))
    {
        auto* table = dynamic_cast<zemCounterPresetTable*>(block);
        if (!table || !table->IsCounterPresetTable())
            continue;
        for (size_t i = 0; i < table->GetPresetCount(); ++i)
            if (table->IsPresetPending(i))
                return true;
        return false;
    }
    return false;
}

// "Setup is too big!" and, below it, how large the setup is and what the unit holds.
void ShowTooBig(uint64_t size, uint32_t limit, bool atLeast)
{
    ShowError(zemSetupTooBigText(size, limit, atLeast));
}

// Data logs whose change resets their logged data; a new log has no data yet.
std::vector<wxString> ChangedLogs(zemSetupData* setup, const std::vector<bool>& changed)
{
    std::vector<wxString> names;
    for (size_t slot = 0; slot < changed.size(); ++slot)
    {
        if (!changed[slot])
            continue;
        zemSetupBlock* current = setup->GetBlock(int(slot));
        zemSetupBlock* reference = setup->GetReferenceBlock(int(slot));
        if (!current || !reference || current->GetType() != kTagLogs)
            continue;
        const wxString name = current->GetName();
        const wxString before = reference->GetName();
        names.push_back(name == before ? name : wxString::Format("%s (%s)", name, before));
    }
    return names;
}

// The list of changed data logs in the log warning: a line feed, the names
// (a line feed after every entry whose index is a non-zero multiple of 3,
// ", " between the others), a line feed.
wxString ChangedLogsText(const std::vector<wxString>& names)
{
    wxString text = "\n";
    for (size_t i = 0; i < names.size(); ++i)
    {
        text += names[i];
        if (i != 0 && i % 3 == 0)
            text += "\n";
        else if (i + 1 < names.size())
            text += ", ";
    }
    return text + "\n";
}
} // namespace

bool zemUploadSetup(zemSetupTransferUnit* unit, zemUnit* hostUnit, wxWindow* parent, zemDownloadEnd* end)
{
    if (end)
        *end = zemDownloadEnd();
    zemMainCallback* host = zemGetMainCallback();
    zemSetupData* setup = unit ? unit->GetSetupData() : nullptr;
    if (!host || !setup)
        return false;
    // Offline pages are never locked, so the rights are checked here as well:
    // an upload changes the setup and reaches the unit, on every channel.
    if (!zemCheckUserMay(zemUnitAction::UploadSetup) || !zemCheckUserMay(zemUnitAction::Connect))
        return false;
    // A setup the unit said it cannot hold is refused before any other work
    // (its size takes one pass over it); the download asks the unit again.
    const uint32_t limit = unit->GetSetupSizeLimit();
    const uint32_t size = limit != 0 ? setup->GetImageSize() : 0;
    if (limit != 0 && size >= limit)
    {
        ShowTooBig(size, limit, false);
        return false;
    }
    const bool offline = unit->IsOffline();
    if (offline && !host->SelectConnection(parent, hostUnit))
        return false;

    // The channel opens, and the switches are judged, under the upload's own
    // progress window after the questions below.
    zemComms* channel = zemTakeUploadChannel(unit);
    if (!channel)
        return false;
    // A setup made offline goes to a unit over USB only: that needs nothing
    // from the unit, so it is told before anything is asked.
    if (offline && !channel->IsUsb())
    {
        zemReleaseChannel(channel);
        ShowError(zemTranslate("Cannot download a new setup through the ethernet connection!"));
        return false;
    }
    if (!setup->Validate())
    {
        zemReleaseChannel(channel);
        wxString title, text;
        ShowError(setup->GetLastError(&title, &text) ? title + "\n" + text : zemTranslate("Unknown error"));
        return false;
    }

    const std::vector<bool> changed = setup->GetChangedSlots();
    // Audit entries an earlier Upload left owed go with this one.
    bool pending = HasPendingExtras(setup) || unit->OwesAuditRecords();
    for (bool slot : changed)
        pending = pending || slot;

    zemAuditRecordList records;
    if (!offline)
    {
        zemSendAuditFactory factory;
        for (size_t slot = 0; slot < changed.size(); ++slot)
            if (changed[slot])
                if (zemSetupBlock* block = setup->GetBlock(int(slot)))
                    for (zemSendAuditRecord* record : block->GetAuditRecords(factory))
                        records.push_back(record);
    }

    auto cancel = [&](const wxString& message) {
        zemDeleteAuditRecords(records);
        zemReleaseChannel(channel);
        ShowNote(message);
        return false;
    };
    if (!pending)
        return cancel(zemTranslate("Setup not changed, nothing to do!"));

    if (offline)
    {
        if (!AskLogReset(zemTranslate("WARNING: Any existing Log Data present in the VELTRANOX T36 Diagnostics Board "
                                      "will be reset.\nAre you sure you want to continue?")))
            return cancel(zemTranslate("Update cancelled."));
        records.push_back(new zemSendAuditRecord_Text(wxString(), "New configuration downloaded"));
    }
    else
    {
        const std::vector<wxString> logs = ChangedLogs(setup, changed);
        if (!logs.empty() &&
            !AskLogReset(wxString::Format(zemTranslate("WARNING: The following Log Data module(s) have changed:\n%s\n"
                                                       "These Log Data module(s) will be reset and any existing Log "
                                                       "Data will be lost.\nAre you sure you want to continue?"),
                                          ChangedLogsText(logs))))
            return cancel(zemTranslate("Update cancelled."));
    }
    if (!AskShortenedNames(setup, changed))
        return cancel(zemTranslate("Update cancelled."));
    return zemDownloadSetup(unit, channel, changed, std::move(records), parent, end);
}

bool zemUploadTooBigBeforeStore(zemSetupTransferUnit* unit, zemStoreSizeBound& page)
{
    const uint32_t limit = unit ? unit->GetSetupSizeLimit() : 0;
    if (limit == 0 || !zemUserMay(zemUnitAction::UploadSetup) || !zemUserMay(zemUnitAction::Connect))
        return false;
    // Measured only where it can refuse: it reads the whole setup.
    const uint64_t leastImageSize = page.GetImageSizeBeforeStore();
    if (leastImageSize < limit)
        return false;
    ShowTooBig(leastImageSize, limit, true);
    return true;
}
