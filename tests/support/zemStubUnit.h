/*
 * Gives each unit operation a neutral result, so a derived test unit compiles and runs with just
 * the overrides it needs. Failure is reported through false, null, zero or an empty value, and
 * arguments passed by reference are left as the caller set them. The class holds no state, so the
 * setters and getters are not connected.
 */
#pragma once

// A test unit that answers every operation with nothing: no connection, no
// records, no windows, failed reads. Test units derive from it and override
// what their test is about.

#include <vector>

#include "common/plugin/zemUnitInterfaces.h"

class zemStubUnit : public zemUnit
{
public:
    // The object deletes itself, so it must be created with new and not touched after this call.
    void Release() override { delete this; }
    bool Connect() override { return false; }
    bool NewOffline(zemVersionNumber) override { return false; }
    // Reports an online unit even though Connect fails; a test of offline behaviour has to
    // override this.
    bool IsOffline() override { return false; }
    zemConnectionMethod* GetConnectionMethod() override { return nullptr; }
    zemUnitType* GetUnitType() override { return nullptr; }
    zemMachineType* GetMachineType() override { return nullptr; }
    zemUnitInfo* GetUnitInfo() override { return nullptr; }
    zemTabPageWnd* GetSetupWindow() override { return nullptr; }
    // The setters drop their argument: GetConnectionMethod still returns null afterwards, so a
    // test that needs the value back overrides both.
    void SetConnectionMethod(zemConnectionMethod*) override {}
    void SetUnitType(zemUnitType*) override {}
    void SetMachineType(zemMachineType*) override {}
    void SetUnitInfo(zemUnitInfo*) override {}
    void SetSetupWindow(zemTabPageWnd*) override {}
    zemTabPageWnd* CreateSetupWindow(int, wxWindow*) override { return nullptr; }
    uint32_t GetCapabilities() override { return 0; }
    bool ReadAlarmLog(std::vector<zemAlarmItem*>&) override { return false; }
    bool ReadAlarmDetails(std::vector<zemLog*>&, wxArrayString&) override { return false; }
    bool ReadEvents(std::vector<zemEventItem*>&) override { return false; }
    bool ReadLogData(zemLog*, int&, wxString&, wxWindow*) override { return false; }
    bool ReadSetup() override { return false; }
    bool SelectRWBuffer(int&, wxString&, wxWindow*) override { return false; }
    // The buffer pointer is not set to null on failure, so a caller must go by the result or
    // initialise it first.
    bool ReadRWBuffer(uint16_t, zemRWBuffer*&) override { return false; }
    bool WriteRWBuffer(zemRWBuffer*, zemRWBuffer*) override { return false; }
    void GetRWBufferList(wxArrayString&, std::vector<uint16_t>&) override {}
    bool SelectRWBuffersToClear(wxWindow*, wxArrayString&, std::vector<uint16_t>&) override { return false; }
    std::vector<zemUnitMenuEntry*> GetToolsMenu() override { return {}; }
    bool LoadConfigFile(zemFileIn*, zemVersionNumber) override { return false; }
    bool AcceptsConnection(zemUnitInfo*) override { return false; }
    wxString GetSerialNumberText() override { return wxString(); }
    const unsigned char* ReadSerialNumber(zemComms*) override { return nullptr; }
    const unsigned char* GetStoredSerialNumber() override { return nullptr; }
    const unsigned char* GetSerialNumber(zemComms*) override { return nullptr; }
    wxString GetUnitName() override { return wxString(); }
    bool ReadSDCardData(zemDrive*, zemVersionNumber, bool, bool, wxString, wxString, bool, bool, bool, bool, bool, bool,
                        std::vector<zemTabPageWnd*>&) override
    {
        return false;
    }
    uint8_t GetDateTimeFormat() override { return 0; }
};
