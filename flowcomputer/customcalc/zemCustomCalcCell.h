#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include <wx/string.h>

// A rectangle of sheet cells, both corners inclusive, 0-based.
struct zemCustomCalcRange
{
    int32_t firstRow = 0;
    int32_t firstColumn = 0;
    int32_t lastRow = 0;
    int32_t lastColumn = 0;

    bool Contains(int32_t row, int32_t column) const
    {
        return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    }
    bool operator==(const zemCustomCalcRange& o) const
    {
        return firstRow == o.firstRow && firstColumn == o.firstColumn && lastRow == o.lastRow &&
               lastColumn == o.lastColumn;
    }
};

// A cell's references in formula order. Most formulas name one or two
// ranges: those are held in the record itself, so checking a sheet and
// copying its cells (undo entries, the compiled list) make no heap block
// for them; longer lists go to the heap. It has a vector's operations, so
// it reads and iterates like the other lists.
class zemCustomCalcRangeList
{
public:
    using value_type = zemCustomCalcRange;
    using iterator = zemCustomCalcRange*;
    using const_iterator = const zemCustomCalcRange*;
    using size_type = size_t;

    zemCustomCalcRangeList() noexcept {}
    zemCustomCalcRangeList(std::initializer_list<zemCustomCalcRange> ranges) { Assign(ranges.begin(), ranges.size()); }
    zemCustomCalcRangeList(const zemCustomCalcRangeList& other) { Assign(other.data(), other.size()); }
    zemCustomCalcRangeList(zemCustomCalcRangeList&& other) noexcept { Take(other); }
    ~zemCustomCalcRangeList() { Release(); }

    zemCustomCalcRangeList& operator=(const zemCustomCalcRangeList& other)
    {
        if (this != &other)
            Assign(other.data(), other.size());
        return *this;
    }
    zemCustomCalcRangeList& operator=(zemCustomCalcRangeList&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            Take(other);
        }
        return *this;
    }
    zemCustomCalcRangeList& operator=(const std::vector<zemCustomCalcRange>& ranges)
    {
        Assign(ranges.data(), ranges.size());
        return *this;
    }
    zemCustomCalcRangeList& operator=(std::initializer_list<zemCustomCalcRange> ranges)
    {
        Assign(ranges.begin(), ranges.size());
        return *this;
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    zemCustomCalcRange* data() { return OnHeap() ? m_heap : m_inline; }
    const zemCustomCalcRange* data() const { return OnHeap() ? m_heap : m_inline; }
    iterator begin() { return data(); }
    iterator end() { return data() + m_size; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_size; }
    zemCustomCalcRange& operator[](size_t i) { return data()[i]; }
    const zemCustomCalcRange& operator[](size_t i) const { return data()[i]; }
    zemCustomCalcRange& back() { return data()[m_size - 1]; }
    const zemCustomCalcRange& back() const { return data()[m_size - 1]; }

    void clear() { m_size = 0; }
    void reserve(size_t count);
    void resize(size_t count);
    void push_back(const zemCustomCalcRange& range);
    void assign(size_t count, const zemCustomCalcRange& range);

    bool operator==(const zemCustomCalcRangeList& other) const;
    bool operator!=(const zemCustomCalcRangeList& other) const { return !(*this == other); }

private:
    static constexpr uint32_t INLINE = 2;

    bool OnHeap() const { return m_capacity > INLINE; }
    void Assign(const zemCustomCalcRange* ranges, size_t count);
    void Take(zemCustomCalcRangeList& other) noexcept;
    void Release() noexcept;

    uint32_t m_size = 0;
    uint32_t m_capacity = INLINE;
    union {
        zemCustomCalcRange* m_heap = nullptr;
        zemCustomCalcRange m_inline[INLINE];
    };
};

// One cell of a calculation sheet.
class zemCustomCalcCell
{
public:
    static constexpr int SHEET_ROWS = 1000;
    static constexpr int SHEET_COLUMNS = 1000;
    static constexpr double INVALID_VALUE = 1e38;

