/*
 * Turns one Ethernet port into its binary image and its file section and back, as a port number
 * followed by eleven nested blocks. The nested blocks come from creators registered by type name,
 * with a byte-keeping block wherever a name has no creator. They share the port's cursor, so the
 * port positions it before each one reads or writes. Both reading paths first rebuild the list,
 * which deletes the old objects; a block that the table or the file leaves out stays as newly
 * made.
 */
#include "setup/zemEthernetBlock.h"

#include <algorithm>
#include <map>
#include <mutex>

#include <wx/gdicmn.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/zemCommon.h"
#include "report/zemReport.h"
#include "setup/zemEthernetMbmaBlock.h"
#include "setup/zemModbusSlaveBase.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"

namespace
{
// The eleven inner blocks every port carries, in list order.
struct InnerSlot
{
    const char* type;
    int instance;
};
// An entry's position here is also its position in the offset table, so reordering or inserting
// entries changes the image layout.
constexpr InnerSlot INNER_LAYOUT[] = {{"TCP", 0},  {"UDP", 0},  {"WND", 0},  {"MBSL", 0}, {"MBSL", 1}, {"MBSL", 2},
                                      {"MBSL", 3}, {"MBMA", 0}, {"MBMA", 1}, {"HTTP", 0}, {"SNTP", 0}};
constexpr uint32_t INNER_COUNT = sizeof(INNER_LAYOUT) / sizeof(INNER_LAYOUT[0]);
// Port number and inner block count.
constexpr uint32_t PAYLOAD_HEAD = 3;

struct InnerRegistry
{
    std::mutex lock;
    std::map<wxString, zemEthernetBlock::InnerCreator> creators;
};

// Inner block classes register from static initializers in other source files, whose order is not
// fixed. A function-local static is built on first use, so the map exists whichever of them runs
// first.
InnerRegistry& GetInnerRegistry()
{
    static InnerRegistry registry;
    return registry;
}

zemEthernetBlock::InnerCreator FindInnerCreator(const wxString& typeName)
{
    InnerRegistry& registry = GetInnerRegistry();
    // The lock covers only the lookup. The creator is called after it is released, so a creator
    // may itself use the registry without deadlocking.
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.creators.find(typeName);
    return it == registry.creators.end() ? nullptr : it->second;
}

zemSetupBlock* CreateEthernetBlock(zemSetupData* owner)
{
    return new zemEthernetBlock(owner);
}

// The comma expression registers the creator during static initialization and then yields true;
// the constructor refers to the constant so that it counts as used.
const bool registered = (zemRegisterSetupBlock(zemMakeTag("NET1"), &CreateEthernetBlock), true);

void AddCell(zemReport& report, const wxString& text)
{
    report.BeginCell(*wxWHITE, 1, false);
    if (!text.empty())
        report.AddText(text);
    report.EndCell();
}
} // namespace

zemEthernetBlock::InnerCreator zemEthernetBlock::RegisterInnerBlock(const wxString& typeName, InnerCreator creator)
{
    // The old entry is always erased first, so a null creator simply leaves the name without one.
    // Ports that already exist keep their inner blocks until their list is next rebuilt.
    InnerRegistry& registry = GetInnerRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    InnerCreator previous = nullptr;
    auto it = registry.creators.find(typeName);
    if (it != registry.creators.end())
    {
        previous = it->second;
        registry.creators.erase(it);
    }
    if (creator)
        registry.creators[typeName] = creator;
    return previous;
}

zemEthernetBlock::zemEthernetBlock(zemSetupData* owner) : zemBoardBlock(owner)
{
    (void)registered;
    MakeDefaultInnerBlocks();
}

zemEthernetBlock::~zemEthernetBlock()
{
    DeleteInnerBlocks();
}

void zemEthernetBlock::DeleteInnerBlocks()
{
    for (zemEthernetInternalBlock* inner : m_inner)
        delete inner;
    m_inner.clear();
}

// Leaves exactly one non-null block per layout entry, in layout order; the loops over m_inner rely
// on that and do not test for null. Pointers obtained from the previous list dangle afterwards.
void zemEthernetBlock::MakeDefaultInnerBlocks()
{
    DeleteInnerBlocks();
    m_inner.reserve(INNER_COUNT);
    for (const InnerSlot& slot : INNER_LAYOUT)
    {
        zemEthernetInternalBlock* inner = nullptr;
        if (InnerCreator creator = FindInnerCreator(slot.type))
            inner = creator(this, slot.instance);
        // Reached both when the type has no creator and when its creator returns null.
        if (!inner)
            inner = new zemKeptBlock(this, slot.type);
        m_inner.push_back(inner);
    }
}

