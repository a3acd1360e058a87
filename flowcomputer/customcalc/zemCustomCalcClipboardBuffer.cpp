#include "customcalc/zemCustomCalcClipboardBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/files/zemTextCodec.h"
#include "common/plugin/zemRWBuffer.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcFields.h"
#include "customcalc/zemCustomCalcRecords.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "setup/zemListMove.h"
#include "setup/zemSetupData.h"

namespace
{
constexpr uint16_t NO_EMULATION = 0xFFFF;

// The last copy this program built, while it may still be on the clipboard:
// its blocks follow the stores of the lists they hold places in, so a paste
// of those bytes reads what the copy read. A store follows the copy when a
// sheet of the setup holds one of the copy's blocks (a cut leaves it there,
// marked deleted), so a copy from one unit's sheet does not follow another's.
class HeldCopy : public zemListFollower
{
public:
    HeldCopy() { zemAddListFollower(this); }
    ~HeldCopy() override { zemRemoveListFollower(this); }
    HeldCopy(const HeldCopy&) = delete;
    HeldCopy& operator=(const HeldCopy&) = delete;

    void Keep(const std::vector<uint8_t>& bytes, const zemCustomCalcClipboardBuffer::CollectedBlocks& blocks)
    {
        m_bytes = bytes;
        m_logs = blocks.logs;
        m_rwBufs = blocks.rwBufs;
        m_moved = false;
    }
    void FollowListChange(const zemSetupData& setup, const zemListChange& change) override
    {
        if ((m_logs.empty() && m_rwBufs.empty()) || !CameFrom(setup))
            return;
        zemCustomCalcBlock::FollowPlaces(m_logs, m_rwBufs, change);
        m_moved = true;
    }
    // The blocks parsed from `data` as the copy now holds them, when the
    // data are the copy's bytes.
    void Follow(const uint8_t* data, size_t size, std::vector<zemCustomCalcLogBlock>& logs,
                std::vector<zemCustomCalcRWBufBlock>& rwBufs) const
    {
        if (!m_moved || size != m_bytes.size() || logs.size() != m_logs.size() || rwBufs.size() != m_rwBufs.size() ||
            !std::equal(m_bytes.begin(), m_bytes.end(), data))
            return;
        for (size_t i = 0; i < logs.size(); ++i)
            logs[i].ids = m_logs[i].ids;
        for (size_t i = 0; i < rwBufs.size(); ++i)
            rwBufs[i].columnList = m_rwBufs[i].columnList;
    }

private:
    bool CameFrom(const zemSetupData& setup) const
    {
        for (zemSetupBlock* block : setup.FindBlocks({zemMakeTag("CCAL")}))
        {
            auto* sheet = dynamic_cast<zemCustomCalcBlock*>(block);
            if (!sheet)
                continue;
            for (const zemCustomCalcLogBlock& held : m_logs)
                for (const zemCustomCalcLogBlock& b : sheet->logBlocks)
                    if (b.name == held.name && b.anchorRow == held.anchorRow && b.anchorColumn == held.anchorColumn &&
                        b.ids == held.ids)
                        return true;
            for (const zemCustomCalcRWBufBlock& held : m_rwBufs)
                for (const zemCustomCalcRWBufBlock& b : sheet->rwBufBlocks)
                    if (b.name == held.name && b.bufferNumber == held.bufferNumber && b.anchorRow == held.anchorRow &&
                        b.anchorColumn == held.anchorColumn && b.columnList == held.columnList)
                        return true;
        }
        return false;
    }

    std::vector<uint8_t> m_bytes;
    std::vector<zemCustomCalcLogBlock> m_logs;
    std::vector<zemCustomCalcRWBufBlock> m_rwBufs;
    bool m_moved = false;
};

HeldCopy& Held()
{
    static HeldCopy held;
    return held;
}
// A u16 count is all a string of the format can say.
constexpr size_t MAX_STRING_UNITS = 0xFFFF;

std::u16string Units(const wxString& text)
{
    return zemToUtf16Within(text, MAX_STRING_UNITS);
}

class Writer
{
public:
    explicit Writer(std::vector<uint8_t>& out) : m_out(out) {}
    void U8(uint8_t v) { m_out.push_back(v); }
    void U16(uint16_t v)
    {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }
    void String(const wxString& text)
    {
        const std::u16string units = Units(text);
        U16(uint16_t(units.size()));
        for (char16_t u : units)
            U16(uint16_t(u));
        U16(0);
    }

