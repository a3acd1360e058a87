/*
 * Forwards what a field list asks for (image, file, compare, copy) to the Modbus master or slave
 * it is given, so those parts keep their own stored forms. The master forms hand the whole job
 * over, while the slave forms walk or append the register records themselves where a file is
 * concerned.
 */
#include "setup/zemModbusFields.h"

#include "setup/zemSetupData.h"

bool zemFieldMasterPart::ReadImage(zemDataBlock& image, zemModbusMasterBase& master) const
{
    return master.ReadImage(image, image.GetRemaining());
}

void zemFieldMasterPart::WriteImage(zemDataBlock& image, const zemModbusMasterBase& master) const
{
    const_cast<zemModbusMasterBase&>(master).WriteImage(image);
}

bool zemFieldMasterPart::ReadFile(zemFileIn& file, zemModbusMasterBase& master) const
{
    bool refused = false;
    master.ReadFile(file, &refused); // an early end shows at the next key
    // A refused section has left the master unchanged, so reading goes on and just the message is
    // stored, if there is a setup to take it.
    if (refused && setup)
        setup->SetError(zemModbusMasterBase::TooManyParametersText(), "");
    return true;
}

void zemFieldMasterPart::WriteFile(const zemFieldLine& line, const zemModbusMasterBase& master) const
{
    const_cast<zemModbusMasterBase&>(master).WriteFile(line.file);
}

bool zemFieldMasterPart::Same(const zemModbusMasterBase& a, const zemModbusMasterBase& b) const
{
    return const_cast<zemModbusMasterBase&>(a).IsEqual(const_cast<zemModbusMasterBase&>(b));
}

void zemFieldMasterPart::Copy(zemModbusMasterBase& to, const zemModbusMasterBase& from) const
{
    to.CopyFrom(from);
}

bool zemFieldSlaveRecords::ReadImage(zemDataBlock& image, zemModbusSlaveBase& slave) const
{
    // Dividing the bytes left, instead of multiplying the count, keeps a huge count from wrapping
    // round and passing the test.
    if (refuseOverflow && count > image.GetRemaining() / zemModbusEntry::DEVICE_SIZE)
        return false;
    slave.ReadRecords(image, count);
    return true;
}

void zemFieldSlaveRecords::WriteImage(zemDataBlock& image, const zemModbusSlaveBase& slave) const
{
    const_cast<zemModbusSlaveBase&>(slave).WriteRecords(image);
}

bool zemFieldSlaveRecords::ReadFile(zemFileIn& file, zemModbusSlaveBase& slave) const
{
    // The entry joins the map before it is read, so it is there even when its read returns false.
    slave.GetRecords().push_back(new zemModbusEntry);
    return slave.GetRecords().back()->ReadFile(file, ids);
}

void zemFieldSlaveRecords::WriteFile(const zemFieldLine& line, const zemModbusSlaveBase& slave) const
{
    for (const zemModbusEntry* record : slave.GetRecords())
        record->WriteFile(line.file, ids);
}

bool zemFieldSlaveRecords::Same(const zemModbusSlaveBase& a, const zemModbusSlaveBase& b) const
{
    return a.IsEqualRecords(b);
}

void zemFieldSlaveRecords::Copy(zemModbusSlaveBase& to, const zemModbusSlaveBase& from) const
{
    to.SetRecords(from.GetRecords());
}
