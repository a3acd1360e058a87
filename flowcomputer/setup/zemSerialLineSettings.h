#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

class zemDataBlock;
class zemFileIn;
class zemFileOut;
class zemReport;

// The serial line a serial Modbus block drives its port with, in the unit's
// codes: protocol, baud rate, parity, word size and stop bits. The master
// and slave blocks carry it, so each field is written, read, printed and
// compared here once.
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

    bool IsEqualLine(const zemSerialLineSettings& other) const;

    // The blocks print a table of three columns: a bold heading row over
    // label and value rows.
    static void PrintHeadingRow(zemReport& report, const wxString& heading);
    static void PrintValueRow(zemReport& report, const wxString& label, const wxString& value);

protected:
    // In the image: baud rate (u32), word size, parity, stop bits, protocol (u8 each).
    static constexpr uint32_t LINE_IMAGE_SIZE = 8;
    void ReadLineImage(zemDataBlock& image);
    void WriteLineImage(zemDataBlock& image) const;
    // In the file, under these keys in this order.
    static constexpr size_t LINE_KEY_COUNT = 5;
    static const char* const LINE_KEYS[LINE_KEY_COUNT];
    void WriteLineFile(zemFileOut& file) const;
    // The value of LINE_KEYS[key]; any other key reads nothing.
    void ReadLineFileValue(int key, zemFileIn& file);
    // Protocol, baud rate, parity, stop bits and word size, a row each.
    void PrintLineRows(zemReport& report) const;

private:
    uint32_t m_baudRate = 19200;
    uint8_t m_parity = 0;
    uint8_t m_wordSize = 1;
    uint8_t m_stopBits = 0;
    uint8_t m_protocol = 1;
};