    // The record fields' form (see zemCustomCalcFields.h): texts inline, no
    // keys, and a flag's byte as the record holds it.
    void Text(const wxString& text) { String(text); }
    void Flag(uint8_t v) { U8(v); }
    void Key(const char*) {}
    bool OptionalKey(const char*) { return true; }
    void List(const std::vector<uint16_t>& list) { zemCustomCalcWriteList(*this, list); }
    void Colour(const uint8_t (&rgb)[3]) { m_out.insert(m_out.end(), rgb, rgb + 3); }

private:
    std::vector<uint8_t>& m_out;
};

// Reads the buffer and never past its end: every read first checks that
// its bytes are there, and a failed read fails every read after it.
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Ok() const { return m_ok; }
    size_t Left() const { return m_ok ? m_size - m_at : 0; }
    bool Need(size_t n)
    {
        if (!m_ok || n > m_size - m_at)
            m_ok = false;
        return m_ok;
    }
    uint8_t U8()
    {
        if (!Need(1))
            return 0;
        return m_data[m_at++];
    }
    uint16_t U16()
    {
        if (!Need(2))
            return 0;
        const uint16_t v = uint16_t(m_data[m_at] | (m_data[m_at + 1] << 8));
        m_at += 2;
        return v;
    }
    uint32_t U32()
    {
        const uint32_t low = U16();
        const uint32_t high = U16();
        return low | (high << 16);
    }
    wxString String()
    {
        const size_t n = U16();
        if (!Need(2 * n + 2))
            return wxString();
        const wxString text = zemReadUtf16LE(m_data + m_at, n);
        m_at += 2 * n + 2; // the terminator carries nothing
        return text;
    }

    // The record fields' form, as the Writer's; a list's count is checked
    // against the bytes left before anything is kept for it.
    void Text(wxString& text) { text = String(); }
    void U8(uint8_t& v) { v = U8(); }
    void U16(uint16_t& v) { v = U16(); }
    void U32(uint32_t& v) { v = U32(); }
    void Flag(uint8_t& v) { v = U8(); }
    void Colour(uint8_t (&rgb)[3])
    {
        if (!Need(3))
        {
            std::memset(rgb, 0, 3);
            return;
        }
        std::memcpy(rgb, m_data + m_at, 3);
        m_at += 3;
    }
    void Key(const char*) {}
    bool OptionalKey(const char*) { return true; }
    void List(std::vector<uint16_t>& list)
    {
        const uint32_t n = U32();
        if (!Ok() || n > Left() / 2)
        {
            m_ok = false;
            return;
        }
        list.resize(n);
        for (uint16_t& v : list)
            v = U16();
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    bool m_ok = true;
};
} // namespace

bool zemCustomCalcClipboardBuffer::IsAccess(uint32_t kind)
{
    return kind == zemCustomCalcCell::KIND_LOG_DATA || kind == zemCustomCalcCell::KIND_RW_BUFFER;
}

void zemCustomCalcClipboardBuffer::RWBufSize(const zemCustomCalcRWBufBlock& b, int64_t& rows, int64_t& columns)
{
    rows = int64_t(b.rowCount) + 1 + (b.columnIndexRow ? 1 : 0);
    columns = int64_t(b.columnList.size()) + (b.rowIndexColumn ? 1 : 0);
    if (b.layout == zemCustomCalcRWBufBlock::LAYOUT_VERTICAL)
        std::swap(rows, columns);
}

