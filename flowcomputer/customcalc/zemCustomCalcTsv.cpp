/*
 * Turns sheet cells into tab-separated text and such text back into records for a paste. Export
 * finds a bounding rectangle, fills a grid of cleaned fields and joins it, so tabs and line breaks
 * in the result come from the layout alone. Import checks the file's size, decodes its bytes, then
 * splits the text field by field while a running row and column say where the next field lands. A
 * failed import leaves the copy list empty, so a caller never gets part of a file.
 */
#include "customcalc/zemCustomCalcTsv.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "common/files/zemSaveFile.h"
#include "common/files/zemTextCodec.h"
#include "customcalc/zemCustomCalcCellWrites.h"
#include "customcalc/zemCustomCalcSheet.h"

namespace
{
// Fields of a rectangle, row by row.
class Fields
{
public:
    Fields(int top, int left, int bottom, int right)
        : m_top(top), m_left(left), m_rows(bottom - top + 1), m_columns(right - left + 1),
          m_fields(size_t(m_rows) * size_t(m_columns))
    {
    }
    // The position is a sheet position and must lie inside the rectangle, as nothing is checked
    // here. With top 2, left 1 and three columns, row 3 and column 2 go to index 1 * 3 + 1 = 4.
    void Put(int row, int column, const wxString& text)
    {
        m_fields[size_t(row - m_top) * size_t(m_columns) + size_t(column - m_left)] =
            zemCustomCalcTsv::CleanTsvText(text);
    }
    // Positions never filled still give their empty field, so each line has the same number of
    // tabs.
    wxString Text() const
    {
        wxString out;
        for (int r = 0; r < m_rows; ++r)
        {
            for (int c = 0; c < m_columns; ++c)
            {
                if (c)
                    out += '\t';
                out += m_fields[size_t(r) * size_t(m_columns) + size_t(c)];
            }
            out += "\r\n";
        }
        return out;
    }

private:
    int m_top, m_left, m_rows, m_columns;
    std::vector<wxString> m_fields;
};

// The part of a range that lies on the sheet, corners in order.
zemCustomCalcRange Ordered(const zemCustomCalcRange& r)
{
    // Clamping keeps the loops and the grid size within the sheet; first row 7 and last row 3 come
    // out as 3 to 7.
    auto clampRow = [](int32_t v) { return std::clamp<int32_t>(v, 0, zemCustomCalcCell::SHEET_ROWS - 1); };
    auto clampColumn = [](int32_t v) { return std::clamp<int32_t>(v, 0, zemCustomCalcCell::SHEET_COLUMNS - 1); };
    return {clampRow(std::min(r.firstRow, r.lastRow)), clampColumn(std::min(r.firstColumn, r.lastColumn)),
            clampRow(std::max(r.firstRow, r.lastRow)), clampColumn(std::max(r.firstColumn, r.lastColumn))};
}
} // namespace

