#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "customcalc/zemCustomCalcCell.h"
#include "setup/zemDataBlock.h"

class zemCustomCalcSheet;

// The tab-separated text of a sheet's cells: one line per row, every line
// ending with CR LF, one tab between fields; files hold it as UTF-16LE
// without a byte-order mark.
namespace zemCustomCalcTsv
{
// Carriage returns removed, then line feeds and tabs each made a space.
wxString CleanTsvText(const wxString& text);

// The whole page: from A1 to the highest row and column of a cell with
// text; empty when no cell has text.
wxString GetTsvText(const zemCustomCalcSheet& sheet);
// The selection: the smallest rectangle holding every corner of the
// selected blocks (corners in either order); positions outside every
// block stay empty. Empty without blocks.
wxString GetTsvText(const zemCustomCalcSheet& sheet, const std::vector<zemCustomCalcRange>& selectedBlocks);

// Reads the field that starts at the position. Afterwards row and column
// name the position of the next field: a tab moves one column right, a line
// feed to column 0 of the next row, and a character after a carriage
// return starts a new field for the same cell. At-end is set when nothing
// follows.
wxString ReadTsvField(const wxString& text, size_t& position, int& row, int& column, bool& atEnd);

// Writes the text as the export file, through a temporary file. False
// when the file could not be created or written.
bool WriteTsvFile(const wxString& path, const wxString& text);
// Reads a file in the form zemDecodeTextFile finds (UTF-16LE as the export
// writes it, UTF-8, or what a byte-order mark says). False when it cannot
// be opened or read, or is no text.
bool ReadTsvFile(const wxString& path, wxString& text);

// What an import takes at most: a file larger than this is refused before
// it is read, and a cell's text is cut at what a stored sheet keeps.
constexpr size_t MAX_IMPORT_BYTES = 32u * 1024u * 1024u;
constexpr size_t MAX_CELL_TEXT_UNITS = zemDataBlock::MAX_WIDE_STRING_UNITS;

enum class ImportResult
{
    Read,
    CannotOpen,
    TooLarge,
    TooFar,
    NotText, // in no form of text (zemDecodeTextFile)
};
// The file as a copy list for a paste at the cursor (as FieldsToCopyList),
// its size checked before anything is read. `textsCut` tells that a field
// held more than MAX_CELL_TEXT_UNITS and was cut there; `notText` is what
// to tell of a file that is NotText (zemNotTextFileMessage of its bytes).
ImportResult ReadTsvImport(const zemCustomCalcSheet& sheet, const wxString& path, int cursorRow, int cursorColumn,
                           std::vector<zemCustomCalcCell>& copyList, bool& textsCut, wxString& notText);

// The fields of the text as a copy list for a paste at the cursor: each
// record is a copy of the cell it lands on (the default cell where none),
// with the field as its text and its offsets from the cursor as position.
// An access cell landed on becomes a plain cell keeping its format. Fields
// that land on the same cell leave one record, the last field's. False,
// with the list empty, when a field would land beyond row or column 999.
bool FieldsToCopyList(const zemCustomCalcSheet& sheet, const wxString& text, int cursorRow, int cursorColumn,
                      std::vector<zemCustomCalcCell>& copyList, bool* textsCut = nullptr);
} // namespace zemCustomCalcTsv