zemCustomCalcClipboardBuffer::CollectedBlocks zemCustomCalcClipboardBuffer::CollectBlocks(
    const zemCustomCalcSheet& sheet, const std::vector<zemCustomCalcCell>& cells)
{
    auto& sheetLogs = const_cast<zemCustomCalcSheet&>(sheet).LogBlocks();
    auto& sheetRWBufs = const_cast<zemCustomCalcSheet&>(sheet).RWBufBlocks();
    CollectedBlocks out;
    out.positions.reserve(cells.size());
    // The sheet's block index to its collected position, so each index is
    // compared once.
    std::vector<int64_t> logSeen(sheetLogs.size(), -1), rwSeen(sheetRWBufs.size(), -1);
    for (const zemCustomCalcCell& cell : cells)
    {
        int64_t position = -1;
        if (cell.kind == zemCustomCalcCell::KIND_LOG_DATA && cell.blockIndex < sheetLogs.size())
        {
            int64_t& seen = logSeen[cell.blockIndex];
            if (seen < 0)
            {
                const zemCustomCalcLogBlock& block = sheetLogs[cell.blockIndex];
                const auto it = std::find(out.logs.begin(), out.logs.end(), block);
                seen = it - out.logs.begin();
                if (it == out.logs.end())
                    out.logs.push_back(block);
            }
            position = seen;
        }
        else if (cell.kind == zemCustomCalcCell::KIND_RW_BUFFER && cell.blockIndex < sheetRWBufs.size())
        {
            int64_t& seen = rwSeen[cell.blockIndex];
            if (seen < 0)
            {
                const zemCustomCalcRWBufBlock& block = sheetRWBufs[cell.blockIndex];
                const auto it = std::find(out.rwBufs.begin(), out.rwBufs.end(), block);
                seen = it - out.rwBufs.begin();
                if (it == out.rwBufs.end())
                    out.rwBufs.push_back(block);
            }
            position = seen;
        }
        out.positions.push_back(position);
    }
    return out;
}

void zemCustomCalcClipboardBuffer::Fresh(zemCustomCalcLogBlock& b)
{
    b.deleted = 0;
    b.emulatedLog = NO_EMULATION;
    b.ringStart = 0;
    b.retrieved.clear();
}

void zemCustomCalcClipboardBuffer::Fresh(zemCustomCalcRWBufBlock& b)
{
    b.deleted = 0;
    b.emulatedBuffer = NO_EMULATION;
}

namespace
{
wxString Fixed5(double value)
{
    return wxString::FromCDouble(value, 5);
}
} // namespace