uint32_t zemEthernetBlock::GetType() const
{
    return zemMakeTag("NET1");
}

// Each inner block costs its own bytes plus four for its table entry, even when it has none to
// send. With eleven empty blocks the payload is 3 + 11 * 4 = 47 bytes. A negative GetSize counts
// as 0 instead of wrapping to a huge unsigned value.
uint32_t zemEthernetBlock::DoGetSize()
{
    uint32_t size = HEADER_SIZE + PAYLOAD_HEAD;
    for (zemEthernetInternalBlock* inner : m_inner)
        size += 4 + uint32_t(std::max(inner->GetSize(), 0));
    return size;
}

void zemEthernetBlock::DoWrite()
{
    WriteU8(m_portNumber);
    WriteU16(uint16_t(m_inner.size()));
    std::vector<uint32_t> placeholders;
    placeholders.reserve(m_inner.size());
    for (size_t i = 0; i < m_inner.size(); ++i)
    {
        // Remembers where each table entry lies and fills it with 0, the mark for "not present".
        // The real offset is known only once the blocks before it are written.
        placeholders.push_back(GetOffset());
        WriteU32(0);
    }
    for (size_t i = 0; i < m_inner.size(); ++i)
    {
        zemEthernetInternalBlock* inner = m_inner[i];
        const uint32_t size = uint32_t(std::max(inner->GetSize(), 0));
        // A kept block without bytes has nothing to send: it stays "not present".
        if (size == 0 && dynamic_cast<zemKeptBlock*>(inner))
            continue;
        // Goes back to fill in the table entry, then returns to the block's start. Table entries
        // count from the payload, while the cursor counts from the block header, hence the
        // subtraction; DoRead adds HEADER_SIZE back. The first block written therefore gets entry
        // 47.
        const uint32_t start = GetOffset();
        SetOffset(placeholders[i]);
        WriteU32(start - HEADER_SIZE);
        SetOffset(start);
        inner->DoWrite();
        // The table and the block size follow GetSize, whatever was written.
        SetOffset(start + size);
    }
}

// Takes the smallest table entry above this one, or the payload's end if there is none. With
// entries 47, 60 and 0 in a payload of 100 bytes, the block at 47 ends at 60 and the block at 60
// ends at 100. Zero entries never count, and the table need not be in ascending order.
uint32_t zemEthernetBlock::InnerEnd(const std::vector<uint32_t>& table, uint32_t entry) const
{
    const uint32_t payloadEnd = m_nSize > HEADER_SIZE ? m_nSize - HEADER_SIZE : 0;
    uint32_t end = payloadEnd;
    for (uint32_t other : table)
        if (other > entry && other < end)
            end = other;
    return end;
}

// Reads the whole table before any inner block, because a kept block's length depends on where the
// others start. The first failure is reported and ends the read, leaving the remaining blocks as
// newly made.
void zemEthernetBlock::DoRead()
{
    uint16_t count = 0;
    ReadU8(m_portNumber);
    ReadU16(count); // not consulted: every port carries the same eleven
    MakeDefaultInnerBlocks();
    std::vector<uint32_t> table(m_inner.size(), 0);
    for (uint32_t& entry : table)
        ReadU32(entry);
    for (size_t i = 0; i < m_inner.size(); ++i)
    {
        const uint32_t entry = table[i];
        // Offset 0 holds the port number, so no inner block can start there and 0 is free to mean
        // "not present".
        if (entry == 0)
            continue;
        zemEthernetInternalBlock* inner = m_inner[i];
        const uint32_t saved = GetOffset();
        // An entry outside the payload fails like a broken inner block.
        bool ok = uint64_t(entry) + HEADER_SIZE < uint64_t(m_nSize);
        if (ok)
        {
            SetOffset(entry + HEADER_SIZE);
            // Only kept blocks need a length from outside, as they know nothing of their content.
            // The range check above guarantees that the entry lies before the payload's end, so
            // the subtraction cannot go below zero.
            if (zemKeptBlock* kept = dynamic_cast<zemKeptBlock*>(inner))
                kept->SetReadLength(InnerEnd(table, entry) - entry);
            ok = inner->DoRead();
        }
        if (!ok)
        {
            ReportError(
                zemTranslate("Read failed!"),
                wxString::Format(zemTranslate("Reading ethernet block %d (%s) failed!"), int(i), inner->GetTypeName()));
            return;
        }
        SetOffset(saved);
    }
}

