#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "common/logs/zemEventItem.h"
#include "common/plugin/zemSystemInfoBlock.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "ids/zemStatusBits.h"
#include "setup/zemPresetDataBlock.h"
#include "setup/zemSetupUnit.h"
#include "unit/zemDataReports.h"
#include "unit/zemLogDataReader.h"
#include "unit/zemRWBufferAccess.h"
#include "unit/zemRecordUnit.h"
#include "unit/zemSetupTransfer.h"

class zemFileOut;
class zemIdType;
class zemSetupData;
class zemTextTable;

// The plug-in's unit object: one flow computer, connected, offline, loaded
// from a setup file or read from an SD card. The host drives it through
// zemUnit; the rest of the plug-in holds the concrete class.
class zemFlowComputer : public zemUnit,
                        public zemSetupUnit,
                        public zemIdTextSource,
                        public zemIdDateSource,
                        public zemCustomAlarmSource,
                        public zemSetupTransferUnit,
                        public zemSetupStreams,
                        public zemRecordUnit,
                        public zemLogDefinitionSource,
                        public zemRWBufferDefinitionSource,
                        public zemDataReportSource,
                        public zemUnitWriteLevels,
                        public zemUnitSwitches
{
public:
    static constexpr uint32_t CAPABILITIES = 0x7E;
    // Security-switch bits of "WG"; both set is full security.
    static constexpr uint8_t SECURITY_SWITCH_A = 0x04;
    static constexpr uint8_t SECURITY_SWITCH_B = 0x08;
    // Id flag bits used as filter masks: ids for two or more streams, and
    // ids of a gas-ultrasonic stream.
    static constexpr uint64_t MULTI_STREAM_BIT = uint64_t(1) << 60;
    static constexpr uint64_t GAS_ULTRASONIC_BIT = uint64_t(1) << 53;
    static constexpr int MAX_STREAMS = 8;
    static constexpr int MAX_LOG_COUNT = 60;
    // LoadConfigFile with this version reads the blocks alone.
    static constexpr uint32_t BLOCKS_ONLY_VERSION = 0xFFFFFFFFu;
    // The logging sizes the logging pages assume while offline.
    static constexpr uint32_t OFFLINE_LOGGING_SIZE = 14733312;
    static constexpr uint32_t OFFLINE_LOGGING_BLOCK_SIZE = 67584;

    // Registers the built-in ids: slow, once per unit.
    zemFlowComputer();
    ~zemFlowComputer() override;
    zemFlowComputer(const zemFlowComputer&) = delete;
    zemFlowComputer& operator=(const zemFlowComputer&) = delete;

    // zemUnit
    void Release() override;
    bool Connect() override;
    bool NewOffline(zemVersionNumber firmware) override;
    // Replaces the setup by a new default one and applies its id values.
    void NewDefaultSetup();
    bool IsOffline() override { return m_offline; }
    zemConnectionMethod* GetConnectionMethod() override { return m_connectionMethod; }
    zemUnitType* GetUnitType() override { return m_unitType; }
    zemMachineType* GetMachineType() override { return m_machineType; }
    zemUnitInfo* GetUnitInfo() override { return m_unitInfo; }
    zemTabPageWnd* GetSetupWindow() override { return m_setupWindow; }
    void SetConnectionMethod(zemConnectionMethod* method) override { m_connectionMethod = method; }
    void SetUnitType(zemUnitType* unitType) override { m_unitType = unitType; }
    void SetMachineType(zemMachineType* machineType) override { m_machineType = machineType; }
    void SetUnitInfo(zemUnitInfo* unitInfo) override { m_unitInfo = unitInfo; }
    void SetSetupWindow(zemTabPageWnd* window) override { m_setupWindow = window; }
    zemTabPageWnd* CreateSetupWindow(int mode, wxWindow* parent) override;
    uint32_t GetCapabilities() override { return CAPABILITIES; }
    bool ReadAlarmLog(std::vector<zemAlarmItem*>& items) override;
    bool ReadAlarmDetails(std::vector<zemLog*>& logs, wxArrayString& titles) override;
    bool ReadEvents(std::vector<zemEventItem*>& events) override;
    bool ReadLogData(zemLog* log, int& selection, wxString& title, wxWindow* parent) override;
    bool ReadSetup() override;
    bool SetupReadCancelled() const override { return m_setupReadCancelled; }
    bool SelectRWBuffer(int& number, wxString& name, wxWindow* parent) override;
    bool ReadRWBuffer(uint16_t number, zemRWBuffer*& buffer) override;
    bool WriteRWBuffer(zemRWBuffer* changes, zemRWBuffer* current) override;
    void GetRWBufferList(wxArrayString& names, std::vector<uint16_t>& numbers) override;
    bool SelectRWBuffersToClear(wxWindow* parent, wxArrayString& names, std::vector<uint16_t>& numbers) override;
    std::vector<zemUnitMenuEntry*> GetToolsMenu() override;
    bool LoadConfigFile(zemFileIn* file, zemVersionNumber version) override;
    bool AcceptsConnection(zemUnitInfo* unitInfo) override;
    wxString GetSerialNumberText() override;
    const unsigned char* ReadSerialNumber(zemComms* comms) override;
    const unsigned char* GetStoredSerialNumber() override { return m_serialNumber; }
    const unsigned char* GetSerialNumber(zemComms* comms) override;
    wxString GetUnitName() override;
    bool ReadSDCardData(zemDrive* drive, zemVersionNumber firmware, bool fromCard, bool saveBackup,
                        wxString backupToWrite, wxString backupToRead, bool referenceAvailable, bool auditLog,
                        bool powerLog, bool logData, bool rwBuffers, bool alarmDetails,
                        std::vector<zemTabPageWnd*>& views) override;
    // Also the date order of the dictionary's value formatting.
    uint8_t GetDateTimeFormat() override;

    // zemSetupUnit
    zemVersionNumber GetVersion() const override { return m_version; }
    bool IsOffline() const override { return m_offline; }
    zemFCIdManager* GetIdManager() override { return m_idManager.get(); }
    // Configures at most one stream, from "id_spv_stream_type".
    void SetMachineTypeFromSetup() override;

    // zemIdTextSource
    wxString GetTranslatedText(uint32_t textId) override { return GetTranslatedText(textId, false); }
    // Custom texts: true when the setup has its text block.
    bool GetCustomText(uint32_t textId, wxString& text) override;

    // zemIdDateSource. time: hour << 16 | minute << 8 | second; date: day |
    // month << 8 | year in the century << 16 | hundredths << 24. A date whose
    // top byte is 0xFF is absent. The century comes from the PC clock.
    wxDateTime DecodeDateTime(uint32_t time, uint32_t date) override;

    // zemCustomAlarmSource: needs the setup's custom-id and text blocks.
    std::vector<zemStatusMask*> GetAlarmBits(zemIdType* id) override;

    // Replaces the pointer only: the caller that swaps puts its own back.
    zemSetupData* GetSetupData() override { return m_setupData; }
    void SetSetupData(zemSetupData* setup) { m_setupData = setup; }
    zemTextTable* GetTextTable() { return m_textTable.get(); }
    zemVersionNumber GetFileVersion() const { return m_fileVersion; }

    // The cached block; read when forced, or when a connected unit has none.
    // Never null, never released by the caller.
    zemSystemInfoBlock* GetSystemInfo(bool force, zemComms* comms) override;

    wxString GetText(uint32_t textId);
    // Custom texts above 6716, then the setup's language blocks, then the
    // built-in table.
    wxString GetTranslatedText(uint32_t textId, bool stopAtFirstHidden);

    bool IsItemLocked(uint32_t securityItem);
    bool IsItemHidden(uint32_t securityItem);
    void PrepareIdCount() {}
    bool IsIdSupported(zemIdType*) { return true; }

    // The file header ("zemFlowComputer", "VERSION", "TYPE"), then the setup.
    bool SaveConfigFile(zemFileOut* file);

    // Streams (the machine type's code: byte i is stream i + 1, its low 6
    // bits the stream type, 0 none, 1 gas ultrasonic).
    int GetStreamType(int stream) const override;
    int GetStreamCount() const override;
    // Only add bits; either mask may be null.
    void GetIdFilterMasks(uint64_t* include, uint64_t* exclude);
    void GetStreamIdFilterMasks(int stream, uint64_t* include, uint64_t* exclude);
    static wxString GetStreamTypeName(uint8_t type);
    // Describes the first stream only.
    static wxString MakeMachineTypeName(const uint8_t types[MAX_STREAMS]);
    // Replaces (and releases) the machine type; pointers to the old one die.
    zemMachineType* SetStreamConfiguration(uint32_t low, uint32_t high);
    int GetMaxLogCount() const { return MAX_LOG_COUNT; }
    // Stores one big-endian value of the id's type in its current value;
    // types other than the plain numbers are left unchanged.
    static void SetIdValueFromDevice(zemIdType* id, const uint8_t* raw);

    // A new, closed channel from the unit information (the caller opens,
    // closes and releases it); null without unit information.
    zemComms* CloneComms() override;

    // Security switches as last read, on whichever channel; a worker's read
    // may store them while the window's thread judges its pages by them.
    uint8_t GetSecuritySwitches() const override { return m_securitySwitches; }
    void SetSecuritySwitches(uint8_t switches) override { m_securitySwitches = switches; }
    void KeepSecuritySwitches(uint8_t switches) override { m_securitySwitches = switches; }
    // "WG" on an open channel; false (byte unchanged) when it fails.
    bool ReadSecuritySwitches(zemComms* comms);

    // Written by the setup reader.
    bool IsUsb() const { return m_usb; }
    void SetUsbFlag(bool usb) override { m_usb = usb; }
    uint32_t GetSetupSizeLimit() const override { return m_setupSizeLimit; }
    uint32_t GetLoggingSize() const { return m_loggingSize; }
    uint32_t GetLoggingBlockSize() const { return m_loggingBlockSize; }
    void SetSetupSizes(uint32_t setupSizeLimit, uint32_t loggingSize, uint32_t loggingBlockSize) override;
    // Set by calculation-sheet blocks that repaired a sheet while reading.
    bool IsCalcRepaired() const override { return m_calcRepaired; }
    void SetCalcRepaired(bool repaired) override { m_calcRepaired = repaired; }

    // zemSetupTransferUnit: the image last read from or written to the unit.
    zemCachedSetup* GetCachedSetup() override { return &m_cachedSetup; }

    // zemRecordUnit
    void StoreDeviceValue(zemIdType* id, const uint8_t* raw) override { SetIdValueFromDevice(id, raw); }
    void KeepAlarmValues(std::vector<std::unique_ptr<zemAlarmValue>> values) override;

    // The data logs and R/W buffers as the unit holds them (the setup's
    // reference copies), in setup order: the record tools decode and judge
    // by them.
    std::vector<zemLogDefinition> GetLogDefinitions() override;
    std::vector<zemRWBufferDefinition> GetRWBufferDefinitions() override;
    // zemUnitWriteLevels: by the setup last read.
    unsigned int GetRWBufferWriteAccess(uint16_t number) override;
    // zemDataReportSource: the id reports as the unit holds them, in setup order.
    std::vector<zemDataReportDefinition> GetDataReports() override;

    // The tools "Read Data Reports" and "Clear Data".
    zemTabPageWnd* ReadDataReports(wxWindow* parent);
    void ClearData(wxWindow* parent);

private:
    static void ShowNotAvailable();

    uint32_t m_setupSizeLimit = 0;
    uint32_t m_loggingSize = 0;
    uint32_t m_loggingBlockSize = 0;
    bool m_calcRepaired = false;
    zemConnectionMethod* m_connectionMethod = nullptr; // the host's
    zemMachineType* m_machineType = nullptr;           // owned
    zemUnitType* m_unitType = nullptr;                 // the host's
    zemUnitInfo* m_unitInfo = nullptr;                 // owned
    zemTabPageWnd* m_setupWindow = nullptr;            // the host's
    zemSetupData* m_setupData = nullptr;               // owned (see SetSetupData)
    std::unique_ptr<zemSetupData> m_ownSetupData;
    std::unique_ptr<zemFCIdManager> m_idManager;
    std::unique_ptr<zemTextTable> m_textTable;
    zemSystemInfoBlock m_systemInfo;
    zemCachedSetup m_cachedSetup;
    std::vector<std::unique_ptr<zemAlarmValue>> m_alarmValues;
    bool m_offline = true;
    std::atomic<uint8_t> m_securitySwitches{0};
    bool m_usb = false;
    bool m_setupReadCancelled = false;
    unsigned char m_serialNumber[8] = {};
    zemVersionNumber m_version;
    zemVersionNumber m_fileVersion;
};
