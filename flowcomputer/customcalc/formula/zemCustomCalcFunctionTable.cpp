/*
 * Turns the compiled-in function catalogue and the list of log periods into translated tables that
 * the rest of the program reads through Get. Build fills a fresh table completely, closes it with
 * a terminator record and then makes it current under g_tableLock. The function table is also
 * published through an atomic pointer, so its readers take no lock once a table exists, while
 * readers of the periods take the lock on each call. A rebuild moves the former table to a kept
 * list, because callers may still hold references into it.
 */
#include "customcalc/formula/zemCustomCalcFunctionTable.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "common/zemCommon.h"

namespace
{
struct CatalogueRow
{
    int32_t category;
    const char* name;
    const char* syntax;
    const char* example;
    // Help texts are translated piece by piece, so a catalogue carries each
    // piece as its own message.
    const char* help[16];
    uint32_t flags;
};

const CatalogueRow kCatalogue[] = {
#include "customcalc/formula/zemCustomCalcCatalogue.inc"
};
static_assert(sizeof kCatalogue / sizeof kCatalogue[0] == zemCustomCalcFunctionTable::ENTRY_COUNT,
              "the catalogue holds 56 entries");

struct PeriodRow
{
    const char* name;
    // Counted in seconds when unit is 0 and in months when it is 1, so "1 Year" is 12 of unit 1.
    int32_t amount;
    int32_t unit;
};

const PeriodRow kPeriods[] = {
    {"1 Minute", 60, 0},    {"2 Minutes", 120, 0},   {"5 Minutes", 300, 0},   {"10 Minutes", 600, 0},
    {"15 Minutes", 900, 0}, {"20 Minutes", 1200, 0}, {"30 Minutes", 1800, 0}, {"1 Hour", 3600, 0},
    {"2 Hours", 7200, 0},   {"4 Hours", 14400, 0},   {"8 Hours", 28800, 0},   {"12 Hours", 43200, 0},
    {"1 Day", 86400, 0},    {"1 Week", 604800, 0},   {"1 Month", 1, 1},       {"6 Months", 6, 1},
    {"1 Year", 12, 1},
};
static_assert(sizeof kPeriods / sizeof kPeriods[0] == zemCustomCalcLogPeriodTable::ROW_COUNT,
              "the log-period table holds 17 rows");

const char* const kGroups[zemCustomCalcFunctionTable::GROUP_COUNT] = {
    "Logical", "Math", "Time", "IDs", "RW Buffer", "Alarms", "Events", "SpreadSheet", "Diagnostics", "Debug"};

std::mutex g_tableLock;
std::shared_ptr<const zemCustomCalcFunctionTable> g_functions;
std::shared_ptr<const zemCustomCalcLogPeriodTable> g_periods;
// The current table for readers: every check of every token asks for it,
// and a lock per question cost more than the question.
std::atomic<const zemCustomCalcFunctionTable*> g_currentFunctions{nullptr};
} // namespace

// The built tables are never freed while the process runs: readers keep
// plain references to them, also across a rebuild in tests.
const zemCustomCalcFunctionTable& zemCustomCalcFunctionTable::Get()
{
    if (const zemCustomCalcFunctionTable* table = g_currentFunctions.load(std::memory_order_acquire))
        return *table;
    // Two threads may both arrive here on first use and both build. The later one retires the
    // earlier table to the kept list, so a reference already returned stays valid.
    Build();
    return *g_currentFunctions.load(std::memory_order_acquire);
}

void zemCustomCalcFunctionTable::Build()
{
    auto table = std::make_shared<zemCustomCalcFunctionTable>();
    table->m_entries.reserve(ENTRY_COUNT + 1);
    for (const CatalogueRow& row : kCatalogue)
    {
        zemCustomCalcFunctionDef def;
        def.category = row.category;
        def.name = row.name;
        def.syntax = zemTranslate(row.syntax);
        def.example = zemTranslate(row.example);
        // The pieces end at the first null pointer. A row may therefore fill at most 15 of its 16
        // slots, the unfilled ones being null by initialisation.
        for (const char* const* piece = row.help; *piece; ++piece)
            def.help += zemTranslate(*piece);
        def.flags = row.flags;
        table->m_entries.push_back(def);
    }
    zemCustomCalcFunctionDef terminator;
    terminator.kind = zemCustomCalcFunctionDef::KIND_TERMINATOR;
    table->m_entries.push_back(terminator);

    static std::vector<std::shared_ptr<const zemCustomCalcFunctionTable>> kept;
    std::lock_guard<std::mutex> lock(g_tableLock);
    if (g_functions)
        kept.push_back(g_functions);
    g_functions = table;
    // Stored last and with release order: a reader that sees the pointer through its acquire load
    // also sees the filled entries.
    g_currentFunctions.store(table.get(), std::memory_order_release);
}

wxString zemCustomCalcFunctionTable::GetGroupName(int category)
{
    if (category < 0 || category >= GROUP_COUNT)
        return wxString();
    return kGroups[category];
}

std::vector<int> zemCustomCalcFunctionTable::GetGroupEntries(int category) const
{
    std::vector<int> entries;
    // The terminator keeps the default category 0, so without the test on its kind group 0 would
    // also list index 56.
    for (size_t i = 0; i < m_entries.size() && m_entries[i].kind != zemCustomCalcFunctionDef::KIND_TERMINATOR; ++i)
        if (m_entries[i].category == category)
            entries.push_back(int(i));
    return entries;
}

const zemCustomCalcLogPeriodTable& zemCustomCalcLogPeriodTable::Get()
{
    {
        std::lock_guard<std::mutex> lock(g_tableLock);
        if (g_periods)
            return *g_periods;
    }
    // The lock has to be released by now, since Build takes the same non-recursive mutex and would
    // deadlock.
    Build();
    std::lock_guard<std::mutex> lock(g_tableLock);
    return *g_periods;
}

void zemCustomCalcLogPeriodTable::Build()
{
    auto table = std::make_shared<zemCustomCalcLogPeriodTable>();
    for (const PeriodRow& row : kPeriods)
        table->m_rows.push_back({zemTranslate(row.name), row.amount, row.unit});
    table->m_rows.push_back({wxString(), 0, 0});

    static std::vector<std::shared_ptr<const zemCustomCalcLogPeriodTable>> kept;
    std::lock_guard<std::mutex> lock(g_tableLock);
    if (g_periods)
        kept.push_back(g_periods);
    g_periods = table;
}
