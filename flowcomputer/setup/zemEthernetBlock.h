#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "setup/zemBoardBlock.h"

class zemFileIn;
class zemFileOut;
class zemReport;

// The "NET1" block: everything that runs on one Ethernet port, as a fixed
// list of eleven inner blocks, each with its own piece of the port's payload
// and its own keyword section in the setup file.
class zemEthernetBlock : public zemBoardBlock
{
public:
    // A typed record nested in the port block. It has no cursor of its own:
    // it reads and writes through the port block's cursor at its current
    // offset. Slot order: destructor, GetSize, DoRead, DoWrite, DoReadFile,
    // DoWriteFile, IsEqual, CopyFrom, Print, GetTypeName.
    class zemEthernetInternalBlock
    {
    public:
        explicit zemEthernetInternalBlock(zemEthernetBlock* port) : m_pPort(port) {}
        virtual ~zemEthernetInternalBlock() = default;
        zemEthernetInternalBlock(const zemEthernetInternalBlock&) = delete;
        zemEthernetInternalBlock& operator=(const zemEthernetInternalBlock&) = delete;

        // Payload size in bytes.
        virtual int GetSize() = 0;
        virtual bool DoRead() = 0;
        virtual void DoWrite() = 0;
        // Reads keywords up to the inner block's end keyword; false when the
        // file ends or fails first.
        virtual bool DoReadFile(zemFileIn& file) = 0;
        // The keywords without the port's framing keys.
        virtual void DoWriteFile(zemFileOut& file) = 0;
        // `other` is an inner block of the same type name.
        virtual bool IsEqual(zemEthernetInternalBlock* other) = 0;
        virtual void CopyFrom(zemEthernetInternalBlock* other) = 0;
        virtual void Print(zemReport& report, int flag) = 0;
        virtual wxString GetTypeName() = 0;

        zemEthernetBlock* GetPortBlock() const { return m_pPort; }

    protected:
        zemEthernetBlock* m_pPort; // not owned
    };

    // The inner block classes, each defined in a header of its own. The
    // Modbus TCP slave and master classes plug in through RegisterInnerBlock;
    // until they do, their places are held by zemKeptBlock.
    class zemTCPIPBlock;
    class zemUDPBlock;
    class zemWinBlock;
    class zemMbslBlock;
    class zemMbmaBlock;
    class zemHttpBlock;
    class zemSntpBlock;
    class zemKeptBlock;

    // Makes the inner block of a type name; `instance` counts the inner
    // blocks of that type from 0.
    using InnerCreator = zemEthernetInternalBlock* (*)(zemEthernetBlock* port, int instance);
    // Inner block classes register their type name as they are built; the
    // result is the creator registered before (null when none), so a test
    // can restore it. A null creator removes the type name. A type without a
    // creator is held by a block that keeps the bytes read from the unit.
    static InnerCreator RegisterInnerBlock(const wxString& typeName, InnerCreator creator);

    explicit zemEthernetBlock(zemSetupData* owner);
    ~zemEthernetBlock() override;

    uint32_t GetType() const override;
    uint32_t DoGetSize() override;
    void DoRead() override;
    void DoWrite() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    bool IsEqual(zemSetupBlock* other) override;
    // Every master's script must load on the unit.
    bool IsValid() override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    void SelectElement(int element) override;
    // The Modbus TCP slaves' register maps follow the list.
    bool FollowListChange(const zemListChange& change) override;
    // Every inner block's print, then a line break.
    virtual void PrintPort(zemReport& report, int flag);

    uint8_t GetPortNumber() const { return m_portNumber; }
    void SetPortNumber(uint8_t port) { m_portNumber = port; }
    // The n-th inner block (from 0) whose type name equals `typeName`, with
    // case; null when there is none. Invalid after the next read.
    zemEthernetInternalBlock* FindInnerBlock(const wxString& typeName, int n) const;
    size_t GetInnerBlockCount() const { return m_inner.size(); }
    zemEthernetInternalBlock* GetInnerBlock(size_t index) const
    {
        return index < m_inner.size() ? m_inner[index] : nullptr;
    }

    // For inner blocks: bytes the cursor may still read.
    uint32_t GetBytesLeft() const { return GetRemaining(); }

    // The print layout the inner blocks share: white tables, rows and cells
    // spanning one column.
    static void PrintHeading(zemReport& report, const wxString& heading, int border = 0);
    static void BeginValueTable(zemReport& report, int border = 0);
    static void PrintValueRow(zemReport& report, const wxString& label, const wxString& value);
    // One filled cell followed by three empty ones.
    static void PrintSingleRow(zemReport& report, const wxString& text);
    static void EndValueTable(zemReport& report);

    // Reads the next key, stepping over values that stand where a key is
    // expected; empty when none can be read.
    static wxString ReadKeySkippingValues(zemFileIn& file);
    // Drops keys up to `endKey`; false when the file ends first.
    static bool SkipToKey(zemFileIn& file, const wxString& endKey);

private:
    void DeleteInnerBlocks();
    void MakeDefaultInnerBlocks();
    // Where the inner block at `entry` (payload offset) ends: the next inner
    // block's start or the end of the payload.
    uint32_t InnerEnd(const std::vector<uint32_t>& table, uint32_t entry) const;

    uint8_t m_portNumber = 0;
    std::vector<zemEthernetInternalBlock*> m_inner; // owned
};

// The four bytes of an IPv4 address, most significant first: "192.168.0.101".
wxString zemFormatIpAddress(uint32_t address);

// An inner block whose type has no creator: keeps the payload bytes read
// from the unit and writes them back unchanged. Without bytes it is sent as
// not present (table entry 0).
class zemEthernetBlock::zemKeptBlock : public zemEthernetBlock::zemEthernetInternalBlock
{
public:
    zemKeptBlock(zemEthernetBlock* port, const wxString& typeName) : zemEthernetInternalBlock(port), m_type(typeName) {}

    int GetSize() override { return int(m_bytes.size()); }
    bool DoRead() override;
    void DoWrite() override;
    bool DoReadFile(zemFileIn& file) override;
    void DoWriteFile(zemFileOut&) override {}
    bool IsEqual(zemEthernetInternalBlock* other) override;
    void CopyFrom(zemEthernetInternalBlock* other) override;
    void Print(zemReport&, int) override {}
    wxString GetTypeName() override { return m_type; }

    // The port sets how many bytes belong to this block before DoRead.
    void SetReadLength(uint32_t length) { m_readLength = length; }
    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }

private:
    wxString m_type;
    std::vector<uint8_t> m_bytes;
    uint32_t m_readLength = 0;
};
