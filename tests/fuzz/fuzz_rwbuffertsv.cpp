// The R/W buffer editor's TSV import over a buffer of the unit: the input's
// first bytes give the buffer's rows, columns and which of the file's first
// row and column are skipped, then each column's type and width; the rest is
// the file. The import stores what fits and never writes past the buffer;
// the buffer's own export reads back to the same export.
#include "zemFuzzBudget.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/plugin/zemRWBuffer.h"
#include "views/zemRWBufferCells.h"

namespace
{
std::unique_ptr<zemRWBuffer> MakeBuffer(uint32_t rows, const std::vector<zemRWBufferColumn>& columns)
{
    uint32_t rowSize = 0;
    for (const zemRWBufferColumn& column : columns)
        rowSize += column.size;
    auto buffer = std::make_unique<zemRWBuffer>(1, "fuzz", rows * rowSize, rows, uint32_t(columns.size()), rowSize, 0);
    buffer->SetColumns(columns);
    buffer->ComputeTotalSize();
    std::vector<uint8_t> zeros(buffer->GetTotalSize(), 0);
    buffer->SetData(zeros.data());
    return buffer;
}

bool Import(zemRWBuffer& buffer, const wxString& text, bool skipRow, bool skipColumn)
{
    return zemRWImportText(
        text, skipRow, skipColumn, int(buffer.GetRowCount()), int(buffer.GetColumnCount()),
        [&](int r, int c, const wxString& field) { return zemRWStoreCellText(&buffer, r, c, field); });
}
} // namespace

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint32_t rows = data[0] % 65, columnCount = data[1] % 9;
    const bool skipRow = data[2] & 1, skipColumn = data[2] & 2;
    size_t at = 3;
    std::vector<zemRWBufferColumn> columns;
    for (uint32_t c = 0; c < columnCount; ++c)
    {
        zemRWBufferColumn column;
        column.name = wxString::Format("c%u", c);
        column.type = at < size ? data[at++] % 11 : ZEM_RW_DOUBLE;
        column.size = at < size ? 1 + data[at++] % 16 : 8;
        columns.push_back(column);
    }
    std::unique_ptr<zemRWBuffer> buffer = MakeBuffer(rows, columns);
    const uint32_t total = buffer->GetTotalSize();

    wxString text;
    if (!zemRWTsvFromBytes(std::vector<unsigned char>(data + std::min(at, size), data + size), text))
        return 0; // neither UTF-16 nor UTF-8: refused
    Import(*buffer, text, skipRow, skipColumn);
    if (buffer->GetTotalSize() != total || buffer->GetRowCount() != rows)
        abort();

    // The editor's export reads back to the same export once its texts are
    // in the form the cells show (a raw cell shows its bytes up to a zero,
    // numbers show six decimals).
    auto exportOf = [](const zemRWBuffer& from) {
        wxString text;
        if (!zemRWTsvFromBytes(zemRWTsvBytes(zemRWBuildTsv(from)), text))
            abort(); // the export is UTF-16
        return text;
    };
    std::unique_ptr<zemRWBuffer> once = MakeBuffer(rows, columns), twice = MakeBuffer(rows, columns);
    Import(*once, exportOf(*buffer), true, true);
    const wxString shown = exportOf(*once);
    Import(*twice, shown, true, true);
    if (exportOf(*twice) != shown)
        abort();
    return 0;
}
