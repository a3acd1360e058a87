#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "setup/zemSetupBlock.h"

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
class zemBuffersBlock : public zemSetupBlock
{
public:
    static constexpr uint32_t COLUMN_RECORD_SIZE = 168;
    static constexpr uint32_t TIME_COLUMN_TYPE = 10;

    explicit zemBuffersBlock(zemSetupData* owner);

    uint32_t GetType() const override;
    uint32_t DoGetSize() override;
    void DoRead() override;
    void DoWrite() override;
    void SetDefaults() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    bool IsEqual(zemSetupBlock* other) override;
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
    uint32_t GetColumns() const { return m_columns; }
    void SetColumns(uint32_t columns) { m_columns = columns; }
    uint16_t GetReadAccess() const { return m_readAccess; }
    void SetReadAccess(uint16_t level) { m_readAccess = level; }
    uint16_t GetWriteAccess() const { return m_writeAccess; }
    void SetWriteAccess(uint16_t level) { m_writeAccess = level; }
    bool IsRamBased() const { return m_ramBased == 1; }
    void SetRamBased(bool ram) { m_ramBased = ram ? 1 : 0; }
    bool IsAutoTimeIndexCols() const { return m_autoColumns == 1; }
    void SetAutoTimeIndexCols(bool automatic) { m_autoColumns = automatic ? 1 : 0; }

    // Outside the column list: empty texts and 0; setters change nothing.
    wxString GetColumnName(uint32_t i) const;
    wxString GetColumnUnits(uint32_t i) const;
    uint32_t GetColumnType(uint32_t i) const;
    uint32_t GetColumnSize(uint32_t i) const;
    void SetColumnName(uint32_t i, const wxString& name);
    void SetColumnUnits(uint32_t i, const wxString& units);
    void SetColumnType(uint32_t i, uint32_t type);
    void SetColumnSize(uint32_t i, uint32_t size);
    std::vector<zemBufferColumn> GetColumnList() const { return m_columnList; }
    // Texts keep their first 40 UTF-16 units, as the unit stores them.
    void SetColumnList(const std::vector<zemBufferColumn>& columns);

    // rows x the sum of the counted columns' sizes; kept as the buffer size.
    uint32_t CalcBufferSize();
    uint32_t GetBufferSize() const { return m_bufferSize; }
    uint32_t GetMemorySize() const;

private:
    uint32_t RowSize() const;

    std::array<char16_t, ID_STRING_UNITS> m_name{};
    uint16_t m_number = 0;
    uint16_t m_ramBased = 0;
    uint16_t m_autoColumns = 0;
    uint32_t m_bufferSize = 0;
    uint32_t m_rows = 5;
    uint32_t m_columns = 5;
    uint16_t m_readAccess = 100;
    uint16_t m_writeAccess = 0;
    std::vector<zemBufferColumn> m_columnList;
};
