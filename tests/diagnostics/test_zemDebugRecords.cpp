/*
 * Checks that the bytes of a unit's debug lists turn into the right table rows, and that script
 * debug text gets its line ends for the view. A simulated list is built from pools or threads,
 * padded to the full area, decoded into records and formatted as column strings, so one comparison
 * covers both decoding and formatting. A separate test goes around the formatting and counts
 * records only, using counts that claim more than the bytes hold.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/zemDebugRecords.h"
#include "zemSimDebugLists.h"

namespace
{
using zemSimDebugLists::Pool;
using zemSimDebugLists::Thread;

// The unit's 2048-byte area with the list at its start.
std::vector<uint8_t> Area(std::vector<uint8_t> list)
{
    // Zeros fill the space behind the list; a list longer than the area would be cut here without
    // notice.
    list.resize(kDebugListAreaSize, 0);
    return list;
}

std::vector<std::vector<wxString>> PoolRows(const std::vector<uint8_t>& area)
{
    std::vector<std::vector<wxString>> rows;
    for (const zemMemoryPoolRecord& r : zemDecodeMemoryPools(area.data(), area.size()))
        rows.push_back(zemMemoryPoolColumns(r));
    return rows;
}

std::vector<std::vector<wxString>> ThreadRows(const std::vector<uint8_t>& area)
{
    std::vector<std::vector<wxString>> rows;
    for (const zemThreadStackRecord& r : zemDecodeThreadStacks(area.data(), area.size()))
        rows.push_back(zemThreadStackColumns(r));
    return rows;
}
} // namespace

TEST(zemDebugRecords, MemoryPools_DecodeEveryFieldInColumnOrder)
{
    struct Case
    {
        const char* what;
        std::vector<Pool> pools;
        std::vector<std::vector<wxString>> rows;
    } cases[] = {
        {"none: an empty success", {}, {}},
        {"two pools, percentages without trailing zeros",
         {{"System", 65536, 40960, 24576, 12.5, 3}, {"Lua", 1000, 0, 1000, 100, 0}},
         {{"System", "65536", "24576", "40960", "12.5", "3"}, {"Lua", "1000", "1000", "0", "100", "0"}}},
        {"a total of 2^31 and more stays unsigned",
         {{"Big", 0x80000000u, 0xFFFFFFFFu, 7, 0.25, 0x80000001u}},
         {{"Big", "2147483648", "7", "4294967295", "0.25", "2147483649"}}},
        {"a name filling its 20 bytes is cut to 19",
         {{"ABCDEFGHIJKLMNOPQRST", 1, 2, 3, 4, 5}},
         {{"ABCDEFGHIJKLMNOPQRS", "1", "3", "2", "4", "5"}}},
        {"name bytes are ISO 8859-1",
         {{"\xE9t\xE9", 1, 1, 1, 1, 1}},
         {{wxString::FromUTF8("été"), "1", "1", "1", "1", "1"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rows, PoolRows(Area(zemSimDebugLists::Pools(c.pools)))) << c.what;
}

TEST(zemDebugRecords, ThreadStacks_DecodeEveryFieldInColumnOrder)
{
    const std::vector<uint8_t> area =
        Area(zemSimDebugLists::Threads({{"main", 8192, 2048, 25}, {"ABCDEFGHIJKLMNOPQRST", 0x80000000u, 1, 12.5}}));
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_EQ((std::vector<std::vector<wxString>>{{"main", "8192", "2048", "25"},
                                                  {"ABCDEFGHIJKLMNOPQRS", "2147483648", "1", "12.5"}}),
              ThreadRows(area));
    const zemThreadStackRecord first = zemDecodeThreadStacks(area.data(), area.size()).at(0);
    EXPECT_EQ(25.0, first.stackPercentage);
}

// The count is the unit's word: only whole records inside the area are read.
TEST(zemDebugRecords, Counts_NeverReadPastTheArea)
{
    std::vector<Pool> pools(46, Pool{"p", 1, 2, 3, 4, 5});
    std::vector<Thread> threads(56, Thread{"t", 1, 2, 3});
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes; // exactly what the decoder may read
        // Zero means that decoder is not checked for the case, unless both are zero: then both
        // must return nothing.
        size_t pools, threads;
    } cases[] = {
        {"a count of 1000 over a full area", Area(zemSimDebugLists::Pools(pools, 1000)), 46, 0},
        {"a count of 1000 over full thread area", Area(zemSimDebugLists::Threads(threads, 1000)), 0, 56},
        {"a count leaving half a record",
         [] {
             std::vector<uint8_t> v = zemSimDebugLists::Pools({{"a", 1, 1, 1, 1, 1}, {"b", 2, 2, 2, 2, 2}});
             // The count still says 2, but 70 bytes hold the count, one whole record and 22 bytes
             // of the next, so one row is expected.
             v.resize(4 + 44 + 22);
             return v;
         }(),
         1, 0},
        {"fewer than four bytes", {0, 0, 0}, 0, 0},
        {"all ones", std::vector<uint8_t>(kDebugListAreaSize, 0xFF), 46, 56},
    };
    for (Case& c : cases)
    {
        // An exact-size copy, so the sanitizer catches any read beyond it.
        std::vector<uint8_t> exact(c.bytes);
        exact.shrink_to_fit();
        if (c.pools)
        {
            EXPECT_EQ(c.pools, zemDecodeMemoryPools(exact.data(), exact.size()).size()) << c.what;
        }
        if (c.threads)
        {
            EXPECT_EQ(c.threads, zemDecodeThreadStacks(exact.data(), exact.size()).size()) << c.what;
        }
        if (!c.pools && !c.threads)
        {
            EXPECT_TRUE(zemDecodeMemoryPools(exact.data(), exact.size()).empty()) << c.what;
            EXPECT_TRUE(zemDecodeThreadStacks(exact.data(), exact.size()).empty()) << c.what;
        }
    }
    EXPECT_TRUE(zemDecodeMemoryPools(nullptr, 2048).empty());
}

// A line feed already present is kept, not merged: "\r\n" becomes "\r\n\n", since each carriage
// return is expanded without looking at what follows.
TEST(zemDebugRecords, ScriptDebugViewText_EveryCarriageReturnGetsALineFeed)
{
    const struct
    {
        wxString unit, view;
    } cases[] = {
        {"", ""},
        {"one\rtwo\r", "one\r\ntwo\r\n"},
        {"dos\r\nline", "dos\r\n\nline"},
        {"no end", "no end"},
        {"\r\r", "\r\n\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.view, zemScriptDebugViewText(c.unit)) << c.unit;
}