void zemEthernetBlock::DoWriteFile(zemFileOut& file)
{
    // Frames each section as BLOCK, the type name, the block's own keywords and END with the type
    // name, for example BLOCK TCP ... ENDTCP. Instance numbers are not written: DoReadFile
    // recovers them from the order of the sections.
    zemWriteLineUInt8(file, "ETHPORT", m_portNumber);
    for (zemEthernetInternalBlock* inner : m_inner)
    {
        const wxString type = inner->GetTypeName();
        file.WriteKey("BLOCK");
        file.WriteKey(type);
        file.WriteKey("\n");
        inner->DoWriteFile(file);
        file.WriteKey("END" + type);
        file.WriteKey("\n");
    }
}

wxString zemEthernetBlock::ReadKeySkippingValues(zemFileIn& file)
{
    for (;;)
    {
        const long at = file.Tell();
        const wxString key = file.ReadKey();
        // The text form's reader gives no key for a quoted value.
        if (!key.empty() || file.GetMode() != 0 || at < 0)
            return key;
        // Goes back to where the failed key read began and reads the same place as a string. If
        // that fails too, there is neither a key nor a value and the empty result ends the
        // caller's loop.
        file.Seek(1, at);
        wxString value;
        if (!file.ReadString(value))
            return wxString();
    }
}

// Compares whole keys with case, so a key that merely begins with the end key does not stop the
// search.
bool zemEthernetBlock::SkipToKey(zemFileIn& file, const wxString& endKey)
{
    for (;;)
    {
        const wxString key = ReadKeySkippingValues(file);
        if (key.empty())
            return false;
        if (key == endKey)
            return true;
    }
}

// Accepts a section introduced by BLOCK and a type name, or by a known type name alone. Sections
// are matched to inner blocks by type and order of appearance, so different types may come in any
// order.
void zemEthernetBlock::DoReadFile(zemFileIn& file)
{
    static const char* const keys[] = {
        "_BLOCK_DATA_END", "ETHPORT", "BLOCK", "TCP", "UDP", "WND", "MBSL", "MBMA", "HTTP", "SNTP", nullptr};
    MakeDefaultInnerBlocks();
    std::map<wxString, int> counters;
    for (;;)
    {
        const int key = zemReadKeyChoice(file, keys);
        wxString type;
        switch (key)
        {
        case -2:
            ReportError(zemTranslate("Internal File Error"),
                        "pFile->Switch returned -2 (zemEthernetBlock::DoReadFile)");
            return;
        case -1:
            continue;
        case 0:
            return;
        case 1:
            file.ReadUInt8(m_portNumber);
            continue;
        case 2:
            // The name is read as a free key instead of being matched against the list, so a
            // section of an unknown type can still be skipped by its end key.
            type = ReadKeySkippingValues(file);
            if (type.empty())
            {
                ReportError(zemTranslate("Internal File Error"), "pFile->ReadToken returned empty token");
                return;
            }
            break;
        default:
            type = keys[key];
            break;
        }
        // A new counter starts at 0, so the third MBSL section gets k = 2 and goes to the sixth
        // inner block. A fifth one finds no block and is skipped up to ENDMBSL.
        const int k = counters[type]++;
        if (zemEthernetInternalBlock* inner = FindInnerBlock(type, k))
            inner->DoReadFile(file); // an early end shows at the next key read
        else if (!SkipToKey(file, "END" + type))
        {
            ReportError(zemTranslate("Internal File Error"), "pFile->ReadToken returned empty token");
            return;
        }
    }
}

// The type names are compared before the contents because an inner block's IsEqual expects a
// partner of its own type.
bool zemEthernetBlock::IsEqual(zemSetupBlock* other)
{
    zemEthernetBlock* port = dynamic_cast<zemEthernetBlock*>(other);
    if (!port || port->m_portNumber != m_portNumber || port->m_inner.size() != m_inner.size())
        return false;
    for (size_t i = 0; i < m_inner.size(); ++i)
        if (m_inner[i]->GetTypeName() != port->m_inner[i]->GetTypeName() || !m_inner[i]->IsEqual(port->m_inner[i]))
            return false;
    return true;
}

// One text record stands for the whole port, whichever inner block changed. Ports count from 0
// inside and from 1 in the text, so port 0 is reported as 1.
zemAuditRecordList zemEthernetBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    const wxString text =
        wxString::Format(zemTranslate("Ethernet port %d configuration changed."), int(m_portNumber) + 1);
    if (zemSendAuditRecord* record = factory.MakeTextRecord(wxString(), text))
        records.push_back(record);
    return records;
}