wxString zemCustomCalcClipboardBuffer::AccessCellText(const zemCustomCalcSheet& sheet,
                                                      const std::vector<zemCustomCalcEmuRWBuffer>* buffers,
                                                      const zemCustomCalcCell& cell, int row, int column)
{
    auto& s = const_cast<zemCustomCalcSheet&>(sheet);
    if (!sheet.IsEmulationMode())
        return cell.text;
    if (cell.kind == zemCustomCalcCell::KIND_LOG_DATA && cell.blockIndex < s.LogBlocks().size())
    {
        const zemCustomCalcLogBlock& b = s.LogBlocks()[cell.blockIndex];
        if (row == b.anchorRow || b.emulatedLog == NO_EMULATION)
            return cell.text;
        const int64_t n = b.recordCount;
        int64_t r = b.recordOrder == 1 ? int64_t(b.anchorRow) + n - row : int64_t(row) - b.anchorRow - 1;
        r += b.ringStart;
        if (r >= n)
            r -= n;
        const bool exists = r >= 0 && r < int64_t(b.retrieved.size());
        if (column == b.anchorColumn)
            return exists ? b.retrieved[size_t(r)].Text() : wxString("(--/--/--) -");
        const int64_t k = int64_t(column) - b.anchorColumn;
        if (!exists || k < 1 || int64_t(b.retrieved[size_t(r)].values.size()) < k)
            return "#Invalid";
        double value;
        const uint64_t bits = b.retrieved[size_t(r)].values[size_t(k - 1)];
        std::memcpy(&value, &bits, sizeof value);
        if (value == zemCustomCalcCell::INVALID_VALUE || !std::isfinite(value))
            return "#Invalid";
        if (b.addIdentifierColumn && k == 1)
            return wxString::Format("%04lld", (long long)std::clamp(std::trunc(value), -1e18, 1e18));
        return Fixed5(value);
    }
    if (cell.kind == zemCustomCalcCell::KIND_RW_BUFFER && cell.blockIndex < s.RWBufBlocks().size())
    {
        const zemCustomCalcRWBufBlock& b = s.RWBufBlocks()[cell.blockIndex];
        const zemCustomCalcEmuRWBuffer* buffer = nullptr;
        if (buffers)
            for (const zemCustomCalcEmuRWBuffer& candidate : *buffers)
                if (candidate.bufferNumber == b.bufferNumber)
                {
                    buffer = &candidate;
                    break;
                }
        // Along the buffer's rows and across its columns; the vertical
        // layout has them the other way round on the sheet.
        int64_t down = int64_t(row) - b.anchorRow, across = int64_t(column) - b.anchorColumn;
        if (b.layout == zemCustomCalcRWBufBlock::LAYOUT_VERTICAL)
            std::swap(down, across);
        if (!buffer || down == 0 || (b.columnIndexRow && down == 1) || (b.rowIndexColumn && across == 0))
            return cell.text;
        const int64_t bufferRow = down - 1 - (b.columnIndexRow ? 1 : 0) + b.firstRow;
        const int64_t listPosition = across - (b.rowIndexColumn ? 1 : 0);
        if (listPosition < 0 || listPosition >= int64_t(b.columnList.size()))
            return cell.text;
        const size_t bufferColumn = b.columnList[size_t(listPosition)];
        if (bufferColumn >= buffer->columns.size())
            return cell.text;
        if (buffer->columns[bufferColumn].kind == ZEM_RW_RAW)
            return "RAW DATA";
        // Values are held column by column, each column one value per buffer row.
        if (bufferRow < 0 || bufferColumn >= buffer->usedValues.size() ||
            bufferRow >= int64_t(buffer->usedValues[bufferColumn].size()))
            return cell.text;
        const double value = buffer->usedValues[bufferColumn][size_t(bufferRow)];
        const uint32_t type = buffer->columns[bufferColumn].kind;
        if (type == ZEM_RW_DOUBLE || type == ZEM_RW_FLOAT)
            return Fixed5(value);
        if (!std::isfinite(value))
            return "#Invalid";
        return wxString::Format("%d", int(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX))));
    }
    return cell.text;
}

std::vector<uint8_t> zemCustomCalcClipboardBuffer::BuildBuffer(const zemCustomCalcSheet& sheet,
                                                               const std::vector<zemCustomCalcEmuRWBuffer>* buffers,
                                                               const std::vector<zemCustomCalcCell>& cells,
                                                               int columnOffset, int rowOffset)
{
    const CollectedBlocks blocks = CollectBlocks(sheet, cells);
    std::vector<wxString> texts;
    texts.reserve(cells.size());
    size_t size = 12;
    for (const zemCustomCalcCell& cell : cells)
    {
        texts.push_back(IsAccess(cell.kind)
                            ? AccessCellText(sheet, buffers, cell, cell.row + rowOffset, cell.column + columnOffset)
                            : cell.text);
        size += 28 + 2 * Units(texts.back()).size();
    }
    for (const zemCustomCalcLogBlock& b : blocks.logs)
        size += 38 + 2 * Units(b.name).size() + 2 * b.ids.size();
    for (const zemCustomCalcRWBufBlock& b : blocks.rwBufs)
        size += 30 + 2 * Units(b.name).size() + 2 * b.columnList.size();

    std::vector<uint8_t> out;
    out.reserve(size);
    Writer w(out);
    w.U32(uint32_t(cells.size()));
    for (size_t i = 0; i < cells.size(); ++i)
    {
        const zemCustomCalcCell& cell = cells[i];
        if (!IsAccess(cell.kind))
        {
            zemCustomCalcCellFields(w, cell);
            continue;
        }
        // An access cell stores what it shows and its block's position in
        // the copy; one whose block stays behind goes as a text cell.
        const bool travels = blocks.positions[i] >= 0;
        zemCustomCalcCell stored = cell;
        stored.text = texts[i];
        if (travels)
            stored.blockIndex = uint32_t(blocks.positions[i]);
        else
            stored.kind = zemCustomCalcCell::KIND_TEXT;
        zemCustomCalcCellFields(w, stored);
    }
    w.U32(uint32_t(blocks.logs.size()));
    for (const zemCustomCalcLogBlock& b : blocks.logs)
        zemCustomCalcLogBlockFields(w, b);
    w.U32(uint32_t(blocks.rwBufs.size()));
    for (const zemCustomCalcRWBufBlock& b : blocks.rwBufs)
        zemCustomCalcRWBufBlockFields(w, b);
    // The reported size counts 4 bytes more per block; they stay zero.
    out.resize(size, 0);
    Held().Keep(out, blocks);
    return out;
}

