#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "common/plugin/zemActionRights.h"

class zemAlarmValue;
class zemFCIdManager;
class zemIdType;
class zemUnitInfo;

// What the record readers (alarms, alarm details, data logs) need of the unit
// they read for. The flow-computer unit object implements it; tests use a
// small unit of their own.
class zemRecordUnit
{
public:
    virtual ~zemRecordUnit() = default;
    // Brings the unit's setup up to date; false when it cannot be read.
    virtual bool ReadSetup() = 0;
    // Whether the last ReadSetup ended by the user's cancel, which is no
    // failure to tell.
    virtual bool SetupReadCancelled() const { return false; }
    // Gives fresh channel clones (zemUnitInfo::GetComms); null when none.
    virtual zemUnitInfo* GetUnitInfo() = 0;
    virtual zemFCIdManager* GetIdManager() = 0;
    virtual wxString GetTranslatedText(uint32_t textId) = 0;
    virtual wxDateTime DecodeDateTime(uint32_t time, uint32_t date) = 0;
    // Stores one raw big-endian value of the id's type in its current value.
    virtual void StoreDeviceValue(zemIdType* id, const uint8_t* raw) = 0;
    // Keeps the security-switch byte last read from the unit.
    virtual void SetSecuritySwitches(uint8_t switches) = 0;
    virtual uint8_t GetSecuritySwitches() const = 0;
    // Alarm items only point at their values; the unit keeps the records
    // alive for as long as the items it handed out can be shown.
    virtual void KeepAlarmValues(std::vector<std::unique_ptr<zemAlarmValue>> values) = 0;
};

// The unit as keeper of the switches an action's gate reads.
inline zemSwitchKeeper zemKeepSwitchesIn(zemRecordUnit& unit)
{
    return [&unit](uint8_t switches) { unit.SetSecuritySwitches(switches); };
}

// While one lives, the flow computer's DecodeDateTime on this thread keeps
// the century of the clock when the first began and does not look for a
// change of the time zone (TZ): both lookups cost more than the rest of a
// record's decoding, and a log read in one go is read as of one moment.
class zemDecodeTimeBatch
{
public:
    zemDecodeTimeBatch();
    ~zemDecodeTimeBatch();
    zemDecodeTimeBatch(const zemDecodeTimeBatch&) = delete;
    zemDecodeTimeBatch& operator=(const zemDecodeTimeBatch&) = delete;
};
