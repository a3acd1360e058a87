// The unit's record operations: setup transfers, alarms, logs, R/W buffers
// and tools. Operations whose windows are not part of this build say so
// plainly instead of pretending to have done their work.
#include "common/zemCommon.h"
#include "common/zemMessageSeam.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemUnitTools.h"
#include "views/zemRWBuffer.h"

void zemFlowComputer::ShowNotAvailable()
{
    zemMessageBox(zemTranslate("This function is not available in this version."));
}

zemTabPageWnd* zemFlowComputer::CreateSetupWindow(int, wxWindow*)
{
    ShowNotAvailable();
    return nullptr;
}

bool zemFlowComputer::ReadSetup()
{
    return zemReadSetupFromUnit(this);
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
    for (zemSetupBlock* block : m_setupData->FindBlocks({zemMakeTag("LOGS")}))
    {
        auto* log = dynamic_cast<zemLogBlock*>(block);
        if (!log)
            continue;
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
    for (zemSetupBlock* block : m_setupData->FindBlocks({zemMakeTag("RWBF")}))
        if (auto* b = dynamic_cast<zemBuffersBlock*>(block))
            buffers.push_back({b->GetBufferNumber(), b->GetBufferName()});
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
    return changes && current && zemWriteRWBuffer(*this, *changes, *current);
}

void zemFlowComputer::GetRWBufferList(wxArrayString& names, std::vector<uint16_t>& numbers)
{
    zemGetRWBufferList(*this, *this, names, numbers);
}

// The multi-select list that lets the user tick buffers is not part of this build.
bool zemFlowComputer::SelectRWBuffersToClear(wxWindow*, wxArrayString&, std::vector<uint16_t>&)
{
    ShowNotAvailable();
    return false;
}

std::vector<zemUnitMenuEntry*> zemFlowComputer::GetToolsMenu()
{
    zemUnitToolHandlers handlers;
    handlers.showBatteryStatus = [this](wxWindow*) -> zemTabPageWnd* {
        zemShowBatteryStatus(*this);
        return nullptr;
    };
    return zemBuildToolsMenu(handlers, m_usb);
}

bool zemFlowComputer::ReadSDCardData(zemDrive*, zemVersionNumber, bool, bool, wxString, wxString, bool, bool, bool,
                                     bool, bool, bool, std::vector<zemTabPageWnd*>&)
{
    ShowNotAvailable();
    return false;
}
