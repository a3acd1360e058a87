#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "customcalc/testmode/zemCustomCalcEmulation.h"
#include "customcalc/zemCustomCalcCell.h"

// The records of a calculation sheet that only the stored block holds; the
// cells, blocks, emulated ids and alarms are the sheet model's own types.

// Cells are found under row * CELL_INDEX_ROW + column.
constexpr uint32_t CELL_INDEX_ROW = 1000;

struct zemCustomCalcEmuLogRecord
{
    uint32_t time = 0;
    uint32_t date = 0;
    uint32_t recordNumber = 0;
    std::vector<double> values;
};

struct zemCustomCalcEmuLog
{
    wxString logSetupName;
    std::vector<zemCustomCalcEmuValueSettings> columnSettings; // stored
    // Run time, filled from the setup's logs by the sheet editor.
    std::vector<zemCustomCalcEmuLogRecord> records;
    std::vector<uint16_t> columnIds;
    std::vector<wxString> columnNames;
    std::vector<double> columnValues;
    uint32_t interval = 0; // log period type (1 .. 19), 0 none
    uint8_t intervalOption = 0;
    uint32_t counter = 0;
    uint32_t maxRecords = 0;
    uint8_t lastRecordTime[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    uint32_t referenceCount = 0;

    bool operator==(const zemCustomCalcEmuLog& o) const;
    bool operator!=(const zemCustomCalcEmuLog& o) const { return !(*this == o); }
};

struct zemCustomCalcEmuRWBuffer
{
    struct Column
    {
        wxString name;
        uint32_t kind = 0;
    };
    wxString bufferName; // not stored
    uint16_t bufferNumber = 0;
    std::vector<Column> columns;                 // run time
    std::vector<std::vector<double>> usedValues; // run time, changed by test runs
    std::vector<std::vector<double>> initialValues;
    uint32_t referenceCount = 0;

    // Values in the first row; every stored row holds that many.
    uint32_t GetRowWidth() const { return initialValues.empty() ? 0 : uint32_t(initialValues[0].size()); }
    bool operator==(const zemCustomCalcEmuRWBuffer& o) const;
    bool operator!=(const zemCustomCalcEmuRWBuffer& o) const { return !(*this == o); }
};

// The packed device date/time of the emulated unit.
struct zemCustomCalcTimeDate
{
    uint8_t seconds = 0;
    uint8_t minutes = 0;
    uint8_t hours = 0;
    uint8_t fourth = 0;
    uint8_t day = 1;
    uint8_t month = 1;
    uint8_t year = 0; // two digits, 00 = 2000
    uint8_t hundredths = 0;
};

// Minutes since 00:00 on 1 January of year 00 (leap years: year % 4 == 0,
// which holds for the two-digit years 00 to 99). Day and month outside the
// calendar are clamped, so a stored value never indexes past the month table.
uint32_t zemCustomCalcMinutesOf(const zemCustomCalcTimeDate& td);
zemCustomCalcTimeDate zemCustomCalcTimeDateOf(uint32_t minutes);
