// The unit's record operations: setup transfers, alarms, logs, R/W buffers,
// SD-card data and tools. Windows made elsewhere in the plug-in are reached
// through zemFlowComputerWindows; without them an operation says plainly that
// it is not available instead of pretending to have done its work.
#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemRWBuffer.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemIdChangeListener.h"
#include "setup/zemActiveDataReportBlock.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemFlowComputerWindows.h"
#include "unit/zemUnitTools.h"

namespace
{
using RecordPageMaker = std::function<zemTabPageWnd*(zemFlowComputer*, wxWindow*, int)>;

// The maker of a page over the connected unit (source 0); empty without one.
std::function<zemTabPageWnd*()> PageOfUnit(const RecordPageMaker& make, zemFlowComputer* unit, wxWindow* parent)
{
    if (!make)
        return {};
    return [make, unit, parent] { return make(unit, parent, 0); };
}

using ToolPageMaker = std::function<zemTabPageWnd*(zemFlowComputer*, wxWindow*)>;

std::function<zemTabPageWnd*()> PageOf(const ToolPageMaker& make, zemFlowComputer* unit, wxWindow* parent)
{
    if (!make)
        return {};
    return [make, unit, parent] { return make(unit, parent); };
}

// The blocks of a tag as the unit holds them, in setup order: the reference
// copies, the setup as last read from or stored on the unit. What the pages
// stored since, or added, is not yet the unit's.
template <class Block> std::vector<Block*> UnitBlocks(const zemSetupData& setup, uint32_t tag)
{
    std::vector<Block*> blocks;
    for (int slot = 0; slot < zemSetupData::MAX_BLOCKS; ++slot)
        if (auto* block = dynamic_cast<Block*>(setup.GetReferenceBlock(slot)); block && block->GetType() == tag)
            blocks.push_back(block);
    return blocks;
}
} // namespace

void zemFlowComputer::ShowNotAvailable()
{
    zemMessageBox(zemTranslate("This function is not available in this version."));
}

zemTabPageWnd* zemFlowComputer::CreateSetupWindow(int mode, wxWindow* parent)
{
    const auto& make = zemGetFlowComputerWindows().setupWindow;
    if (!make)
    {
        ShowNotAvailable();
        return nullptr;
    }
    return make(this, mode, parent);
}

bool zemFlowComputer::ReadSetup()
{
    return zemReadSetupFromUnit(this, nullptr, &m_setupReadCancelled);
}

void zemFlowComputer::KeepAlarmValues(std::vector<std::unique_ptr<zemAlarmValue>> values)
{
    for (auto& value : values)
        m_alarmValues.push_back(std::move(value));
}

std::vector<zemLogDefinition> zemFlowComputer::GetLogDefinitions()
{
    std::vector<zemLogDefinition> logs;
    if (!m_setupData)
        return logs;
    for (zemLogBlock* log : UnitBlocks<zemLogBlock>(*m_setupData, zemMakeTag("LOGS")))
    {
        zemLogDefinition d;
        d.logNumber = log->reference;
        d.name = log->setupName;
        for (const zemIdReference& ref : log->ids)
            d.ids.push_back(ref.GetId(*m_idManager));
        logs.push_back(d);
    }
    return logs;
}

std::vector<zemRWBufferDefinition> zemFlowComputer::GetRWBufferDefinitions()
{
    std::vector<zemRWBufferDefinition> buffers;
    if (!m_setupData)
        return buffers;
    for (zemBuffersBlock* b : UnitBlocks<zemBuffersBlock>(*m_setupData, zemMakeTag("RWBF")))
        buffers.push_back({b->GetBufferNumber(), b->GetBufferName(), b->GetWriteAccess()});
    return buffers;
}

bool zemFlowComputer::ReadAlarmLog(std::vector<zemAlarmItem*>& items)
{
    return zemReadAlarmLog(*this, items);
}

bool zemFlowComputer::ReadAlarmDetails(std::vector<zemLog*>& logs, wxArrayString& titles)
{
    std::vector<wxString> read;
    if (!zemReadAlarmDetails(*this, logs, read))
        return false;
    titles.Clear();
    for (const wxString& title : read)
        titles.Add(title);
    return true;
}

