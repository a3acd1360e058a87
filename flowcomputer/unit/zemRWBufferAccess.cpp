/*
 * Reads, lists, offers for choice and writes the R/W buffers of a flow computer. The free
 * functions talk to the user and check rights, while the two thread bodies talk to the unit. A
 * read has the unit copy its data into a block of unit memory, waits until that block is ready and
 * then fetches it; a write fills the block first and then has the unit copy it into the buffer.
 * Multi-byte values travel in the unit's byte order, so a buffer is swapped after a read and again
 * before a write. A finished read leaves its result in the thread until TakeResult hands it to the
 * caller.
 */
#include "unit/zemRWBufferAccess.h"

#include <algorithm>

#include "common/files/zemTextCodec.h"
#include "common/plugin/zemActionRights.h"
#include "common/plugin/zemComms.h"
#include "common/plugin/zemRWBuffer.h"
#include "common/threads/zemMessageSeam.h"
#include "common/threads/zemSentNote.h"
#include "common/zemCommon.h"
#include "unit/zemRecordUnit.h"
#include "unit/zemUnitTools.h"

namespace
{
// Big-endian, as the fields of the unit's buffer description are: bytes 01 02 give 258.
uint16_t Be16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

uint32_t Be32(const uint8_t* p)
{
    // Each of the upper bytes is widened before its shift; as a plain int, a top byte of 0x80 or
    // more would not fit after a shift by 24.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A name of 40 UTF-16 units, big-endian, ended by a 0 unit when shorter.
wxString ReadName(const uint8_t* p)
{
    // A unit ends the name only when both of its bytes are 0, so 'A' (00 41) does not. A name that
    // fills all 40 units has no end mark, and the bound stops the count at byte 80.
    size_t n = 0;
    while (n < 40 && (p[2 * n] || p[2 * n + 1]))
        ++n;
    return zemReadUtf16BE(p, n);
}

// What the unit may claim before the PC allocates for it.
constexpr uint32_t kMaxColumns = 65535;
// 268435456 bytes.
constexpr uint32_t kMaxContents = 256u << 20;

void ShowError(const char* text)
{
    zemMessageBox(zemTranslate(text), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}

// The buffer as the chooser names it.
wxString BufferName(const zemRWBuffer& buffer)
{
    // Buffer numbers count from 0 inside the program and from 1 on screen: number 0 is shown as "1
    // : name".
    return wxString::Format("%d : %s", int(buffer.GetNumber()) + 1, buffer.GetName());
}
} // namespace

unsigned int zemRWBufferWriteAccess(const std::vector<zemRWBufferDefinition>& buffers, uint16_t number)
{
    // With two definitions of the same number the first in setup order decides.
    for (const zemRWBufferDefinition& buffer : buffers)
        if (buffer.number == number)
            return buffer.writeAccess;
    return 0;
}

zemReadRWBuffersThread::~zemReadRWBuffersThread()
{
    // Frees a result nobody took, including one a run had built before a later step failed.
    delete m_result;
}

zemRWBuffer* zemReadRWBuffersThread::TakeResult()
{
    // Clearing the member passes the ownership on; without it the destructor would delete the
    // caller's buffer. A second call gives null.
    zemRWBuffer* result = m_result;
    m_result = nullptr;
    return result;
}

// Works in two rounds: the description gives the columns and the row layout, from which the result
// is built, and a second block then brings the contents. A failed round can leave its block
// behind, as Work releases it when the body returns.
bool zemReadRWBuffersThread::Run()
{
    const uint8_t buffer = uint8_t(m_number);
    uint32_t first = 0, contents = 0, rows = 0, columns = 0;
    // Every row takes at least one byte of the contents the unit reports.
    if (!m_channel->GetRWBufferSize(buffer, &first, &contents, &rows, &columns) || columns > kMaxColumns ||
        contents > kMaxContents || rows > contents)
        return Fail(zemTranslate("Error reading buffer information!"));

    // Three columns need 3 * 168 + 98 = 602 bytes. At the limit of 65535 columns it is 11009978,
    // so the 32-bit product cannot wrap.
    const uint32_t size = columns * kRWColumnDescriptor + kRWDescriptionHeader;
    zemMemoryHandle* block = AllocateBlock(size);
    if (!block)
        return Fail(zemTranslate("Error allocating memory in the flow computer!"));
    // The request has the unit fill the block; the bytes may be fetched only after the wait below.
    if (!m_channel->RequestRWBuffers(buffer, block))
        return Fail(zemTranslate("Error copying buffer!"));
    if (!m_channel->WaitForMemoryReady(block, nullptr))
        return Fail(zemTranslate("Error waiting for memory ready!"));
    std::vector<uint8_t> description(size, 0);
    // A cancel can end the read between its transfers: that is no read error.
    if (!m_channel->MemRead(block, 0, size, description.data(), nullptr))
        return Fail(zemTranslate(IsCancelled() ? "Aborted!" : "Error reading buffer!"));

    std::vector<zemRWBufferColumn> records;
    // Kept in 64 bits, since the unit's column sizes could add up past 32 bits and a wrapped sum
    // might match the row size by chance.
    uint64_t width = 0; // the sum of the column sizes
    for (uint32_t c = 0; c < columns; ++c)
    {
        if (IsCancelled())
            return Fail(zemTranslate("Aborted!"));
        // One descriptor is the name (80 bytes), the units (80), the type (4) and the size (4).
        // The third one, c = 2, starts at 98 + 2 * 168 = 434.
        const uint8_t* d = description.data() + kRWDescriptionHeader + c * kRWColumnDescriptor;
        zemRWBufferColumn column;
        column.name = ReadName(d);
        column.units = ReadName(d + 80);
        column.type = Be32(d + 160);
        column.size = Be32(d + 164);
        // A column of no bytes would make cells without bytes, and the view
        // would hold a flag and a width for each.
        if (column.size == 0)
            return Fail(zemTranslate("Error reading buffer information!"));
        width += column.size;
        records.push_back(column);
    }
    // In the header the name takes bytes 2 to 81, and the type stands at 84.
    const uint16_t type = Be16(description.data() + 84);
    // A type-1 buffer's contents end with four bytes that belong to no row.
    const uint32_t rowBytes = type == 1 ? (contents >= 4 ? contents - 4 : 0) : contents;
    // For type 1 with contents of 1204 bytes and 10 rows this is 1200 / 10 = 120, which the
    // columns must add up to. Without rows it stays 0 and the check below is passed over, so an
    // empty buffer can still be read.
    const uint32_t rowSize = rows ? rowBytes / rows : 0;
    // The view lays the cells out at the sum of the column sizes and the
    // write steps by the row size: the two must agree. With every column at
    // least a byte, rows x columns stays within the bytes held.
    if (rows && (rowSize == 0 || rowSize != width))
        return Fail(zemTranslate("Error reading buffer information!"));
    // From here on the thread owns the result, so the failures below need no clean-up of their
    // own.
    m_result =
        new zemRWBuffer(m_number, ReadName(description.data() + 2), contents, rows, columns, rowSize, uint8_t(type));
    m_result->SetColumns(records);
    ReleaseBlock();

    // Sized by the full contents, including the four bytes of a type-1 buffer that belong to no
    // row.
    block = AllocateBlock(contents);
    if (!block)
        return Fail(zemTranslate("Error allocating memory in the flow computer!"));
    if (!m_channel->GetRWBufferContents(buffer, block, contents))
        return Fail(zemTranslate("Error copying buffer!"));
    if (!m_channel->WaitForMemoryReady(block, nullptr))
        return Fail(zemTranslate("Error waiting for memory ready!"));
    // The size is the unit's claim: room for it once the unit holds that much.
    std::vector<uint8_t> data(contents, 0);
    if (!m_channel->MemRead(block, 0, contents, data.data(), nullptr))
        return Fail(zemTranslate(IsCancelled() ? "Aborted!" : "Error reading buffer!"));
    m_result->SetData(data.data());
    // From the unit's byte order to the PC's; the write methods swap back before they send.
    m_result->SwapBytes();
    return true;
}

// A refusal by the switches returns true, so success alone does not mean that anything was
// written: the caller has to ask the gate as well. When the switches could not be read at all, the
// run fails.
bool zemWriteRWBufferThread::Run()
{
    // The switches as the writing channel reads them, before the first write;
    // a refusal is no failure of the write.
    if (!m_gate.SwitchesAllow(*m_channel, {{wxString(), m_writeAccess}}))
        return m_gate.SwitchesRead() || Fail(zemTranslate("Error reading security switches!"));
    // Kind 0 goes out in one piece; other kinds are sent row by row, each changed row with a new
    // header.
    return m_changes.GetKind() == 0 ? WriteWhole() : WriteRows();
}

bool zemWriteRWBufferThread::WriteWhole()
{
    uint64_t width = 0;
    for (uint32_t c = 0; c < m_changes.GetColumnCount(); ++c)
        width += m_changes.GetColumnSize(c);
    // Multiplied in 64 bits, so that 70000 rows of 70000 bytes are seen as too large instead of
    // wrapping. Contents behind the last row are not sent.
    const uint64_t size = width * m_changes.GetRowCount();
    uint8_t* data = m_changes.GetData();
    if (!data || size > m_changes.GetTotalSize())
        return Fail(zemTranslate("Error writing buffer contents!"));
    const uint8_t buffer = uint8_t(m_changes.GetNumber());

    m_changes.SwapBytes();
    zemMemoryHandle* block = AllocateBlock(uint32_t(size));
    if (!block)
        return Fail(zemTranslate("Error allocating data in the flow computer!"));
    if (!m_channel->MemWrite(block, 0, uint32_t(size), data, nullptr))
        return Fail(zemTranslate("Error writing buffer contents!"));
    // Noted before the request: until then the data sits in the transfer block, but from the
    // request on the unit may hold it even if a later step fails.
    zemNoteSending(this,
                   zemSentNote(wxString::Format(zemTranslate("The contents of R/W buffer %s were sent to the unit"),
                                                BufferName(m_changes)),
                               zemTranslate("the unit may hold them.")));
    if (!m_channel->RequestRWBuffersWrite(buffer, uint32_t(size), 0, block))
        return Fail(zemTranslate("Error copying buffer!"));
    if (!m_channel->WaitForMemoryReady(block, nullptr))
        return Fail(zemTranslate("Error waiting for memory ready!"));
    ReleaseBlock();
    // Undoes the first swap, so the caller has its buffer back in the PC's byte order.
    m_changes.SwapBytes();
    return true;
}

// Sends each changed row on its own, stamped with the unit's time and a running ident, and stores
// the last ident in the unit at the end.
bool zemWriteRWBufferThread::WriteRows()
{
    const uint8_t buffer = uint8_t(m_changes.GetNumber());
    // The last ident in use. If it is 41 and two rows have changed, they get 42 and 43, and 43 is
    // written back.
    uint32_t ident = 0;
    if (!m_channel->GetRWBufferIdent(buffer, &ident))
        return Fail(zemTranslate("Error reading RW Buffer Data."));
    // The unit's clock, read once, so the rows of one write carry the same time.
    wxDateTime when;
    if (!m_channel->GetDateTime(&when))
        return Fail(zemTranslate("Error reading Time/Date from the flow computer"));
    const wxDateTime::Tm tm = when.GetTm();
    // The first 8 of the 12 header bytes; the ident fills the other 4. wxDateTime counts months
    // from 0, hence the + 1, and the year keeps two digits: 2024 gives 24.
    const uint8_t header[8] = {
        uint8_t(tm.sec),  uint8_t(tm.min),     uint8_t(tm.hour),       uint8_t(when.GetWeekDay()),
        uint8_t(tm.mday), uint8_t(tm.mon + 1), uint8_t(tm.year % 100), 0};

    const uint32_t rowSize = m_changes.GetRowSize();
    uint8_t* data = m_changes.GetData();
    uint8_t* shown = m_current.GetData();
    // Each written row starts with its 12-byte header.
    if (!data || rowSize < kRWRowHeader)
        return Fail(zemTranslate("Error writing buffer contents!"));
    // The rows are now in the unit's byte order, which is why the ident goes into them high byte
    // first.
    m_changes.SwapBytes();
    wxString rows; // the rows sent so far, counted from 1
    for (uint32_t i = 0; i < m_changes.GetRowCount(); ++i)
    {
        if (!m_changes.IsRowChanged(i))
            continue;
        // The row's byte offset in the buffer, in 64 bits so that the check below sees its true
        // value.
        const uint64_t at = uint64_t(i) * rowSize;
        if (at + rowSize > m_changes.GetTotalSize())
            return Fail(zemTranslate("Error writing buffer contents!"));
        zemMemoryHandle* block = AllocateBlock(rowSize);
        if (!block)
            return Fail(zemTranslate("Error allocating data in the flow computer!"));
        // Counted up for changed rows alone, so skipped rows leave no gaps.
        ++ident;
        uint8_t* row = data + at;
        std::copy(header, header + 8, row);
        // Ident 0x01020304 is stored as 01 02 03 04.
        for (int b = 0; b < 4; ++b)
            row[8 + b] = uint8_t(ident >> (24 - 8 * b));
        if (!m_channel->MemWrite(block, 0, rowSize, row, nullptr))
            return Fail(zemTranslate("Error writing buffer contents!"));
        // Added before the request, so the note already names the row about to go. Rows 0 and 4
        // give "1, 5".
        rows += wxString::Format(rows.empty() ? "%u" : ", %u", i + 1);
        zemNoteSending(this,
                       zemSentNote(wxString::Format(zemTranslate("These rows of R/W buffer %s were sent to the unit"),
                                                    BufferName(m_changes)),
                                   zemTranslate("the unit may hold them: ") + rows));
        // The offset tells the unit where the row belongs: row 3 of 120-byte rows goes to byte
        // 360.
        if (!m_channel->RequestRWBuffersWrite(buffer, rowSize, uint32_t(at), block))
            return Fail(zemTranslate("Error copying buffer!"));
        if (!m_channel->WaitForMemoryReady(block, nullptr))
            return Fail(zemTranslate("Error waiting for memory ready!"));
        // Once the unit has taken the row, its new header is copied into the buffer on display;
        // the cells are not touched here.
        if (shown && at + kRWRowHeader <= m_current.GetTotalSize())
        {
            std::copy(header, header + 8, shown + at);
            // This buffer is in the PC's byte order, so the ident goes in low byte first:
            // 0x01020304 as 04 03 02 01.
            for (int b = 0; b < 4; ++b)
                shown[at + 8 + b] = uint8_t(ident >> (8 * b));
        }
        ReleaseBlock();
    }
    // Runs even when no row had changed, and then writes back the value that was read.
    if (!m_channel->SetRWBufferIdent(buffer, ident))
        return Fail(zemTranslate("Error Writing RW Buffer Data."));
    return true;
}

void zemGetRWBufferList(zemRecordUnit& unit, zemRWBufferDefinitionSource& setup, wxArrayString& names,
                        std::vector<uint16_t>& numbers)
{
    if (!zemReadSetupForRecords(unit))
        return;
    const std::vector<zemRWBufferDefinition> buffers = setup.GetRWBufferDefinitions();
    if (buffers.empty())
        return ShowError("No RW Buffers setup!");
    // Both lists grow together, so a name and its number share an index; zemSelectRWBuffersToClear
    // relies on that.
    for (const zemRWBufferDefinition& b : buffers)
    {
        names.Add(wxString::Format("%d : %s", int(b.number) + 1, b.name));
        numbers.push_back(b.number);
    }
}

bool zemSelectRWBuffersToClear(zemMultiSelectChooser& chooser, wxWindow* parent, wxArrayString& names,
                               std::vector<uint16_t>& numbers, uint8_t switches)
{
    // A name without a number could not be cleared: such rows are not offered.
    wxArrayString offered = names;
    // Cut from the end, because names and numbers pair up by index: five names with three numbers
    // leave the first three.
    while (offered.size() > numbers.size())
        offered.RemoveAt(offered.size() - 1);
    // Emptied before the first check, so every refusal below returns with no names.
    names.Clear();
    // Nothing is offered that could not be cleared now; what may be cleared
    // is judged again where the buffers are cleared.
    if (!zemCheckUserMay(zemUnitAction::ClearRWBuffers))
        return false;
    if (zemRefusedBySwitches(zemUnitAction::ClearRWBuffers, switches))
        return false;
    std::vector<uint16_t> ticked;
    wxArrayString tickedNames;
    if (!chooser.Choose(parent, zemTranslate("Select RW Buffers to Clear..."), numbers, offered, ticked, tickedNames))
        return false;
    numbers = ticked;
    names = tickedNames;
    return true;
}

bool zemSelectRWBuffer(zemRecordUnit& unit, zemRWBufferDefinitionSource& setup, int& number, wxString& name,
                       wxWindow* parent)
{
    // 0 is also the number of a real buffer, so the caller must go by the return value.
    number = 0;
    if (!zemReadSetupForRecords(unit))
        return false;
    std::vector<zemRWBufferDefinition> buffers = setup.GetRWBufferDefinitions();
    if (buffers.empty())
    {
        ShowError("No RW Buffers setup!");
        return false;
    }
    // By number; equal numbers keep their setup order.
    std::stable_sort(
        buffers.begin(), buffers.end(),
        [](const zemRWBufferDefinition& a, const zemRWBufferDefinition& b) { return a.number < b.number; });
    // Built after the sort, so the chosen index fits the sorted list. Number 4 appears as "05:
    // name".
    wxArrayString entries;
    for (const zemRWBufferDefinition& b : buffers)
        entries.Add(wxString::Format("%02d: %s", int(b.number) + 1, b.name));
    const int index =
        zemAskChoice(zemTranslate("Choose a buffer to read:"), zemTranslate("Select buffer..."), entries, 0, parent);
    if (index < 0)
        return false;
    number = buffers[size_t(index)].number;
    name = buffers[size_t(index)].name;
    return true;
}

bool zemReadRWBuffer(zemRecordUnit& unit, uint16_t number, zemRWBuffer*& buffer)
{
    std::unique_ptr<zemReadRWBuffersThread> thread(new zemReadRWBuffersThread(unit, number));
    if (!zemRunRecordThread(unit, *thread, "Reading R/W Buffers..."))
        return false;
    // The caller owns the buffer from here. Its pointer is overwritten without a delete, and stays
    // as it was when the run failed.
    buffer = thread->TakeResult();
    return true;
}

bool zemWriteRWBuffer(zemRecordUnit& unit, zemRWBufferDefinitionSource& setup, zemRWBuffer& changes,
                      zemRWBuffer& current)
{
    if (!zemCheckUserMay(zemUnitAction::WriteRWBuffer))
        return false;
    // The setup read brings the buffer's level up to date.
    if (!zemReadSetupForRecords(unit))
        return false;
    // The definitions are fetched after the setup read above, so the level handed to the thread is
    // the current one.
    std::unique_ptr<zemWriteRWBufferThread> thread(new zemWriteRWBufferThread(
        unit, changes, current, zemActionGate(zemUnitAction::WriteRWBuffer, zemKeepSwitchesIn(unit)),
        zemRWBufferWriteAccess(setup.GetRWBufferDefinitions(), changes.GetNumber())));
    if (thread->Gate().TellRefusal())
        return false;
    bool ran = false;
    const bool written = zemRunChannelThread(unit, *thread, "Writing R/W Buffer...", &ran);
    // Has to come before the test of `written`, since a run refused by the switches it read counts
    // as a success.
    if (thread->Gate().TellRefusal())
        return false;
    if (written)
        return true;
    // Told just for a body that really ran; a missing channel has already been reported by
    // zemRunChannelThread.
    if (ran && !thread->IsCancelled())
        zemMessageBox("Unknown error in zemWriteRWBuffersThread.", wxMessageBoxCaptionStr, wxOK | wxCENTRE);
    return false;
}
