#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "setup/zemFieldBlock.h"
#include "setup/zemIdFields.h"

// One typed column of a read/write buffer.
struct zemBufferColumn
{
    wxString name;
    wxString units;
    uint32_t type = 5; // an id type code
    uint32_t size = 4; // bytes per row
};

// "RWBF": the definition of one read/write buffer of the unit, a table of a
// fixed number of rows of typed columns kept in RAM or on the SD card.
class zemBuffersBlock : public zemFieldBlock<zemBuffersBlock>
{
    friend struct zemSetupFieldAccess;

public:
    static constexpr uint32_t COLUMN_RECORD_SIZE = 168;
    static constexpr uint32_t TIME_COLUMN_TYPE = 10;

    explicit zemBuffersBlock(zemSetupData* owner);

    uint32_t GetType() const override;
    void SetDefaults() override;
    void DoReadFile(zemFileIn& file) override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    wxString GetName() override;

    wxString GetBufferName() const;
    // Only the first 40 UTF-16 units are kept.
    void SetBufferName(const wxString& name);
    uint16_t GetBufferNumber() const { return m_number; }
    void SetBufferNumber(uint16_t number) { m_number = number; }
    uint32_t GetRows() const { return m_rows; }
    void SetRows(uint32_t rows) { m_rows = rows; }
    // The count alone; the column list keeps its length.
    uint32_t GetColumns() const { return m_columns.count; }
    void SetColumns(uint32_t columns) { m_columns.count = columns; }
    uint16_t GetReadAccess() const { return m_readAccess; }
    void SetReadAccess(uint16_t level) { m_readAccess = level; }
    uint16_t GetWriteAccess() const { return m_writeAccess; }
    void SetWriteAccess(uint16_t level) { m_writeAccess = level; }
    bool IsRamBased() const { return m_ramBased == 1; }
    void SetRamBased(bool ram) { m_ramBased = ram ? 1 : 0; }
    bool IsAutoTimeIndexCols() const { return m_autoColumns == 1; }
    void SetAutoTimeIndexCols(bool automatic) { m_autoColumns = automatic ? 1 : 0; }

    // Outside the column list: empty texts and 0; setters change nothing.
    wxString GetColumnName(uint32_t i) const { return m_columns.At(i).name; }
    wxString GetColumnUnits(uint32_t i) const { return m_columns.At(i).units; }
    uint32_t GetColumnType(uint32_t i) const { return m_columns.At(i).type; }
    uint32_t GetColumnSize(uint32_t i) const { return m_columns.At(i).size; }
    void SetColumnName(uint32_t i, const wxString& name);
    void SetColumnUnits(uint32_t i, const wxString& units);
    void SetColumnType(uint32_t i, uint32_t type);
    void SetColumnSize(uint32_t i, uint32_t size);
    std::vector<zemBufferColumn> GetColumnList() const { return m_columns.list; }
    // Texts keep their first 40 UTF-16 units, as the unit stores them.
    void SetColumnList(const std::vector<zemBufferColumn>& columns);

    // rows x the sum of the counted columns' sizes; kept as the buffer size.
    uint32_t CalcBufferSize();
    uint32_t GetBufferSize() const { return m_bufferSize; }
    uint32_t GetMemorySize() const;

private:
    // The column count and the list the columns come from; the two may
    // differ, and a column the list does not hold is empty.
    struct Columns
    {
        uint32_t count;
        std::vector<zemBufferColumn> list;
        const zemBufferColumn& At(uint32_t i) const;
        zemBufferColumn* Find(uint32_t i) { return i < list.size() ? &list[i] : nullptr; }
    };
    // The image's column records, as many as the count: name and units in
    // 40-unit fields, type and size. The unit fills an automatic time
    // column itself. The columns are compared here.
    struct ColumnRecords : zemFieldKind<ColumnRecords, Columns>
    {
        bool ReadImage(zemDataBlock& image, Columns& v) const;
        void WriteImage(zemDataBlock& image, const Columns& v) const;
        bool Same(const Columns& a, const Columns& b) const;

        bool timeColumn;
    };
    // The count, then name, size and type of each column, on one line.
    struct ColumnLine : zemFieldKind<ColumnLine, Columns>
    {
        bool ReadFile(zemFileIn& file, Columns& v) const;
        void WriteValue(zemFileOut& file, const Columns& v) const;
        void StartFile(Columns& v) const { v.list.clear(); }
    };
    // The units of the columns the count names, last, without a line end.
    struct ColumnUnits : zemFieldKind<ColumnUnits, Columns>
    {
        bool ReadFile(zemFileIn& file, Columns& v) const;
        void WriteFile(const zemFieldLine& line, const Columns& v) const;
    };
    // A setting the file follows with a true, that older readers took as
    // the setting's presence.
    template <class Kind> struct Confirmed : Kind
    {
        void WriteFile(const zemFieldLine& line, const typename Kind::Value& v) const
        {
            line.file.WriteKey(line.key);
            Kind::WriteValue(line.file, v);
            line.file.WriteBool(true);
        }
    };
    struct Number : zemFieldNumber<uint16_t>
    {
        using Value = uint16_t;
    };
    struct Name : zemFieldIdUnits
    {
        using Value = zemIdUnits;
    };

    const char* GetClassName() const override { return "zemBuffersBlock"; }
    template <class Io, class B> static void Fields(Io& io, B& b)
    {
        io.U16(nullptr, b.m_number, zemField::IMAGE);
        io.Field(nullptr, b.m_name, zemFieldIdUnits(), zemField::IMAGE);
        io.U16(nullptr, b.m_ramBased, zemField::IMAGE);
        io.U16(nullptr, b.m_autoColumns, zemField::IMAGE);
        io.U32(nullptr, b.m_rows, zemField::IMAGE);
        io.U32(nullptr, b.m_columns.count, zemField::IMAGE);
        io.U16(nullptr, b.m_readAccess, zemField::IMAGE);
        io.U16(nullptr, b.m_writeAccess, zemField::IMAGE);
        io.Field(nullptr, b.m_columns, ColumnRecords{{}, b.m_autoColumns == 1}, zemField::IMAGE);

        const unsigned file = zemField::FILE | zemField::UNCOMPARED;
        io.Field("BUFFER_NUMBER", b.m_number, Confirmed<Number>(), file);
        io.Field("BUFFER_NAME", b.m_name, Confirmed<Name>(), file);
        // Older files give the sizes, which follow from the rest.
        bool older = false;
        io.Field("BUFFER_SIZE", older, zemFieldOlderKey(), file);
        io.Field("BUFFER_HEADER_SIZE", older, zemFieldOlderKey(), file);
        io.U16("READACCESS", b.m_readAccess, file);
        io.U16("WRITEACCESS", b.m_writeAccess, file);
        io.U32("BUFFER_ROWS", b.m_rows, file);
        io.Field("BUFFER_COLUMNS", b.m_columns, ColumnLine(), file);
        io.U16("RAM_BASED", b.m_ramBased, file);
        io.U16("AUTO_TIME_INDEX_COLS", b.m_autoColumns, file);
        io.Field("COLM_UNITS_STRINGS", b.m_columns, ColumnUnits(), file);
    }
    uint32_t RowSize() const;

    zemIdUnits m_name{};
    uint16_t m_number = 0;
    uint16_t m_ramBased = 0;
    uint16_t m_autoColumns = 0;
    uint32_t m_bufferSize = 0;
    uint32_t m_rows = 5;
    Columns m_columns;
    uint16_t m_readAccess = 100;
    uint16_t m_writeAccess = 0;
};
