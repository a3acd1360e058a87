#pragma once

// Fakes of a plug-in's unit type for the main window's roads: every call the
// host makes into the plug-in is written to one log, in order.

#include <string>
#include <vector>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "common/plugin/zemUnitType.h"
#include "comms/zemConnectionMethod.h"
#include "comms/zemNetworkComms.h"
#include "host/zemUnitWindows.h"
#include "host/zemWin32Drive.h"
#include "report/zemTabPageWnd.h"
#include "zemChoiceAnswer.h"
#include "zemStubConnectionMethod.h"
#include "zemStubUnit.h"

struct zemRoadLog
{
    std::vector<std::string> calls;
    // Raised in the unit's constructor and lowered in its destructor, so 0 at the end of a test
    // proves that no unit was left behind. infosAlive does the same for the infos, clones
    // included.
    int unitsAlive = 0;
    int infosAlive = 0;
    // What the next unit answers.
    bool connectOk = true, offlineOk = true, loadOk = true, sdOk = true;
    // The first bytes of the drive handed to ReadSDCardData, when it was open.
    std::string driveBytes;
    // Views the next SD-card read opens, as children of viewParent.
    int views = 0;
    // Handed to each new page as it stands, null included, so set it before a read that has views
    // above 0.
    wxWindow* viewParent = nullptr;
    void Add(const std::string& call) { calls.push_back(call); }
};

class zemFakeMethod : public zemStubConnectionMethod
{
public:
    zemFakeMethod() : zemStubConnectionMethod("Ethernet", false) {}
};

class zemFakeUnitInfo : public zemUnitInfo
{
public:
    zemFakeUnitInfo(zemRoadLog& log, zemUnitType* type, zemVersionNumber version, zemConnectionMethod* method)
        : m_log(log), m_type(type), m_version(version), m_method(method)
    {
        ++m_log.infosAlive;
    }
    ~zemFakeUnitInfo() override { --m_log.infosAlive; }
    void Release() override
    {
        // Logged before the delete, because the reference to the log is a member and is gone once
        // the object is.
        m_log.Add("info.Release");
        delete this;
    }
    // A clone is a separate object on the same log: it raises infosAlive and needs a Release of
    // its own. The type and method pointers are shared with the original, and no info deletes
    // them.
    zemUnitInfo* Clone() override { return new zemFakeUnitInfo(m_log, m_type, m_version, m_method); }
    zemConnectionMethod* GetConnectionMethod() override { return m_method; }
    zemUnitType* GetUnitType() override { return m_type; }
    wxString GetName() override { return "Unit 7"; }
    wxString GetDescription() override { return wxString(); }
    zemVersionNumber GetVersion() override { return m_version; }
    zemComms* GetComms() override
    {
        wxIPV4address address;
        address.Hostname("127.0.0.1");
        // Each call makes a new object and keeps no pointer to it.
        return new zemNetworkComms(address, "Unit 7", 50000);
    }
    bool IsAvailable() override { return true; }
    uint32_t GetFlag() override { return 0; }
    void SetComms(zemComms*) override {}

private:
    zemRoadLog& m_log;
    zemUnitType* m_type;
    zemVersionNumber m_version;
    zemConnectionMethod* m_method;
};