// This unit keeps no event log.
bool zemFlowComputer::ReadEvents(std::vector<zemEventItem*>&)
{
    zemMessageBox(zemTranslate("Not Implemented"));
    return false;
}

bool zemFlowComputer::ReadLogData(zemLog* log, int& selection, wxString& title, wxWindow* parent)
{
    return log && zemReadLogData(*this, *this, *log, selection, title, parent);
}

bool zemFlowComputer::SelectRWBuffer(int& number, wxString& name, wxWindow* parent)
{
    return zemSelectRWBuffer(*this, *this, number, name, parent);
}

bool zemFlowComputer::ReadRWBuffer(uint16_t number, zemRWBuffer*& buffer)
{
    return zemReadRWBuffer(*this, number, buffer);
}

bool zemFlowComputer::WriteRWBuffer(zemRWBuffer* changes, zemRWBuffer* current)
{
    return changes && current && zemWriteRWBuffer(*this, *this, *changes, *current);
}

void zemFlowComputer::GetRWBufferList(wxArrayString& names, std::vector<uint16_t>& numbers)
{
    zemGetRWBufferList(*this, *this, names, numbers);
}

std::vector<zemDataReportDefinition> zemFlowComputer::GetDataReports()
{
    std::vector<zemDataReportDefinition> reports;
    if (!m_setupData)
        return reports;
    for (zemActiveDataReportBlock* report : UnitBlocks<zemActiveDataReportBlock>(*m_setupData, zemMakeTag("ACTD")))
    {
        zemDataReportDefinition d{report->setupName, {}};
        for (const zemIdReference& ref : report->ids)
            d.ids.push_back(ref.GetId(*m_idManager));
        reports.push_back(d);
    }
    return reports;
}

bool zemFlowComputer::SelectRWBuffersToClear(wxWindow* parent, wxArrayString& names, std::vector<uint16_t>& numbers)
{
    const std::shared_ptr<zemMultiSelectChooser> chooser = zemGetFlowComputerWindows().multiSelect;
    if (!chooser)
    {
        ShowNotAvailable();
        return false;
    }
    // The buffer list was just read with the setup, and the switches with it.
    // After the user aborted that read there is nothing to choose from.
    if (m_setupReadCancelled)
        return false;
    return zemSelectRWBuffersToClear(*chooser, parent, names, numbers, m_securitySwitches);
}

unsigned int zemFlowComputer::GetRWBufferWriteAccess(uint16_t number)
{
    return zemRWBufferWriteAccess(GetRWBufferDefinitions(), number);
}

zemTabPageWnd* zemFlowComputer::ReadDataReports(wxWindow* parent)
{
    return zemReadDataReports(*this, *this, this, parent);
}

void zemFlowComputer::ClearData(wxWindow* parent)
{
    const std::shared_ptr<zemMultiSelectChooser> chooser = zemGetFlowComputerWindows().multiSelect;
    if (!chooser)
    {
        ShowNotAvailable();
        return;
    }
    zemClearData(*this, *this, *chooser, parent);
}

