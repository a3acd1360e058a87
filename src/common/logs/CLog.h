#pragma once

#include <vector>

#include "common/logs/zemLog.h"

class CLog : public zemLog
{
public:
    // Null when memory is exhausted. Released through Release().
    static CLog* Create(int32_t kind);

    ~CLog() override;
    int32_t GetKind() const override { return m_kind; }
    void SetKind(int32_t kind) override { m_kind = kind; }
    void Release() override;
    void AddColumnName(const wxString& title) override;
    void AddRow(zemLogRow* row) override;
    unsigned GetColumnCount() const override;
    wxString GetColumnName(unsigned index) const override;
    unsigned GetRowCount() const override;
    zemLogRow* GetRow(unsigned index) const override;

protected:
    explicit CLog(int32_t kind) : m_kind(kind) {}

private:
    std::vector<zemLogRow*> m_rows;
    std::vector<wxString> m_columns;
    int32_t m_kind;
};

class CLogRow : public zemLogRow
{
public:
    // Null when memory is exhausted. Released through Release() or by its log.
    static CLogRow* Create(const wxDateTime& time, uint32_t number);

    ~CLogRow() override = default;
    void Release() override;
    uint32_t GetNumber() const override { return m_number; }
    wxDateTime GetTime() const override { return m_time; }
    wxString GetCellText(unsigned index) const override;
    int32_t GetCellState(unsigned index) const override;
    void AddEmpty(unsigned column, int32_t state) override;
    void AddInt8(unsigned column, int8_t value) override;
    void AddInt16(unsigned column, int16_t value) override;
    void AddInt32(unsigned column, int32_t value) override;
    void AddInt64(unsigned column, int64_t value) override;
    void AddUInt8(unsigned column, uint8_t value) override;
    void AddUInt16(unsigned column, uint16_t value) override;
    void AddUInt32(unsigned column, uint32_t value) override;
    void AddUInt64(unsigned column, uint64_t value) override;
    void AddFloat(unsigned column, float value) override;
    void AddDouble(unsigned column, double value) override;
    void AddText(unsigned column, const wxString& text) override;
    void AddHexInt8(unsigned column, int8_t value) override;
    void AddHexInt16(unsigned column, int16_t value) override;
    void AddHexInt32(unsigned column, int32_t value) override;
    void AddHexInt64(unsigned column, int64_t value) override;
    void AddHexUInt8(unsigned column, uint8_t value) override;
    void AddHexUInt16(unsigned column, uint16_t value) override;
    void AddHexUInt32(unsigned column, uint32_t value) override;
    void AddHexUInt64(unsigned column, uint64_t value) override;
    // For the reader that made the row with Create and fills a cell per
    // column: room for the cells at once, and a cell that takes its text
    // over (the text is left empty) instead of copying it.
    void ReserveCells(size_t count) { m_cells.reserve(count); }
    void TakeText(wxString& text);

protected:
    CLogRow(const wxDateTime& time, uint32_t number) : m_number(number), m_time(time) {}

private:
    struct Cell
    {
        wxString text;
        int32_t state;
    };

    uint32_t m_number;
    wxDateTime m_time;
    std::vector<Cell> m_cells;
};

// printf-style formatting in the C locale, whatever locale the program runs in.
wxString zemFormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