void zemEthernetBlock::SelectElement(int) {}

bool zemEthernetBlock::FollowListChange(const zemListChange& change)
{
    for (zemEthernetInternalBlock* inner : m_inner)
        if (auto* map = dynamic_cast<zemModbusSlaveBase*>(inner))
            map->FollowListChange(change);
    return true;
}

void zemEthernetBlock::PrintPort(zemReport& report, int flag)
{
    for (zemEthernetInternalBlock* inner : m_inner)
        inner->Print(report, flag);
    report.AddLineBreak();
}

// The counter goes down only on a matching name, since the right side of && is not evaluated
// otherwise. A negative n is refused first because counting down from it would not reach 0.
zemEthernetBlock::zemEthernetInternalBlock* zemEthernetBlock::FindInnerBlock(const wxString& typeName, int n) const
{
    if (n < 0)
        return nullptr;
    for (zemEthernetInternalBlock* inner : m_inner)
        if (inner->GetTypeName() == typeName && n-- == 0)
            return inner;
    return nullptr;
}

void zemEthernetBlock::PrintHeading(zemReport& report, const wxString& heading, int border)
{
    report.BeginTable(*wxWHITE, border);
    report.BeginRow(*wxWHITE);
    AddCell(report, wxString());
    AddCell(report, heading);
    for (int i = 0; i < 3; ++i)
        AddCell(report, wxString());
    report.EndRow();
    report.EndTable();
}

void zemEthernetBlock::BeginValueTable(zemReport& report, int border)
{
    report.BeginTable(*wxWHITE, border);
}

void zemEthernetBlock::PrintValueRow(zemReport& report, const wxString& label, const wxString& value)
{
    report.BeginRow(*wxWHITE);
    AddCell(report, label);
    AddCell(report, value);
    report.EndRow();
}

void zemEthernetBlock::PrintSingleRow(zemReport& report, const wxString& text)
{
    report.BeginRow(*wxWHITE);
    AddCell(report, text);
    for (int i = 0; i < 3; ++i)
        AddCell(report, wxString());
    report.EndRow();
}

void zemEthernetBlock::EndValueTable(zemReport& report)
{
    report.EndTable();
}

// Shifts the bytes out from the top: 0xC0A80065 gives 0xC0 = 192, 0xA8 = 168, 0 and 0x65 = 101.
wxString zemFormatIpAddress(uint32_t address)
{
    return wxString::Format("%u.%u.%u.%u", unsigned(address >> 24), unsigned((address >> 16) & 0xFF),
                            unsigned((address >> 8) & 0xFF), unsigned(address & 0xFF));
}

// Reads the length set by SetReadLength, cut to what the cursor has left. Without that call the
// length is 0 and the block ends up empty, which still counts as success.
bool zemEthernetBlock::zemKeptBlock::DoRead()
{
    const uint32_t length = std::min(m_readLength, m_pPort->GetBytesLeft());
    m_bytes.assign(length, 0);
    m_pPort->Read(m_bytes.data(), length);
    return true;
}

void zemEthernetBlock::zemKeptBlock::DoWrite()
{
    m_pPort->Write(m_bytes.data(), uint32_t(m_bytes.size()));
}

// The kept bytes have no keyword form: the section's content is dropped and m_bytes is left alone.
bool zemEthernetBlock::zemKeptBlock::DoReadFile(zemFileIn& file)
{
    return SkipToKey(file, "END" + m_type);
}

bool zemEthernetBlock::zemKeptBlock::IsEqual(zemEthernetInternalBlock* other)
{
    zemKeptBlock* kept = dynamic_cast<zemKeptBlock*>(other);
    return kept && kept->m_bytes == m_bytes;
}

void zemEthernetBlock::zemKeptBlock::CopyFrom(zemEthernetInternalBlock* other)
{
    if (zemKeptBlock* kept = dynamic_cast<zemKeptBlock*>(other))
        m_bytes = kept->m_bytes;
}

// Stops at the first master whose script has a problem and reports it. Places held by a kept block
// fail the cast and are passed over; the base class check runs only when every script passes.
bool zemEthernetBlock::IsValid()
{
    for (zemEthernetInternalBlock* inner : m_inner)
        if (auto* master = dynamic_cast<zemMbmaBlock*>(inner))
        {
            const wxString problem = master->CheckScript();
            if (!problem.empty())
            {
                ReportError(zemTranslate("The script of an Ethernet Modbus master cannot be sent."), problem);
                return false;
            }
        }
    return zemBoardBlock::IsValid();
}
