#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

#include "setup/zemSetupFields.h"

class zemReport;

// The serial line a serial Modbus block drives its port with, in the unit's
// codes: protocol, baud rate, parity, word size and stop bits. The master
// and slave blocks carry it: its settings are listed and printed here once.
class zemSerialLineSettings
{
public:
    uint32_t GetBaudRate() const { return m_baudRate; }
    void SetBaudRate(uint32_t rate) { m_baudRate = rate; }
    uint8_t GetParity() const { return m_parity; }
    void SetParity(uint8_t code) { m_parity = code; }
    uint8_t GetWordSize() const { return m_wordSize; }
    void SetWordSize(uint8_t code) { m_wordSize = code; }
    uint8_t GetStopBits() const { return m_stopBits; }
    void SetStopBits(uint8_t code) { m_stopBits = code; }
    // 1 ASCII, 2 RTU.
    uint8_t GetProtocol() const { return m_protocol; }
    void SetProtocol(uint8_t code) { m_protocol = code; }

    // The blocks print a table of three columns: a bold heading row over
    // label and value rows.
    static void PrintHeadingRow(zemReport& report, const wxString& heading);
    static void PrintValueRow(zemReport& report, const wxString& label, const wxString& value);

protected:
    // The settings of a block's list, in image order; the file has the
    // parity before the word size.
    template <class Io, class S> static void LineFields(Io& io, S& s)
    {
        auto& line = zemFieldPart<zemSerialLineSettings>(s);
        io.U32("BAUD", line.m_baudRate);
        io.U8(nullptr, line.m_wordSize, zemField::IMAGE);
        io.U8("PARITY", line.m_parity);
        io.U8("WORDSIZE", line.m_wordSize, zemField::FILE);
        io.U8("STOPBITS", line.m_stopBits);
        io.U8("PROTOCOL", line.m_protocol);
    }
    // Protocol, baud rate, parity, stop bits and word size, a row each.
    void PrintLineRows(zemReport& report) const;

private:
    uint32_t m_baudRate = 19200;
    uint8_t m_parity = 0;
    uint8_t m_wordSize = 1;
    uint8_t m_stopBits = 0;
    uint8_t m_protocol = 1;
};
