#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "common/zemProgressThread.h"
#include "common/zemVersionNumber.h"

class wxWindow;
class zemComms;
class zemDrive;
class zemFlowComputer;
class zemIdType;
class zemLogBlock;
class zemMultiSelectChooser;
class zemTabPageWnd;

// Windows prepared for the SD-card manager before its run; a slot stays
// empty for a kind of data not asked for.
struct zemSDCardWindows
{
    static constexpr size_t DATA_LOG_VIEWS = 60;
    static constexpr size_t RW_BUFFER_VIEWS = 40;
    static constexpr size_t ALARM_DETAILS_VIEWS = 10;

    zemTabPageWnd* auditLog = nullptr;
    zemTabPageWnd* powerLog = nullptr;
    std::array<wxWindow*, DATA_LOG_VIEWS> dataLogs{};
    std::array<wxWindow*, RW_BUFFER_VIEWS> rwBuffers{};
    std::array<wxWindow*, ALARM_DETAILS_VIEWS> alarmDetails{};
};

// What the unit needs of the SD-card manager: a worker it runs under the
// progress window. The manager releases the prepared windows it did not
// hand over to the host's views list.
class zemSDCardJob : public zemProgressThread
{
public:
    virtual zemSDCardWindows& GetWindows() = 0;
    // Empty when there is nothing to tell the user.
    virtual wxString GetMessage() = 0;
    // The LOGS blocks built from the card's log descriptors; the unit
    // deletes them after the run.
    virtual std::vector<zemLogBlock*>& GetLogBlocks() = 0;
};

// The arguments the SD-card manager is made with.
struct zemSDCardJobArgs
{
    zemDrive* drive = nullptr; // none for a backup file
    zemVersionNumber firmware;
    bool saveBackup = false;
    wxString backupToWrite;
    bool fromBackupFile = false;
    wxString backupToRead;
    bool referenceSetup = false;
    // The audit and power logs were asked for (whether or not their windows exist).
    bool auditLog = false;
    bool powerLog = false;
    zemFlowComputer* unit = nullptr;
    std::vector<zemTabPageWnd*>* views = nullptr; // the host's list
};

// Makers of the plug-in's windows that live in other parts of the plug-in.
// An empty one means that window is not part of this build; the unit then
// says the function is not available.
struct zemFlowComputerWindows
{
    // The setup window in one of the modes of zemSetupTabWnd.
    std::function<zemTabPageWnd*(zemFlowComputer* unit, int mode, wxWindow* parent)> setupWindow;
    // The id list window over a whole data area: kind 1 active, 2 battery data.
    std::function<zemTabPageWnd*(zemFlowComputer* unit, wxWindow* parent, int kind)> idListOverArea;
    // The id list window over the ids of one id report.
    std::function<zemTabPageWnd*(zemFlowComputer* unit, wxWindow* parent, const wxString& name,
                                 const std::vector<zemIdType*>& ids)>
        idListOverReport;
    // The multi-select list dialog.
    std::shared_ptr<zemMultiSelectChooser> multiSelect;
    // The audit and power log pages; source 0 reads the connected unit,
    // 1 takes its data from the SD-card manager.
    std::function<zemTabPageWnd*(zemFlowComputer* unit, wxWindow* parent, int source)> auditLog, powerLog;
    // The debugging pages: script debug, threads, memory pools and the
    // process monitor.
    std::function<zemTabPageWnd*(zemFlowComputer* unit, wxWindow* parent)> scriptDebug, threadDebug, memoryDebug,
        processMonitor;
    // Runs the calibration dialog over an open channel; the dialog is shown
    // only when it could read the unit's calibration data.
    std::function<void(zemComms* channel, zemFlowComputer* unit, wxWindow* parent)> calibration;
    // A new SD-card manager; the unit deletes it after the run.
    std::function<zemSDCardJob*(const zemSDCardJobArgs& args)> sdCardManager;
};

// One set for the plug-in; installing an empty set clears it (tests do).
void zemSetFlowComputerWindows(const zemFlowComputerWindows& windows);
const zemFlowComputerWindows& zemGetFlowComputerWindows();