bool zemCustomCalcClipboardBuffer::ParseBuffer(const uint8_t* data, size_t size,
                                               std::vector<zemCustomCalcCell>& cellsOut,
                                               std::vector<zemCustomCalcLogBlock>& logsOut,
                                               std::vector<zemCustomCalcRWBufBlock>& rwBufsOut)
{
    if (!data)
        size = 0;
    Reader r(data, size);
    std::vector<zemCustomCalcCell> cells;
    std::vector<zemCustomCalcLogBlock> logs;
    std::vector<zemCustomCalcRWBufBlock> rwBufs;

    // Counts are checked against the bytes left before anything is kept
    // for them: a record takes at least 28, 34 or 26 bytes.
    const uint32_t cellCount = r.U32();
    if (!r.Ok() || cellCount > r.Left() / 28)
        return false;
    cells.reserve(cellCount);
    for (uint32_t i = 0; i < cellCount && r.Ok(); ++i)
    {
        zemCustomCalcCell cell = zemCustomCalcSheet::DefaultCell();
        zemCustomCalcCellFields(r, cell);
        if (cell.kind > zemCustomCalcCell::KIND_RW_BUFFER)
            return false;
        cells.push_back(cell);
    }
    const uint32_t logCount = r.U32();
    if (!r.Ok() || logCount > r.Left() / 34)
        return false;
    logs.reserve(logCount);
    for (uint32_t i = 0; i < logCount && r.Ok(); ++i)
    {
        zemCustomCalcLogBlock b;
        zemCustomCalcLogBlockFields(r, b);
        if (!r.Ok())
            return false;
        // No block larger than the sheet can be placed on it.
        if (b.rows > uint32_t(zemCustomCalcCell::SHEET_ROWS) || b.columns > uint32_t(zemCustomCalcCell::SHEET_COLUMNS))
            return false;
        Fresh(b);
        logs.push_back(std::move(b));
    }
    const uint32_t rwCount = r.U32();
    if (!r.Ok() || rwCount > r.Left() / 26)
        return false;
    rwBufs.reserve(rwCount);
    for (uint32_t i = 0; i < rwCount && r.Ok(); ++i)
    {
        zemCustomCalcRWBufBlock b;
        zemCustomCalcRWBufBlockFields(r, b);
        if (!r.Ok())
            return false;
        int64_t rows = 0, width = 0;
        RWBufSize(b, rows, width);
        if (rows > zemCustomCalcCell::SHEET_ROWS || width > zemCustomCalcCell::SHEET_COLUMNS)
            return false;
        Fresh(b);
        rwBufs.push_back(std::move(b));
    }
    if (!r.Ok())
        return false;
    for (const zemCustomCalcCell& cell : cells)
        if ((cell.kind == zemCustomCalcCell::KIND_LOG_DATA && cell.blockIndex >= logs.size()) ||
            (cell.kind == zemCustomCalcCell::KIND_RW_BUFFER && cell.blockIndex >= rwBufs.size()))
            return false;
    // The lists may have moved since this program made the copy.
    Held().Follow(data, size, logs, rwBufs);
    cellsOut = std::move(cells);
    logsOut.insert(logsOut.end(), logs.begin(), logs.end());
    rwBufsOut.insert(rwBufsOut.end(), rwBufs.begin(), rwBufs.end());
    return true;
}
