#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "common/plugin/zemVersionNumber.h"
#include "common/threads/zemProgressThread.h"
#include "unit/zemAuditRecord.h"

class wxWindow;
class zemComms;
class zemDrive;
class zemFlowComputer;
class zemIdType;
class zemLog;
class zemLogBlock;
class zemMultiSelectChooser;
class zemRWBuffer;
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

// What an SD-card read gives the views prepared for it, slot by slot as in
// zemSDCardWindows. A view takes its data from the place named here, which
// is emptied then; what no view takes stays where it is.
struct zemSDCardViewData
{
    // A log window's label and records; it shows them only when there are some.
    struct Records
    {
        wxString label;
        zemAuditLogRecords* records = nullptr;
    };
    // A view's label and where its log or buffer is kept; none when the view
    // has nothing to show.
    template <typename Data> struct Item
    {
        wxString label;
        Data** data = nullptr;
    };

    Records auditLog, powerLog;
    std::array<Item<zemLog>, zemSDCardWindows::DATA_LOG_VIEWS> dataLogs{};
    std::array<Item<zemRWBuffer>, zemSDCardWindows::RW_BUFFER_VIEWS> rwBuffers{};
    std::array<Item<zemLog>, zemSDCardWindows::ALARM_DETAILS_VIEWS> alarmDetails{};
};

// The window work of an SD-card read, which the manager (without windows)
// asks of the views prepared for it. Both calls empty every slot. GUI thread only.
class zemSDCardViews
{
public:
    virtual ~zemSDCardViews() = default;
    // Closes the views left in the slots.
    virtual void Close(zemSDCardWindows& windows) = 0;
    // A view with something to show gets its label and its data and joins
    // `shown` (the host's list); the others close. A log window takes its
    // records only when there are some and a list to join; any other view
    // given data takes it even without a list, and closes when not shown.
    virtual void HandOver(zemSDCardWindows& windows, zemSDCardViewData& data, std::vector<zemTabPageWnd*>* shown) = 0;
};

// What the unit needs of the SD-card manager: a worker it runs under the
// progress window. The manager has the prepared windows it did not hand
// over to the host's views list closed (zemSDCardViews).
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
    std::function<zemTabPageWnd*(zemFlowComputer*unit, wxWindow*parent, int source)> auditLog, powerLog;
    // The debugging pages: script debug, threads, memory pools and the
    // process monitor.
    std::function<zemTabPageWnd*(zemFlowComputer*unit, wxWindow*parent)> scriptDebug, threadDebug, memoryDebug,
        processMonitor;
    // Runs the calibration dialog over an open channel; the dialog is shown
    // only when it could read the unit's calibration data.
    std::function<void(zemComms* channel, zemFlowComputer* unit, wxWindow* parent)> calibration;
    // A new SD-card manager; the unit deletes it after the run.
    std::function<zemSDCardJob*(const zemSDCardJobArgs& args)> sdCardManager;
    // The window work the SD-card manager asks for.
    std::shared_ptr<zemSDCardViews> sdCardViews;
};

// One set for the plug-in; installing an empty set clears it (tests do).
void zemSetFlowComputerWindows(const zemFlowComputerWindows& windows);
const zemFlowComputerWindows& zemGetFlowComputerWindows();
