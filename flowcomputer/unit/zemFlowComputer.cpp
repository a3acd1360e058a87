/*
 * Holds one unit's setup, id dictionary, texts and system information, and answers what the rest
 * of the program asks about them. The setup comes from the unit through Connect, from a file
 * through LoadConfigFile or from defaults through NewOffline; m_offline then decides about locks,
 * accepted connections and reads of the system information. Names, formats, texts and page access
 * are found by looking up a block by its tag and handing it to a function of zemUnitBlockQueries,
 * with a fallback when either is missing. Channels taken from the unit info have to be released
 * here, and closed first if they were opened.
 */
#include "unit/zemFlowComputer.h"

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/plugin/zemComms.h"
#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemUnitType.h"
#include "common/plugin/zemUserRights.h"
#include "common/threads/zemMessageSeam.h"
#include "common/threads/zemProgressMonitor.h"
#include "common/zemCommon.h"
#include "ids/zemIdChangeListener.h"
#include "ids/zemIdTranslate.h"
#include "ids/zemTextTable.h"
#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemDefaultSetup.h"
#include "setup/zemSetupBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "setup/zemTranslationCsv.h"
#include "setup/zemUnitBlockQueries.h"
#include "unit/zemRecordThreads.h"

namespace
{
const char* const kClassName = "zemFlowComputer";
constexpr uint32_t TAG_NAME = zemMakeTag("NAME");
constexpr uint32_t TAG_TIME = zemMakeTag("TIME");
constexpr uint32_t TAG_TEXT = zemMakeTag("TEXT");
constexpr uint32_t TAG_SECU = zemMakeTag("SECU");
constexpr uint32_t TAG_LANG = zemMakeTag("LANG");
constexpr uint32_t TAG_IDS = zemMakeTag("IDS ");

// For a channel that was opened; one whose Open failed is only released.
void Close(zemComms* comms)
{
    comms->Close();
    comms->Release();
}
} // namespace

zemFlowComputer::zemFlowComputer()
{
    m_textTable.reset(new zemTextTable());
    m_ownSetupData.reset(new zemSetupData(this));
    m_setupData = m_ownSetupData.get();
    m_idManager.reset(new zemFCIdManager(this));
    zemIdTranslate::Install(*m_idManager);
    m_idManager->RegisterBuiltInIds();
}

zemFlowComputer::~zemFlowComputer()
{
    if (m_unitInfo)
        m_unitInfo->Release();
    if (m_machineType)
        m_machineType->Release();
    // The blocks may still reach the dictionary and texts while they go.
    m_setupData = nullptr;
    // m_setupData pointed to this same object. It is null by now, so lookups made while the blocks
    // are destroyed skip the setup and use the text table, which goes last.
    m_ownSetupData.reset();
    m_idManager.reset();
    m_textTable.reset();
}

// The object must have been made with new, and no pointer to it may be used after this call.
void zemFlowComputer::Release()
{
    delete this;
}

// The machine type is derived only from a setup that was read. When the read fails, the unit still
// counts as online.
bool zemFlowComputer::Connect()
{
    m_offline = false;
    if (m_unitInfo)
        m_version = m_unitInfo->GetVersion();
    if (!ReadSetup())
        return false;
    SetMachineTypeFromSetup();
    return true;
}

bool zemFlowComputer::NewOffline(zemVersionNumber firmware)
{
    m_version = firmware;
    SetStreamConfiguration(1, 0);
    m_offline = true;
    NewDefaultSetup();
    return true;
}

void zemFlowComputer::NewDefaultSetup()
{
    // Lasts to the end of the method, so the change covers both the new blocks and the id values
    // applied from them.
    zemIdChangeScope change(GetIdManager());
    zemNewSetup(*m_setupData, &ImportTranslationCsv);
    m_setupData->ApplyIdValues();
}

