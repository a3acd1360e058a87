#pragma once

#include <cstdint>

#include <wx/datetime.h>
#include <wx/string.h>

#include "common/plugin/zemExport.h"

class zemLogRow;

// A log read from a unit: column titles plus rows of text cells.
// Slot order is part of the plug-in ABI; append only.
// Released through Release(), whose code belongs to the creating deliverable.
class ZEM_INTERFACE zemLog
{
public:
    virtual ~zemLog() = default;
    virtual int32_t GetKind() const = 0;
    virtual void SetKind(int32_t kind) = 0;
    virtual void Release() = 0;
    virtual void AddColumnName(const wxString& title) = 0;
    // The log takes ownership of the row.
    virtual void AddRow(zemLogRow* row) = 0;
    virtual unsigned GetColumnCount() const = 0;
    // Empty for an index at or beyond the column count.
    virtual wxString GetColumnName(unsigned index) const = 0;
    virtual unsigned GetRowCount() const = 0;
    // Still owned by the log; null for an index at or beyond the row count.
    virtual zemLogRow* GetRow(unsigned index) const = 0;
};

// Cell states.
enum zemLogCellState : int32_t
{
    ZEM_CELL_VALUE = 0,
    ZEM_CELL_INVALID = 1,
    ZEM_CELL_NOTHING = 2
};

// One record of a log. The column argument of the adding operations names
// the column being filled; cells are appended in call order. Every typed
// adding operation formats its value and appends it through AddText.
// Slot order is part of the plug-in ABI; append only.
class ZEM_INTERFACE zemLogRow
{
public:
    virtual ~zemLogRow() = default;
    virtual void Release() = 0;
    virtual uint32_t GetNumber() const = 0;
    virtual wxDateTime GetTime() const = 0;
    virtual wxString GetCellText(unsigned index) const = 0;
    virtual int32_t GetCellState(unsigned index) const = 0;
    virtual void AddEmpty(unsigned column, int32_t state) = 0;
    virtual void AddInt8(unsigned column, int8_t value) = 0;
    virtual void AddInt16(unsigned column, int16_t value) = 0;
    virtual void AddInt32(unsigned column, int32_t value) = 0;
    virtual void AddInt64(unsigned column, int64_t value) = 0;
    virtual void AddUInt8(unsigned column, uint8_t value) = 0;
    virtual void AddUInt16(unsigned column, uint16_t value) = 0;
    virtual void AddUInt32(unsigned column, uint32_t value) = 0;
    virtual void AddUInt64(unsigned column, uint64_t value) = 0;
    virtual void AddFloat(unsigned column, float value) = 0;
    virtual void AddDouble(unsigned column, double value) = 0;
    virtual void AddText(unsigned column, const wxString& text) = 0;
    virtual void AddHexInt8(unsigned column, int8_t value) = 0;
    virtual void AddHexInt16(unsigned column, int16_t value) = 0;
    virtual void AddHexInt32(unsigned column, int32_t value) = 0;
    virtual void AddHexInt64(unsigned column, int64_t value) = 0;
    virtual void AddHexUInt8(unsigned column, uint8_t value) = 0;
    virtual void AddHexUInt16(unsigned column, uint16_t value) = 0;
    virtual void AddHexUInt32(unsigned column, uint32_t value) = 0;
    virtual void AddHexUInt64(unsigned column, uint64_t value) = 0;
};