std::vector<zemUnitMenuEntry*> zemFlowComputer::GetToolsMenu()
{
    zemUnitToolHandlers handlers;
    // Source 0: the pages read the connected unit.
    handlers.openAuditLog = [this](wxWindow* parent) {
        return zemOpenRecordPage(*this, PageOfUnit(zemGetFlowComputerWindows().auditLog, this, parent));
    };
    handlers.openPowerLog = [this](wxWindow* parent) {
        return zemOpenRecordPage(*this, PageOfUnit(zemGetFlowComputerWindows().powerLog, this, parent));
    };
    handlers.readDataReports = [this](wxWindow* parent) { return ReadDataReports(parent); };
    handlers.clearData = [this](wxWindow* parent) -> zemTabPageWnd* {
        ClearData(parent);
        return nullptr;
    };
    handlers.showBatteryStatus = [this](wxWindow*) -> zemTabPageWnd* {
        zemShowBatteryStatus(*this);
        return nullptr;
    };
    handlers.calibrate = [this](wxWindow* parent) -> zemTabPageWnd* {
        const auto& dialog = zemGetFlowComputerWindows().calibration;
        zemCalibrate(*this, dialog ? std::function<void(zemComms*)>(
                                         [this, parent, dialog](zemComms* channel) { dialog(channel, this, parent); })
                                   : std::function<void(zemComms*)>());
        return nullptr;
    };
    handlers.openScriptDebug = [this](wxWindow* parent) {
        return zemLoadToolPage(PageOf(zemGetFlowComputerWindows().scriptDebug, this, parent));
    };
    handlers.openThreadDebug = [this](wxWindow* parent) {
        return zemLoadToolPage(PageOf(zemGetFlowComputerWindows().threadDebug, this, parent));
    };
    handlers.openMemoryDebug = [this](wxWindow* parent) {
        return zemLoadToolPage(PageOf(zemGetFlowComputerWindows().memoryDebug, this, parent));
    };
    // The monitor loads nothing until the user starts profiling in it.
    handlers.openProcessMonitor = [this](wxWindow* parent) -> zemTabPageWnd* {
        const ToolPageMaker& make = zemGetFlowComputerWindows().processMonitor;
        if (!make)
        {
            ShowNotAvailable();
            return nullptr;
        }
        return make(this, parent);
    };
    return zemBuildToolsMenu(handlers, m_usb);
}

bool zemFlowComputer::ReadSDCardData(zemDrive* drive, zemVersionNumber firmware, bool fromCard, bool saveBackup,
                                     wxString backupToWrite, wxString backupToRead, bool referenceAvailable,
                                     bool auditLog, bool powerLog, bool logData, bool rwBuffers, bool alarmDetails,
                                     std::vector<zemTabPageWnd*>& views)
{
    const zemFlowComputerWindows& windows = zemGetFlowComputerWindows();
    zemMainCallback* host = zemGetMainCallback();
    if (!windows.sdCardManager || !host)
    {
        ShowNotAvailable();
        return false;
    }
    m_version = firmware;
    zemSDCardJobArgs args;
    args.drive = drive;
    args.firmware = m_version;
    args.saveBackup = saveBackup;
    args.backupToWrite = backupToWrite;
    args.fromBackupFile = !fromCard;
    args.backupToRead = backupToRead;
    args.referenceSetup = referenceAvailable;
    args.auditLog = auditLog;
    args.powerLog = powerLog;
    args.unit = this;
    args.views = &views;
    std::unique_ptr<zemSDCardJob> manager(windows.sdCardManager(args));
    if (!manager)
        return false;

    // The log windows need a parent until they are handed over, one that
    // outlives the options dialog the read may run under.
    wxWindow* parent = zemHoldingWindow();
    zemSDCardWindows& slots = manager->GetWindows();
    if (auditLog && windows.auditLog && parent)
        slots.auditLog = windows.auditLog(this, parent, 1);
    if (powerLog && windows.powerLog && parent)
        slots.powerLog = windows.powerLog(this, parent, 1);
    // The views' data comes from the card, not from a unit: no reload, no write back.
    if (logData)
        for (wxWindow*& view : slots.dataLogs)
            view = host->CreateView("zemLogDataView", nullptr, 3);
    if (rwBuffers)
        for (wxWindow*& view : slots.rwBuffers)
            view = host->CreateView("zemRWBufferView", this, 3);
    if (alarmDetails)
        for (wxWindow*& view : slots.alarmDetails)
            view = host->CreateView("zemLogDataView", nullptr, 1);
    {
        // A backup's reference setup replaces this unit's setup and custom ids.
        zemIdChangeScope change(GetIdManager());
        host->RunWithProgress(zemWindowUserIsIn(), zemTranslate("Reading SD Card..."), manager.get(),
                              kRecordProgressStyle);
    }

    // After the user's cancel nothing is shown: no view, no message.
    const bool cancelled = manager->IsCancelled();
    const wxString message = manager->GetMessage();
    if (!message.empty() && !cancelled)
        zemMessageBox(message, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
    for (zemLogBlock* block : manager->GetLogBlocks())
        delete block;
    manager->GetLogBlocks().clear();
    manager.reset();
    return !cancelled;
}
