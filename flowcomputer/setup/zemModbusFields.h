#pragma once

#include <cstdint>

#include "setup/zemModbusMasterBase.h"
#include "setup/zemModbusSlaveBase.h"
#include "setup/zemSetupFields.h"

class zemFCIdManager;
class zemSetupData;

// The parts the Modbus blocks carry, as settings of their field lists. The
// parts refresh their script and look their dictionary up as they write and
// compare, so those forms take the part as it is.

// A master's description: its own image form, and its file section, whose
// "_MASTER" key the part writes itself.
struct zemFieldMasterPart : zemFieldKind<zemFieldMasterPart, zemModbusMasterBase>
{
    // Told when a section gives more parameters than an image holds.
    zemSetupData* setup = nullptr;

    // False when a count or length asks for more than the bytes left.
    bool ReadImage(zemDataBlock& image, zemModbusMasterBase& master) const;
    void WriteImage(zemDataBlock& image, const zemModbusMasterBase& master) const;
    bool ReadFile(zemFileIn& file, zemModbusMasterBase& master) const;
    void WriteFile(const zemFieldLine& line, const zemModbusMasterBase& master) const;
    bool Same(const zemModbusMasterBase& a, const zemModbusMasterBase& b) const;
    void Copy(zemModbusMasterBase& to, const zemModbusMasterBase& from) const;
};

// A slave's register map: `count` records in the image, the count read
// where the block's list stands it; one "MBREC" section per record in the
// file, appended as read. A record that cannot be read ends the section.
struct zemFieldSlaveRecords : zemFieldKind<zemFieldSlaveRecords, zemModbusSlaveBase>
{
    static constexpr bool FAILURE_ENDS_SECTION = true;

    zemFieldSlaveRecords(const uint32_t& count, zemFCIdManager* ids, bool refuseOverflow)
        : count(count), ids(ids), refuseOverflow(refuseOverflow)
    {
    }

    // With refuseOverflow a count beyond the bytes left refuses the image;
    // else the records stop where the bytes do.
    bool ReadImage(zemDataBlock& image, zemModbusSlaveBase& slave) const;
    void WriteImage(zemDataBlock& image, const zemModbusSlaveBase& slave) const;
    bool ReadFile(zemFileIn& file, zemModbusSlaveBase& slave) const;
    void WriteFile(const zemFieldLine& line, const zemModbusSlaveBase& slave) const;
    bool Same(const zemModbusSlaveBase& a, const zemModbusSlaveBase& b) const;
    void Copy(zemModbusSlaveBase& to, const zemModbusSlaveBase& from) const;
    void EachId(zemModbusSlaveBase& slave, const zemEachId& each) const
    {
        for (zemModbusEntry* record : slave.GetRecords())
            each(record->id);
    }

    const uint32_t& count;
    zemFCIdManager* ids;
    bool refuseOverflow;
};
