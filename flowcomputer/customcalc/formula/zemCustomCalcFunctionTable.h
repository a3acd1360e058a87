#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

// Flag bits of a catalogue entry. The CCF_SIG bits describe the argument
// list; the others are properties of the call.
enum : uint32_t
{
    CCF_STATEMENT = 0x1,
    CCF_GROUP_EVENTS = 0x2,
    CCF_GROUP_IDS = 0x4,
    CCF_RETURNS_VALUE = 0x8,
    CCF_SIG_LIST = 0x10,
    CCF_SIG_VALUE = 0x20,
    CCF_SIG_ID = 0x40,
    CCF_SIG_ALARM = 0x80,
    CCF_SIG_AUDIT_TEXT = 0x100,
    CCF_SIG_LOG_SETUP = 0x200,
    CCF_SIG_COLOUR = 0x400,
    CCF_INPUT = 0x800,
    CCF_OUTPUT = 0x1000,
    CCF_SIG_TWO_VALUES = 0x2000,
    CCF_SIG_RANGE = 0x4000,
    CCF_SIG_RWBUF = 0x8000,
    CCF_SIG_CELL = 0x10000,
    CCF_SIG_COLUMN = 0x20000,
    CCF_SIG_CHK = 0x40000,
    CCF_SIG_CHKADV = 0x80000,
    CCF_SIG_BWCHK = 0x100000,
    CCF_SIG_BWCHKADV = 0x200000,
    CCF_SIG_LOGICCHK = 0x400000,
    CCF_SIG_NONE = 0x800000,
    CCF_SIG_CALC_NAME = 0x1000000,
    CCF_SIG_LOGICCHKADV = 0x2000000,
};

// One keyword or function a sheet formula may use.
struct zemCustomCalcFunctionDef
{
    static constexpr int32_t KIND_TERMINATOR = 4;

    int32_t kind = 0;
    int32_t category = 0; // group, 0 "Logical" .. 9 "Debug"
    wxString name;        // as typed, never translated
    wxString syntax;
    wxString example;
    wxString help;
    uint32_t flags = 0;
};

// The fixed catalogue: 56 entries and the terminator record. Built once (at
// plug-in load or first use) with its texts translated; never changed after.
class zemCustomCalcFunctionTable
{
public:
    static constexpr int ENTRY_COUNT = 56;
    static constexpr int GROUP_COUNT = 10;

    static const zemCustomCalcFunctionTable& Get();
    // Builds the table again from the current translation catalogue: for
    // the plug-in's load and for tests that load a catalogue first.
    static void Build();

    // Index 0 .. 56; the record at 56 is the terminator.
    const zemCustomCalcFunctionDef& operator[](int index) const { return m_entries[size_t(index)]; }
    int GetCount() const { return int(m_entries.size()); }
    // The untranslated group name of a category ("Logical" ...), empty outside 0 .. 9.
    static wxString GetGroupName(int category);
    // Entry indexes of one group, in table order.
    std::vector<int> GetGroupEntries(int category) const;

private:
    std::vector<zemCustomCalcFunctionDef> m_entries;
};

// One period for stepping the emulated clock or generating log data.
struct zemCustomCalcLogPeriod
{
    static constexpr int32_t UNIT_SECONDS = 0;
    static constexpr int32_t UNIT_MONTHS = 1;

    wxString name; // translated
    int32_t amount = 0;
    int32_t unit = UNIT_SECONDS;
};

// The 17 log periods and a terminator row of amount 0.
class zemCustomCalcLogPeriodTable
{
public:
    static constexpr int ROW_COUNT = 17;

    static const zemCustomCalcLogPeriodTable& Get();
    static void Build();

    const zemCustomCalcLogPeriod& operator[](int index) const { return m_rows[size_t(index)]; }
    int GetCount() const { return int(m_rows.size()); }

private:
    std::vector<zemCustomCalcLogPeriod> m_rows;
};
