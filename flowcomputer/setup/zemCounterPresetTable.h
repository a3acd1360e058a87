#pragma once

#include <cstddef>

class zemIdType;

// What the write asks of the counter-preset table (an 'ADDD' block of type 1).
class zemCounterPresetTable
{
public:
    virtual ~zemCounterPresetTable() = default;
    // True for the table of type 1 (counter presets).
    virtual bool IsCounterPresetTable() const = 0;
    virtual size_t GetPresetCount() const = 0;
    virtual bool IsPresetPending(size_t index) const = 0;
    // The counter's id (element included); owned by the unit's dictionary.
    virtual zemIdType* GetPresetId(size_t index) const = 0;
    virtual double GetPresetValue(size_t index) const = 0;
    virtual void ClearPresetPending(size_t index) = 0;
};