// Expects what SaveConfigFile writes, in that order: class name, VERSION, TYPE, then the blocks.
// With BLOCKS_ONLY_VERSION the unit keeps its version and stream configuration, and the id values
// are not applied. A wrong class name returns false without a message, while later failures tell
// the user.
bool zemFlowComputer::LoadConfigFile(zemFileIn* file, zemVersionNumber version)
{
    m_calcRepaired = false;
    if (!file)
        return false;
    const bool blocksOnly = version == BLOCKS_ONLY_VERSION;
    const wxString className = m_unitType ? m_unitType->GetClassName() : wxString(kClassName);
    if (file->ReadKey() != className)
        return false;
    if (file->ReadKey() != "VERSION")
    {
        zemMessageBox(zemTranslate("Error: Expected \"VERSION\" to specify the version."));
        return false;
    }
    // The version found in the file is kept apart in m_fileVersion; m_version takes the one the
    // caller passed.
    zemVersionNumber fileVersion;
    fileVersion.Read(file);
    m_fileVersion = fileVersion;
    if (!blocksOnly)
        m_version = version;
    if (file->ReadKey() != "TYPE")
    {
        zemMessageBox(zemTranslate("Error: Expected \"TYPE\" to specify the machine type."));
        return false;
    }
    uint64_t code = 0;
    const bool haveCode = file->ReadUInt64(code);
    // The low 32 bits are the first argument and the high 32 bits the second: 0x0000000200000001
    // gives 1 and 2.
    if (!blocksOnly && haveCode)
        SetStreamConfiguration(uint32_t(code), uint32_t(code >> 32));

    // An error left by an earlier read would otherwise make this one count as failed.
    m_setupData->ClearError();
    bool read = false;
    wxString title, text;
    bool failed = false;
    {
        // Windows showing the ids fill again once the new ones are in.
        zemIdChangeScope change(GetIdManager());
        read = m_setupData->ReadFile(*file);
        failed = m_setupData->GetLastError(&title, &text);
        if (read && !failed && !blocksOnly)
            m_setupData->ApplyIdValues();
    }
    if (read && !failed)
    {
        // Cleared at the start of the method, so a true value was set while this file was read.
        if (m_calcRepaired)
            zemMessageBox(zemTranslate("WARNING: An error/errors in this configuration files Custom Calculation "
                                       "Pages has been detected and fixed.\nSave over this configuration file "
                                       "to create an error free copy."));
        return true;
    }
    // The read can fail without leaving an error text, and the user should not get an empty box.
    if (title.empty() && text.empty())
        title = zemTranslate("The setup file could not be read.");
    zemMessageBox(title + "\n" + text);
    return false;
}

bool zemFlowComputer::SaveConfigFile(zemFileOut* file)
{
    if (!file)
        return false;
    // The keys and their order must match what LoadConfigFile reads. The version written is
    // m_version, not that of the file the setup was loaded from, and without a machine type the
    // code is 0.
    const wxString className = m_unitType ? m_unitType->GetClassName() : wxString(kClassName);
    const uint64_t code = m_machineType ? m_machineType->GetCode() : 0;
    // A failed header write fails the save, so no half file counts as saved.
    if (!file->WriteKey(className) || !file->WriteKey("\n") || !file->WriteKey("VERSION") || !m_version.Write(file) ||
        !file->WriteKey("\n") || !file->WriteKey("TYPE") || !file->WriteUInt64(code) || !file->WriteKey("\n"))
        return false;
    return m_setupData->WriteFile(*file);
}

// Once GetComms has given a channel, every return has to release it. An offline setup is accepted
// only over USB, and a unit that is not available is accepted without being read. Otherwise the
// firmware version the unit reports must be compatible with m_version.
bool zemFlowComputer::AcceptsConnection(zemUnitInfo* unitInfo)
{
    if (!unitInfo || unitInfo->GetUnitType() != m_unitType)
        return false;
    zemComms* comms = unitInfo->GetComms();
    if (!comms)
        return false;
    if (m_offline && !comms->IsUsb())
    {
        comms->Release();
        return false;
    }
    if (!unitInfo->IsAvailable())
    {
        comms->Release();
        return true;
    }
    // The connection dialog waits on this: opening and the read run under a
    // progress window whose Abort ends them, never on the window's thread.
    zemSystemInfoBlock info;
    // Kept apart from the results below, because a run that failed or was aborted may still have
    // opened the channel, which then has to be closed and not just released.
    bool opened = false;
    bool read = false;
    const bool ran = zemRunChannelSteps(
        *this, comms, "Reading System Information...",
        [&](zemComms& channel) {
            opened = channel.Open();
            return opened && info.ReadFromUnit(&channel);
        },
        &read);
    if (opened)
        Close(comms);
    else
        comms->Release();
    if (!ran || !read)
        return false;
    return m_version.IsCompatibleValue(info.GetUInt32("software.versions.main.firmware"));
}

