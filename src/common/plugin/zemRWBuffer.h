#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

// Cell types of R/W buffer columns.
enum zemRWColumnType : uint32_t
{
    ZEM_RW_RAW = 0,
    ZEM_RW_DOUBLE = 1,
    ZEM_RW_FLOAT = 2,
    ZEM_RW_UINT8 = 3,
    ZEM_RW_UINT16 = 4,
    ZEM_RW_UINT32 = 5,
    ZEM_RW_INT8 = 6,
    ZEM_RW_INT16 = 7,
    ZEM_RW_INT32 = 8,
    ZEM_RW_TIME = 10
};

// The name column labels show for a type: "raw", "double" ... "TIME"; empty
// for codes that have none (9, above 10).
wxString zemRWTypeName(uint32_t type);

struct zemRWBufferColumn
{
    wxString name;
    wxString units;
    uint32_t type = 0;
    uint32_t size = 0;
};

// One read/write buffer of a unit: its definition and its cells as one block,
// rows one after another, cells in column order. Both deliverables compile it
// and share one heap, so whoever holds it last deletes it.
class zemRWBuffer
{
public:
    zemRWBuffer(uint16_t number, const wxString& name, uint32_t totalSize, uint32_t rowCount, uint32_t columnCount,
                uint32_t rowSize, uint8_t kind);
    ~zemRWBuffer();
    zemRWBuffer(const zemRWBuffer&) = delete;
    zemRWBuffer& operator=(const zemRWBuffer&) = delete;

    uint16_t GetNumber() const { return m_number; }
    wxString GetName() const { return m_name; }
    uint32_t GetRowCount() const { return m_rowCount; }
    uint32_t GetRowSize() const { return m_rowSize; }
    uint8_t GetKind() const { return m_kind; }
    uint32_t GetColumnCount() const { return m_columnCount; }
    uint32_t GetTotalSize() const { return m_totalSize; }
    uint8_t* GetData() { return m_data; }
    const uint8_t* GetData() const { return m_data; }

    void SetColumns(const std::vector<zemRWBufferColumn>& columns) { m_columns = columns; }
    const std::vector<zemRWBufferColumn>& GetColumns() const { return m_columns; }
    uint32_t GetColumnType(uint32_t index) const;
    uint32_t GetColumnSize(uint32_t index) const;

    // Sum of the column sizes times the rows, kept as the total size.
    uint32_t ComputeTotalSize();
    // Copies total-size bytes; without memory the buffer is left empty.
    void SetData(const uint8_t* source);

    // Where the cell starts in the data block, or none: outside the rows or
    // columns, without data, or not wholly inside the bytes the unit gave
    // (its reported size may be less than rows x row width).
    uint8_t* GetCell(int row, int column);
    const uint8_t* GetCell(int row, int column) const;
    // The copy the write operation takes: the same definition and cells, its
    // total size the rows x the column widths, but never more than this buffer
    // holds, so nothing is read past it. The caller owns the copy.
    zemRWBuffer* MakeWriteCopy() const;

    void AddChangedRow(uint32_t row);
    const std::vector<uint32_t>& GetChangedRows() const { return m_changedRows; }
    bool IsRowChanged(uint32_t row) const;

    // Between the unit's big-endian order and the PC's; its own inverse.
    void SwapBytes();

private:
    // Sum of the sizes of the first column-count columns.
    uint64_t RowWidth() const;

    uint32_t m_totalSize;
    uint32_t m_rowSize;
    uint8_t m_kind;
    wxString m_name;
    uint16_t m_number;
    uint32_t m_columnCount;
    uint32_t m_rowCount;
    std::vector<zemRWBufferColumn> m_columns;
    std::vector<uint32_t> m_changedRows;
    uint8_t* m_data = nullptr;
};
