#pragma once

// The cells of an R/W buffer as texts, window-free: what the grid, copy,
// export and the report show, what typing, paste and import store, and the
// tab-separated form of the clipboard and of TSV files.

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

class zemRWBuffer;
struct zemRWBufferColumn;

// "Flow\nm3/h (4 bytes, float)"; without a name " (4 bytes, float)".
wxString zemRWColumnLabel(const zemRWBufferColumn& column);

// The text form of a cell: "#Error" for a cell without an address; RAW cells
// their bytes as Windows-1252 text from the first non-zero byte to the next
// zero; numbers "%f", "%u", "%d"; TIME and unknown types empty.
wxString zemRWCellText(const zemRWBuffer* buffer, int row, int column);

// Stores a typed text into the cell by its column's type; true when stored.
// Integers clamp to the type's range (INT8 -127..127, unsigned types take
// their maximum for anything outside, negatives included); a text that is no
// integer may still be a number, truncated toward zero. A number is any text
// the C library's strtod reads whole in the C locale, "inf", "nan" and hex
// forms included, so the text form of every cell reads back; integer cells
// refuse NaN and take their limit for an infinity. RAW cells take the text's
// Windows-1252 bytes, right-aligned, at most the cell's size.
bool zemRWStoreCellText(zemRWBuffer* buffer, int row, int column, const wxString& text);

// A TIME cell's date and time (second, minute, hour, weekday, day, month,
// year - 2000); invalid when the month byte is 0 or no calendar holds it.
wxDateTime zemRWCellTime(const uint8_t* cell);

// What the grid draws: "%d bytes used" for RAW, TIME as a date and time in
// the unit's format, numbers as their text form.
wxString zemRWCellShownText(const zemRWBuffer* buffer, int row, int column, unsigned char dateFormat);

// A field of tab-separated text: carriage returns removed, line feeds and
// tabs made blanks.
wxString zemRWCleanTsvField(const wxString& text);

// The next field of tab-separated text from `position`. A line feed ends the
// field and moves to the next row, a tab to the next column; a carriage
// return before other text also ends the field but keeps the cell. `end`
// is set once the text is used up.
wxString zemRWNextTsvField(const wxString& text, size_t& position, int& row, int& column, bool& end);

// Stores a field into a cell; true when stored.
using zemRWCellStore = std::function<bool(int row, int column, const wxString& field)>;

// Pastes tab-separated text with its first field at (row, column); false
// when any field was not stored (outside the grid included).
bool zemRWPasteText(const wxString& text, int row, int column, const zemRWCellStore& store);

// Imports tab-separated text into the grid from its first cell, skipping the
// first line and the first field of each line as asked. Fields beyond the
// grid are ignored; false when a field inside it was not stored.
bool zemRWImportText(const wxString& text, bool skipFirstRow, bool skipFirstColumn, int rows, int columns,
                     const zemRWCellStore& store);

// The whole TSV text of a buffer: "Row Index" and the column labels (line
// breaks as blanks), then per row its number from 1 and the cells' text
// forms; every line ends with a line feed.
wxString zemRWBuildTsv(const zemRWBuffer& buffer);
// The text as TSV file bytes: UTF-16LE, no byte-order mark.
std::vector<unsigned char> zemRWTsvBytes(const wxString& text);
// TSV file bytes as text, in the form zemDecodeTextFile finds (UTF-16LE, a
// last odd byte ignored, UTF-8, or what a byte-order mark says). False, with
// the text empty, when the bytes are no text.
bool zemRWTsvFromBytes(const std::vector<unsigned char>& bytes, wxString& text);