// Offline, the unit is read only when forced; online, also when nothing is cached yet. A channel
// passed in stays open and remains the caller's, while one made here is closed and released. The
// same cached block is returned on all paths, so a caller cannot tell a failed read from the
// pointer.
zemSystemInfoBlock* zemFlowComputer::GetSystemInfo(bool force, zemComms* comms)
{
    const bool read = m_offline ? force : (force || m_systemInfo.IsEmpty());
    if (!read)
        return &m_systemInfo;
    zemComms* own = nullptr;
    if (!comms)
    {
        own = CloneComms();
        if (!own)
            return &m_systemInfo;
        if (!own->Open())
        {
            zemMessageBox(own->GetLastError());
            own->Release();
            return &m_systemInfo;
        }
        comms = own;
    }
    zemProgressMonitor* monitor = comms->GetProgressMonitor();
    if (monitor)
        monitor->AddMessage(ZEM_MSG_INFO, zemTranslate("Reading System Information..."));
    if (!m_systemInfo.ReadFromUnit(comms) && monitor)
    {
        const wxString error = zemTranslate("Error reading board information");
        monitor->AddMessage(ZEM_MSG_ERR, error);
        monitor->SetError(error);
    }
    if (own)
        Close(own);
    return &m_systemInfo;
}

// Reads the unit only if GetSystemInfo finds it necessary, and keeps the 8 bytes in
// m_serialNumber.
const unsigned char* zemFlowComputer::ReadSerialNumber(zemComms* comms)
{
    const unsigned char* serial = GetSystemInfo(false, comms)->GetRaw8("hardware.ssn_disp");
    std::copy(serial, serial + 8, m_serialNumber);
    return serial;
}

// Forces a new read, unlike ReadSerialNumber, and leaves m_serialNumber as it was.
const unsigned char* zemFlowComputer::GetSerialNumber(zemComms* comms)
{
    return GetSystemInfo(true, comms)->GetRaw8("hardware.ssn_disp");
}