    enum Kind : uint32_t
    {
        KIND_TEXT = 0,
        KIND_NUMBER = 1,
        KIND_INPUT_FORMULA = 2,
        KIND_OUTPUT_FORMULA = 3,
        KIND_FORMULA = 4,
        KIND_LOG_DATA = 5,
        KIND_RW_BUFFER = 6,
    };
    enum Status : uint8_t
    {
        STATUS_VALIDATION_ERROR = 0x01,
        STATUS_REFERENCE_ERROR = 0x02,
        STATUS_CIRCULAR_ERROR = 0x04,
        STATUS_VALIDATED = 0x10,
        STATUS_REFERENCES_VERIFIED = 0x20,
        STATUS_NOT_CIRCULAR = 0x40,
        STATUS_COMPILED = 0x80,
    };
    static constexpr uint8_t DEFAULT_FORMAT = 0x05; // left, top

    static bool IsOnSheet(long row, long column)
    {
        return row >= 0 && row < SHEET_ROWS && column >= 0 && column < SHEET_COLUMNS;
    }

    // Back to the default cell; compiled index and value stay.
    void Clear();
    // Every field but the value.
    void Assign(const zemCustomCalcCell& other);
    // Change detection: position, kind, text, the twelve format bytes and,
    // for access cells, the block index.
    bool IsSameAs(const zemCustomCalcCell& other) const;
    // Equality of stored records: text, kind, position, format byte, the
    // three colours, border width and edges, and the block index of any kind.
    bool operator==(const zemCustomCalcCell& other) const;
    bool operator!=(const zemCustomCalcCell& other) const { return !(*this == other); }

    uint32_t kind = KIND_TEXT;
    uint16_t column = 0;
    uint16_t row = 0;
    wxString text;
    uint8_t formatFlags = DEFAULT_FORMAT;
    uint8_t textColour[3] = {0, 0, 0};
    uint8_t cellColour[3] = {255, 255, 255};
    uint8_t borderWidth = 1;
    uint8_t borderEdges = 0;
    uint8_t borderColour[3] = {0, 0, 0};
    uint32_t blockIndex = 0;
    uint8_t status = 0;
    bool usesCellVal = false;
    bool inCompiledList = false;
    zemCustomCalcRangeList references;
    uint32_t compiledIndex = 0;
    // The last ones of references: cells a call reads beside those its text
    // names (INTPOL's data column, the row below its range). They order the
    // cell's statement after them; no check refuses the cell for them.
    uint32_t impliedReferences = 0;
    double value = INVALID_VALUE;

    size_t NamedReferenceCount() const
    {
        return impliedReferences < references.size() ? references.size() - impliedReferences : 0;
    }
    void ClearReferences()
    {
        references.clear();
        impliedReferences = 0;
    }
};

// One mark per sheet position, for telling in one walk whether records
// stand at distinct places.
class zemCustomCalcPositionMarks
{
public:
    zemCustomCalcPositionMarks()
        : m_marks(size_t(zemCustomCalcCell::SHEET_ROWS) * zemCustomCalcCell::SHEET_COLUMNS, false)
    {
    }
    // Marks a position on the sheet; false when it was marked already.
    bool Mark(int row, int column)
    {
        const size_t key = size_t(row) * zemCustomCalcCell::SHEET_COLUMNS + size_t(column);
        if (m_marks[key])
            return false;
        m_marks[key] = true;
        return true;
    }

private:
    std::vector<bool> m_marks;
};

// Sorts the positions (row, column) and keeps each once. Commands over a
// whole sheet stage their cells twice (before and after): a long list of
// positions on the sheet is ordered by one bit per position instead of by
// comparisons.
void zemCustomCalcSortPositions(std::vector<std::pair<int, int>>& positions);

// A Log Data or RW-buffer block whose anchor or deleted mark an editing
// command changed: undo gives it the old state back, redo the new one.
struct zemCustomCalcBlockChange
{
    enum Type : uint8_t
    {
        LOG_DATA = 0,
        RW_BUFFER = 1,
    };

    uint8_t type = LOG_DATA;
    uint32_t index = 0;
    uint16_t oldRow = 0;
    uint16_t oldColumn = 0;
    uint16_t newRow = 0;
    uint16_t newColumn = 0;
    uint8_t oldDeleted = 0;
    uint8_t newDeleted = 0;
};

// Rows or columns inserted or deleted, as the formulas that name cells and
// the places held on a sheet see them.
struct zemCustomCalcShift
{
    static constexpr int32_t DELETED = -1;

    bool rows = true;   // rows, else columns
    int32_t line = 0;   // the first row or column inserted or deleted
    int32_t count = 0;  // how many
    bool insert = true; // inserted, else deleted