namespace zemCustomCalcTsv
{
wxString CleanTsvText(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    for (wxUniChar c : text)
    {
        // Dropping the carriage return first makes a CR LF pair one space instead of two.
        if (c == '\r')
            continue;
        out += (c == '\n' || c == '\t') ? wxUniChar(' ') : c;
    }
    return out;
}

wxString GetTsvText(const zemCustomCalcSheet& sheet)
{
    // The first pass only finds the extent. Text in B3 alone gives bottom 2 and right 1, so three
    // lines of two fields are written, starting at A1.
    int bottom = -1, right = -1;
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
    {
        const zemCustomCalcCell& cell = sheet.GetUsedCell(i);
        // A record off the sheet must not stretch the rectangle.
        if (cell.text.empty() || !zemCustomCalcCell::IsOnSheet(cell.row, cell.column))
            continue;
        bottom = std::max(bottom, int(cell.row));
        right = std::max(right, int(cell.column));
    }
    if (bottom < 0)
        return wxString();
    Fields fields(0, 0, bottom, right);
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
    {
        const zemCustomCalcCell& cell = sheet.GetUsedCell(i);
        // The record the position names, so a stale copy never wins.
        if (!cell.text.empty() && sheet.GetCell(cell.row, cell.column) == &cell)
            fields.Put(cell.row, cell.column, cell.text);
    }
    return fields.Text();
}

wxString GetTsvText(const zemCustomCalcSheet& sheet, const std::vector<zemCustomCalcRange>& selectedBlocks)
{
    if (selectedBlocks.empty())
        return wxString();
    zemCustomCalcRange box = Ordered(selectedBlocks[0]);
    for (const zemCustomCalcRange& block : selectedBlocks)
    {
        const zemCustomCalcRange r = Ordered(block);
        // The box only grows, starting from the first block, so blocks may come in any order and
        // may overlap; a cell in two blocks is just put twice with the same text.
        box = {std::min(box.firstRow, r.firstRow), std::min(box.firstColumn, r.firstColumn),
               std::max(box.lastRow, r.lastRow), std::max(box.lastColumn, r.lastColumn)};
    }
    Fields fields(box.firstRow, box.firstColumn, box.lastRow, box.lastColumn);
    for (const zemCustomCalcRange& block : selectedBlocks)
    {
        const zemCustomCalcRange r = Ordered(block);
        for (int row = r.firstRow; row <= r.lastRow; ++row)
            for (int column = r.firstColumn; column <= r.lastColumn; ++column)
            {
                const zemCustomCalcCell* cell = sheet.GetCell(row, column);
                if (cell && !cell->text.empty())
                    fields.Put(row, column, cell->text);
            }
    }
    return fields.Text();
}

wxString ReadTsvField(const wxString& text, size_t& position, int& row, int& column, bool& atEnd)
{
    atEnd = false;
    const size_t n = text.length();
    wxString field;
    bool carriageReturn = false;
    while (position < n)
    {
        // Each call consumes at least one character unless the text is used up, which is what lets
        // a caller loop until at-end.
        const wxUniChar c = text[position];
        if (c == '\r')
        {
            carriageReturn = true;
            ++position;
        }
        else if (c == '\n')
        {
            ++row;
            column = 0;
            ++position;
            // A final line feed ends the text here, so the closing CR LF of an export does not
            // open one more row.
            atEnd = position >= n;
            return field;
        }
        else if (c == '\t')
        {
            ++column;
            ++position;
            atEnd = position >= n;
            return field;
        }
        else if (carriageReturn)
            return field;
        else
        {
            field += c;
            ++position;
        }
    }
    // Reached when the text runs out without a separator, also for empty text, which gives one
    // empty field.
    atEnd = true;
    return field;
}

bool WriteTsvFile(const wxString& path, const wxString& text)
{
    std::vector<unsigned char> bytes;
    zemAppendUtf16LE(bytes, text);
    return zemSaveBytes(path, bytes.data(), bytes.size());
}

namespace
{
// The file's text, at most `limit` bytes of it: a file that holds more (one
// that grows, or a device without a size) is TooLarge. Its bytes are read in
// the form zemDecodeTextFile finds; a file that is none leaves its message
// in `notText`.
ImportResult ReadUnits(const wxString& path, size_t limit, wxString& text, wxString& notText)
{
    text.clear();
    FILE* file = std::fopen(path.fn_str(), "rb");
    if (!file)
        return ImportResult::CannotOpen;
    constexpr size_t CHUNK_UNITS = 512;
    std::vector<unsigned char> bytes;
    unsigned char chunk[CHUNK_UNITS * 2];
    bool failed = false, tooLarge = false;
    while (true)
    {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file);
        // The bytes held never exceed the limit, so the subtraction cannot wrap. With a limit of
        // 1500 and 1024 bytes held, 476 remain and another full chunk is too large.
        if (got > limit - bytes.size())
        {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
        // A short chunk means end of file or a read error, and only ferror tells them apart.
        if (got < sizeof chunk)
        {
            failed = std::ferror(file) != 0;
            break;
        }
    }
    std::fclose(file);
    if (tooLarge)
        return ImportResult::TooLarge;
    if (failed)
        return ImportResult::CannotOpen;
    if (zemDecodeTextFile(bytes.data(), bytes.size(), text))
        return ImportResult::Read;
    notText = zemNotTextFileMessage(bytes);
    return ImportResult::NotText;
}
} // namespace

bool ReadTsvFile(const wxString& path, wxString& text)
{
    wxString notText;
    // SIZE_MAX leaves the size unlimited here, and the message about a file that is no text is
    // dropped.
    return ReadUnits(path, SIZE_MAX, text, notText) == ImportResult::Read;
}

ImportResult ReadTsvImport(const zemCustomCalcSheet& sheet, const wxString& path, int cursorRow, int cursorColumn,
                           std::vector<zemCustomCalcCell>& copyList, bool& textsCut, wxString& notText)
{
    copyList.clear();
    textsCut = false;
    notText.clear();
    FILE* file = std::fopen(path.fn_str(), "rb");
    if (!file)
        return ImportResult::CannotOpen;
    // The size first: nothing of a file too large is read.
    long size = -1;
    // A file that cannot seek keeps size -1 and is reported as CannotOpen.
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    std::fclose(file);
    if (size < 0)
        return ImportResult::CannotOpen;
    if (size_t(size) > MAX_IMPORT_BYTES)
        return ImportResult::TooLarge;
    wxString text;
    // The limit is passed again because the file is opened anew and may have grown since it was
    // measured.
    const ImportResult read = ReadUnits(path, MAX_IMPORT_BYTES, text, notText);
    if (read != ImportResult::Read)
        return read;
    if (!FieldsToCopyList(sheet, text, cursorRow, cursorColumn, copyList, &textsCut))
        return ImportResult::TooFar;
    return ImportResult::Read;
}

bool FieldsToCopyList(const zemCustomCalcSheet& sheet, const wxString& text, int cursorRow, int cursorColumn,
                      std::vector<zemCustomCalcCell>& copyList, bool* textsCut)
{
    copyList.clear();
    if (textsCut)
        *textsCut = false;
    size_t position = 0;
    int row = 0, column = 0;
    bool atEnd = false;
    while (!atEnd)
    {
        // Kept before the call, which moves row and column on to the next field.
        const int fieldRow = row, fieldColumn = column;
        const wxString field = ReadTsvField(text, position, row, column, atEnd);
        const int64_t targetRow = int64_t(cursorRow) + fieldRow, targetColumn = int64_t(cursorColumn) + fieldColumn;
        // Even an empty field off the sheet refuses the whole text, and records already collected
        // are dropped.
        if (!zemCustomCalcCell::IsOnSheet(long(targetRow), long(targetColumn)))
        {
            copyList.clear();
            return false;
        }
        // Comparing with the last record is enough, since row and column only move forward and
        // fields for one cell follow each other directly.
        if (!copyList.empty() && copyList.back().row == fieldRow && copyList.back().column == fieldColumn)
        {
            copyList.back().text = field;
            // The cut stands first in the condition so that it happens even when the caller passes
            // no flag. Once set, the flag stays set for the whole text.
            if (zemCustomCalcCellWrites::CutToCellText(copyList.back().text) && textsCut)
                *textsCut = true;
            continue;
        }
        const zemCustomCalcCell* at = sheet.GetCell(int(targetRow), int(targetColumn));
        zemCustomCalcCell record = at ? *at : zemCustomCalcSheet::DefaultCell();
        if (record.kind == zemCustomCalcCell::KIND_LOG_DATA || record.kind == zemCustomCalcCell::KIND_RW_BUFFER)
        {
            // The copy must not keep naming a block, so both its kind and its block index are
            // reset.
            record.kind = zemCustomCalcCell::KIND_TEXT;
            record.blockIndex = 0;
        }
        record.text = field;
        if (zemCustomCalcCellWrites::CutToCellText(record.text) && textsCut)
            *textsCut = true;
        // Replaces the position copied from the sheet cell by the offset from the cursor: with the
        // cursor on row 5, a field for row 7 is stored as 2.
        record.row = uint16_t(fieldRow);
        record.column = uint16_t(fieldColumn);
        copyList.push_back(record);
    }
    return true;
}
} // namespace zemCustomCalcTsv