wxString zemFlowComputer::GetSerialNumberText()
{
    const unsigned char* s = GetSystemInfo(false, nullptr)->GetRaw8("hardware.ssn_disp");
    return wxString::Format("%02X-%02X-%02X-%02X-%02X-%02X-%02X-%02X", s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
}

wxString zemFlowComputer::GetUnitName()
{
    // The name in the unit info wins; the setup's block is asked only when there is no unit info.
    if (m_unitInfo)
        return m_unitInfo->GetName();
    const zemUnitBlockQueries& queries = zemGetUnitBlockQueries();
    zemSetupBlock* block = m_setupData ? m_setupData->FindBlock(TAG_NAME) : nullptr;
    if (block && queries.unitName)
        return queries.unitName(block);
    return zemTranslate("Unknown");
}

uint8_t zemFlowComputer::GetDateTimeFormat()
{
    const zemUnitBlockQueries& queries = zemGetUnitBlockQueries();
    zemSetupBlock* block = m_setupData ? m_setupData->FindBlock(TAG_TIME) : nullptr;
    return block && queries.dateTimeFormat ? queries.dateTimeFormat(block) : 0;
}

wxString zemFlowComputer::GetText(uint32_t textId)
{
    return m_textTable->GetText(textId);
}

// Looks in the custom texts first, for ids above the built-in range, then in the language blocks,
// and falls back to the text table when both give nothing.
wxString zemFlowComputer::GetTranslatedText(uint32_t textId, bool stopAtFirstHidden)
{
    wxString result;
    if (m_setupData)
    {
        if (textId > zemFCIdManager::LAST_BUILT_IN_TEXT)
        {
            auto* texts = dynamic_cast<zemCustomIdTextBlock*>(m_setupData->FindBlock(TAG_TEXT));
            if (texts)
                result = texts->GetText(textId);
            if (!result.empty())
                return result;
        }
        const zemUnitBlockQueries& queries = zemGetUnitBlockQueries();
        if (queries.languageText && queries.languageHidden && queries.languageUsed)
        {
            // A hidden block sets the result but ends the search only with stopAtFirstHidden; a
            // used block ends it once it has a text. With a hidden block giving "A" before a used
            // one giving "B", the result is "A" with the flag and "B" without it.
            for (zemSetupBlock* block : m_setupData->FindBlocks({TAG_LANG, ZEM_TAG_END}))
            {
                if (queries.languageHidden(block))
                {
                    result = queries.languageText(block, textId);
                    if (stopAtFirstHidden)
                        break;
                }
                else if (queries.languageUsed(block))
                {
                    const wxString text = queries.languageText(block, textId);
                    if (!text.empty())
                    {
                        result = text;
                        break;
                    }
                }
            }
        }
    }
    return result.empty() ? GetText(textId) : result;
}

// The result tells whether the setup has a custom text block, not whether this id has a text
// there; `text` may still come from the text table. On false it is left untouched.
bool zemFlowComputer::GetCustomText(uint32_t textId, wxString& text)
{
    if (!m_setupData || !m_setupData->FindBlock(TAG_TEXT))
        return false;
    text = GetTranslatedText(textId, false);
    return true;
}

std::vector<zemStatusMask*> zemFlowComputer::GetAlarmBits(zemIdType* id)
{
    const zemUnitBlockQueries& queries = zemGetUnitBlockQueries();
    // The custom text block must exist too, although only the ids block is handed on.
    if (!m_setupData || !queries.customAlarmBits || !m_setupData->FindBlock(TAG_TEXT))
        return {};
    zemSetupBlock* ids = m_setupData->FindBlock(TAG_IDS);
    return ids ? queries.customAlarmBits(ids, id) : std::vector<zemStatusMask*>();
}

// Offline units and item 0 are not locked. Otherwise a user without the right to edit is locked
// out first; then both switches on lock the item and both off free it. With just one on, the
// setup's block decides, and any nonzero access value locks.
bool zemFlowComputer::IsItemLocked(uint32_t securityItem)
{
    if (m_offline || securityItem == 0)
        return false;
    zemMainCallback* services = zemGetMainCallback();
    // Without the host's services nobody is logged on, so nothing may be edited.
    if (!services || !(services->GetUserRights() & ZEM_RIGHT_EDIT_SETUPS))
        return true;
    const bool a = m_securitySwitches & SECURITY_SWITCH_A;
    const bool b = m_securitySwitches & SECURITY_SWITCH_B;
    if (a && b)
        return true;
    if (!a && !b)
        return false;
    const zemUnitBlockQueries& queries = zemGetUnitBlockQueries();
    zemSetupBlock* block = m_setupData ? m_setupData->FindBlock(TAG_SECU) : nullptr;
    return block && queries.pageAccess && queries.pageAccess(block, securityItem) != 0;
}

// One switch is enough here, and the user's rights play no part. Access 2 hides an item, while
// with one switch on a value of 1 locks it in IsItemLocked but leaves it visible.
bool zemFlowComputer::IsItemHidden(uint32_t securityItem)
{
    if (m_offline || securityItem == 0 || !(m_securitySwitches & (SECURITY_SWITCH_A | SECURITY_SWITCH_B)))
        return false;
    const zemUnitBlockQueries& queries = zemGetUnitBlockQueries();
    zemSetupBlock* block = m_setupData ? m_setupData->FindBlock(TAG_SECU) : nullptr;
    return block && queries.pageAccess && queries.pageAccess(block, securityItem) == 2;
}

// The caller has to release the channel; null means that there is no unit info to take one from.
zemComms* zemFlowComputer::CloneComms()
{
    return m_unitInfo ? m_unitInfo->GetComms() : nullptr;
}

bool zemFlowComputer::ReadSecuritySwitches(zemComms* comms)
{
    // Read into a local first, so a failed read leaves the switches that IsItemLocked and
    // IsItemHidden test as they were.
    uint8_t switches = 0;
    if (!comms || !comms->GetSecuritySwitches(&switches))
        return false;
    m_securitySwitches = switches;
    return true;
}

void zemFlowComputer::SetSetupSizes(uint32_t setupSizeLimit, uint32_t loggingSize, uint32_t loggingBlockSize)
{
    m_setupSizeLimit = setupSizeLimit;
    m_loggingSize = loggingSize;
    m_loggingBlockSize = loggingBlockSize;
}
