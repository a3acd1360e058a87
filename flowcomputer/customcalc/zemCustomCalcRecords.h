#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

// The records a calculation sheet is made of. The sheet block stores them;
// the sheet editor, the test mode and the compile thread work on them.

// Cells are found under row * CELL_INDEX_ROW + column.
constexpr uint32_t CELL_INDEX_ROW = 1000;

struct zemCustomCalcCell
{
    enum Kind : uint32_t
    {
        TEXT = 0,
        NUMBER = 1,
        FORMULA = 2,
        FORMULA_3 = 3,
        FORMULA_4 = 4,
        LOG_DATA = 5,
        RW_BUFFER = 6,
    };
    uint32_t kind = TEXT;
    uint16_t column = 0;
    uint16_t row = 0;
    wxString text;
    uint8_t format = 0;
    uint8_t textColour[3] = {0, 0, 0};
    uint8_t cellColour[3] = {0, 0, 0};
    uint8_t borderWidth = 0;
    uint8_t borderFlags = 0;
    uint8_t borderColour[3] = {0, 0, 0};
    uint32_t blockIndex = 0;
    // Run time only, never stored.
    uint8_t state = 0;
    double value = 1e38;

    // Kinds whose text the reference scan reads.
    bool IsScanned() const { return kind == FORMULA || kind == FORMULA_3; }
    bool operator==(const zemCustomCalcCell& o) const;
    bool operator!=(const zemCustomCalcCell& o) const { return !(*this == o); }
};

struct zemCustomCalcLogBlock
{
    uint32_t runTimeWord = 0;
    uint32_t numRows = 0;
    uint32_t numColumns = 0;
    uint16_t anchorRow = 0;
    uint16_t anchorColumn = 0;
    wxString logSetupName;
    bool recordOrder = false;
    uint32_t retrievalOption = 0;
    uint16_t numRecords = 0;
    uint32_t retrievalPeriodKind = 0;
    uint8_t options[3] = {0, 0, 0};
    std::vector<uint16_t> loggedIds;
    uint16_t emuLogIndex = 0; // run time

    bool operator==(const zemCustomCalcLogBlock& o) const;
    bool operator!=(const zemCustomCalcLogBlock& o) const { return !(*this == o); }
    uint32_t GetClipboardSize() const;
};

struct zemCustomCalcRWBufBlock
{
    static constexpr uint8_t LAYOUT_HORIZONTAL = 16;
    static constexpr uint8_t LAYOUT_VERTICAL = 32;

    uint16_t runTimeWord = 0;
    uint16_t bufferNumber = 0;
    wxString bufferName;
    uint16_t anchorRow = 0;
    uint16_t anchorColumn = 0;
    uint32_t firstRow = 0;
    uint32_t numRows = 0;
    std::vector<uint16_t> columnIndexes;
    bool allRows = false;
    bool rowIndexColumn = false;
    bool columnIndexRow = false;
    uint8_t layout = LAYOUT_HORIZONTAL;
    uint32_t runTimeWord2 = 0;

    bool operator==(const zemCustomCalcRWBufBlock& o) const;
    bool operator!=(const zemCustomCalcRWBufBlock& o) const { return !(*this == o); }
    uint32_t GetClipboardSize() const;
};

using zemCustomCalcRWBufBlockList = std::vector<zemCustomCalcRWBufBlock>;

struct zemCustomCalcEmuValueSettings
{
    bool isStatic = true;
    double initialValue = 0.0;
    bool integerOnly = false;
    uint8_t stepMode = 0;  // 0 increment, 1 jump
    uint8_t limitMode = 0; // 0 clamp, 1 roll over
    uint32_t seed = 0;
    double maximum = 99999999.0;
    double minimum = -99999999.0;
    double randomMaximum = 1.0;
    double randomMinimum = -1.0;
    // The generator's state; starts at the seed, never stored or compared.
    uint32_t generatorState = 0;

    bool operator==(const zemCustomCalcEmuValueSettings& o) const;
    bool operator!=(const zemCustomCalcEmuValueSettings& o) const { return !(*this == o); }
};

struct zemCustomCalcEmuId
{
    uint16_t idNumber = 0;
    uint16_t element = 0;
    double currentValue = 0.0;
    uint32_t referenceCount = 0;
    zemCustomCalcEmuValueSettings settings;

    bool operator==(const zemCustomCalcEmuId& o) const;
    bool operator!=(const zemCustomCalcEmuId& o) const { return !(*this == o); }
};

struct zemCustomCalcEmuAlarm
{
    uint16_t idNumber = 0;
    uint16_t element = 0;
    uint32_t mask = 0; // 0 for the entry a SETALARM formula makes
    uint32_t statusWord = 0;
    uint8_t state = 0;
    uint32_t referenceCount = 0;

    bool operator==(const zemCustomCalcEmuAlarm& o) const;
    bool operator!=(const zemCustomCalcEmuAlarm& o) const { return !(*this == o); }
};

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
    uint32_t interval = 0;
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