    // Where a row (a column) of the sheet goes; DELETED for one deleted.
    int32_t Follow(int32_t at) const
    {
        if (at < line)
            return at;
        if (insert)
            return at + count;
        return at >= line + count ? at - count : DELETED;
    }
};

// How the cells of one command changed place, kept with its undo entry:
// the places held on the sheet follow it, and follow it back on undo.
// LINES: rows or columns inserted or deleted (the entry's cells before and
// after stand pairwise). OFFSET: a move or the paste of a cut, the cells of
// the entry before this one (the clear) moved by the offsets.
struct zemCustomCalcCellMove
{
    enum Kind : uint8_t
    {
        NONE = 0,
        LINES = 1,
        OFFSET = 2,
    };
    uint8_t kind = NONE;
    zemCustomCalcShift lines;
    int32_t rowOffset = 0;
    int32_t columnOffset = 0;
};

// One step of a sheet's undo history.
struct zemCustomCalcUndoEntry
{
    enum Kind : uint32_t
    {
        KIND_CLEAR = 1,
        KIND_FILL_OR_PASTE = 2,
        KIND_REWRITTEN = 4,
        KIND_FORMAT = 5,
        KIND_COLUMN_WIDTH = 6,
        KIND_ROW_HEIGHT = 7,
        KIND_ROWS_OR_COLUMNS = 8,
    };

    // Leaves each position once in each list: its first copy before and its
    // last copy after, so undo and redo give back exactly what was there
    // however often a command recorded a cell.
    void KeepEachPositionOnce();

    uint32_t kind = 0;
    std::vector<zemCustomCalcCell> before;
    std::vector<zemCustomCalcCell> after;
    bool chained = false;
    // Blocks the command moved, deleted or revived; cells alone cannot say
    // which blocks a command moved.
    std::vector<zemCustomCalcBlockChange> blocks;
    zemCustomCalcCellMove move;
};

// Back to the default cell at the same position.
void zemCustomCalcResetCell(zemCustomCalcCell& cell);

// A Log Data block placed on a sheet.
struct zemCustomCalcLogBlock
{
    struct Row
    {
        uint8_t dateTime[8] = {};
        // A row past the records: its text is the placeholder.
        bool placeholder = false;
        std::vector<uint64_t> values;
        // "(dd/mm/yy) hh:mm.ss" of the date/time, made when read: a fill
        // writes far more rows than are shown or copied.
        wxString Text() const;
    };

    bool operator==(const zemCustomCalcLogBlock& o) const;
    bool operator!=(const zemCustomCalcLogBlock& o) const { return !(*this == o); }
    // The bytes the copy command reserves for the record.
    uint32_t GetClipboardSize() const { return uint32_t(2 * name.length() + 2 * ids.size() + 38); }

    uint8_t deleted = 0;
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint16_t anchorRow = 0;
    uint16_t anchorColumn = 0;
    wxString name;
    uint8_t addIdentifierColumn = 0;
    uint32_t recordOrder = 0;
    uint16_t recordCount = 0;
    uint32_t retrievalMode = 0;
    uint8_t periodsBack = 0;
    uint8_t periodOption1 = 0;
    uint8_t periodOption2 = 0;
    std::vector<uint16_t> ids;
    // Kept by test mode only.
    uint16_t emulatedLog = 0xFFFF;
    int32_t ringStart = 0;
    std::vector<Row> retrieved;
};

// An RW-buffer block placed on a sheet.
struct zemCustomCalcRWBufBlock
{
    static constexpr uint8_t LAYOUT_HORIZONTAL = 16;
    static constexpr uint8_t LAYOUT_VERTICAL = 32;

    bool operator==(const zemCustomCalcRWBufBlock& o) const;
    bool operator!=(const zemCustomCalcRWBufBlock& o) const { return !(*this == o); }
    uint32_t GetClipboardSize() const { return uint32_t(2 * name.length() + 2 * columnList.size() + 30); }

    uint8_t deleted = 0;
    uint16_t bufferNumber = 0;
    wxString name;
    uint16_t anchorRow = 0;
    uint16_t anchorColumn = 0;
    uint32_t firstRow = 0;
    uint32_t rowCount = 0;
    std::vector<uint16_t> columnList;
    uint8_t addAllRows = 0;
    uint8_t rowIndexColumn = 0;
    uint8_t columnIndexRow = 0;
    uint8_t layout = LAYOUT_HORIZONTAL;
    uint16_t emulatedBuffer = 0xFFFF; // kept by test mode only
};