class zemRecordingUnit : public zemStubUnit
{
public:
    explicit zemRecordingUnit(zemRoadLog& log) : m_log(log) { ++m_log.unitsAlive; }
    ~zemRecordingUnit() override
    {
        // The unit owns the info it holds at the end. Its own Release has already been logged when
        // this runs, so the log reads Release and then info.Release.
        if (m_info)
            m_info->Release();
        --m_log.unitsAlive;
    }
    void Release() override
    {
        m_log.Add("Release");
        delete this;
    }
    bool Connect() override
    {
        m_log.Add("Connect");
        return m_log.connectOk;
    }
    bool NewOffline(zemVersionNumber firmware) override
    {
        m_log.Add("NewOffline " + firmware.Format().ToStdString());
        return m_log.offlineOk;
    }
    // The info pointer alone decides this: a new unit counts as offline until SetUnitInfo stores
    // one, whatever Connect or NewOffline answered.
    bool IsOffline() override { return m_info == nullptr; }
    zemConnectionMethod* GetConnectionMethod() override { return m_method; }
    zemUnitType* GetUnitType() override { return m_type; }
    zemUnitInfo* GetUnitInfo() override { return m_info; }
    void SetConnectionMethod(zemConnectionMethod* method) override
    {
        m_log.Add("SetConnectionMethod " + std::string(method ? method->GetDisplayName().ToStdString() : "none"));
        m_method = method;
    }
    void SetUnitType(zemUnitType* unitType) override
    {
        // The type is used without a null check, unlike the method and the info, whose setters log
        // "none" for null.
        m_log.Add("SetUnitType " + unitType->GetName().ToStdString());
        m_type = unitType;
    }
    void SetUnitInfo(zemUnitInfo* unitInfo) override
    {
        m_log.Add(unitInfo ? "SetUnitInfo " + unitInfo->GetName().ToStdString() : "SetUnitInfo none");
        // The pointer is stored without a clone, so from here on the unit's destructor releases
        // this info.
        m_info = unitInfo;
    }
    uint32_t GetCapabilities() override { return 0x7E; }
    bool LoadConfigFile(zemFileIn* file, zemVersionNumber version) override
    {
        // The first key shows that the host rewound the reader.
        m_log.Add("LoadConfigFile " + version.Format().ToStdString() + " " + file->ReadKey().ToStdString());
        return m_log.loadOk;
    }
    bool AcceptsConnection(zemUnitInfo*) override { return true; }
    wxString GetUnitName() override { return "Unit 7"; }
    bool ReadSDCardData(zemDrive* drive, zemVersionNumber firmware, bool fromCard, bool saveBackup,
                        wxString backupToWrite, wxString backupToRead, bool referenceAvailable, bool auditLog,
                        bool powerLog, bool logData, bool rwBuffers, bool alarmDetails,
                        std::vector<zemTabPageWnd*>& views) override
    {
        // The pages are made before the outcome is decided, so a read set to fail through sdOk
        // still hands its views back.
        for (int i = 0; i < m_log.views; ++i)
            views.push_back(new zemTabPageWnd(this, m_log.viewParent));
        std::string call = "ReadSDCardData " + firmware.Format().ToStdString();
        // Only an opened drive reads.
        char bytes[4] = {};
        // The pointer is tested first, so without a drive nothing is read and the line says
        // no-drive.
        const bool readable = drive && drive->Read(0, sizeof bytes, bytes);
        call += drive ? (readable ? " drive-open" : " drive-closed") : " no-drive";
        call += std::string(" card=") + (fromCard ? "1" : "0") + " save=" + (saveBackup ? "1" : "0");
        // Only the file name is logged, so the expected line does not depend on the folder the
        // test uses.
        call += " write=" + wxFileNameFromPath(backupToWrite).ToStdString();
        call += " read=" + wxFileNameFromPath(backupToRead).ToStdString();
        // The digits follow the order of the parameters: with only auditLog and logData true, the
        // line ends in kinds=10100.
        call += std::string(" ref=") + (referenceAvailable ? "1" : "0") + " kinds=" + (auditLog ? "1" : "0") +
                (powerLog ? "1" : "0") + (logData ? "1" : "0") + (rwBuffers ? "1" : "0") + (alarmDetails ? "1" : "0");
        m_log.Add(call);
        // The length is passed because the bytes may include zeros, which would cut a C string
        // short. Without a successful read, driveBytes keeps what it held before.
        if (readable)
            m_log.driveBytes.assign(bytes, sizeof bytes);
        return m_log.sdOk;
    }

private:
    zemRoadLog& m_log;
    zemConnectionMethod* m_method = nullptr;
    zemUnitType* m_type = nullptr;
    zemUnitInfo* m_info = nullptr;
};

class zemRecordingCreator : public zemStubCreator
{
public:
    explicit zemRecordingCreator(zemRoadLog& log) : m_log(log) {}
    zemUnit* CreateUnit() override
    {
        m_log.Add("CreateUnit");
        return new zemRecordingUnit(m_log);
    }

private:
    zemRoadLog& m_log;
};

// Stands in for the unit windows: records what it is handed and releases the
// unit as a window would when it closes.
class zemRecordingWindows : public zemUnitWindowProvider
{
public:
    // The destructor sets the provider to null, not back to an earlier one, so with two of these
    // alive the first to go would end the other's registration too.
    explicit zemRecordingWindows(zemRoadLog& log) : m_log(log) { zemSetUnitWindowProvider(this); }
    ~zemRecordingWindows() override { zemSetUnitWindowProvider(nullptr); }
    void OpenConnected(zemUnit* unit, wxWindow*, const wxString& title, const wxRect&) override
    {
        m_log.Add("window " + title.ToStdString());
        unit->Release();
    }
    void OpenOffline(zemUnit* unit, wxWindow*, const wxString& title, const wxSize& size, bool centred) override
    {
        // An offline unit called Unit 7 in a centred 800 by 600 window gives "frame Unit 7 800x600
        // centred".
        m_log.Add("frame " + title.ToStdString() + " " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                  (centred ? " centred" : ""));
        unit->Release();
    }
    void OpenViews(zemUnit* unit, wxWindow*, const std::vector<zemTabPageWnd*>& views) override
    {
        m_log.Add("tabs " + std::to_string(views.size()));
        unit->Release();
    }
    bool AskSDCardOptions(wxWindow*, zemSDCardOptions& chosen, const AcceptSDCardOptions& accept) override
    {
        ++asks;
        // With answer false the question is still counted in asks, but chosen and accepted stay as
        // they were.
        if (!answer)
            return false;
        // Filled before accept runs, so chosen holds the options even when accept refuses and the
        // result is false.
        chosen = options;
        // OK: the road reads while the dialog stands; a failure keeps it.
        accepted = accept(options, nullptr);
        return accepted;
    }
    bool ConfirmDiscardAll() override
    {
        m_log.Add("discard asked");
        return discard;
    }
    void CloseAll() override { m_log.Add("windows closed"); }

    bool answer = false;
    bool accepted = false;
    bool discard = true;
    int asks = 0;
    zemSDCardOptions options;

private:
    zemRoadLog& m_log;
};

// A setup file whose header names the class and the version.
inline void zemWriteSetupHeader(const wxString& path, const wxString& className, uint32_t version)
{
    // The order of the writes is the layout of the header: the class name, the key VERSION, its
    // number and the key END.
    zemFileOut* out = CFileOut::Create();
    out->Open(path, 0);
    out->WriteKey(className);
    out->WriteKey("VERSION");
    out->WriteUInt32(version);
    out->WriteKey("END");
    out->Close(false);
    out->Release();
}
