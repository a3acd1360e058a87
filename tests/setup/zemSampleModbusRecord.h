#pragma once

#include "setup/zemModbusSlaveBase.h"

// A register map record with a value of its own in most fields: element 3
// of id 0x0102, the top flag bit set, and a latch register.
inline zemModbusEntry zemSampleModbusRecord(uint16_t addr)
{
    zemModbusEntry r;
    r.flags = 0x80000001u;
    r.addr = addr;
    r.id = zemIdReference(0x0102, 3);
    r.type = 5;
    r.size = 2;
    r.order = 1;
    r.latch = 1;
    r.latchAddr = 0x1234;
    return r;
}
