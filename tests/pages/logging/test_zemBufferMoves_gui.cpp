/*
 * Drives the R/W Buffers page through edits on buffer B1 and checks that the sheets' column
 * positions and emulated values still refer to the same columns afterwards. The fixture builds two
 * buffers, a sheet whose blocks refer to them in different ways, and a kept sheet; Lists and
 * Emulated turn the sheet's state into plain vectors for comparison. One test runs fixed edits
 * against exact expected numbers, the other runs seeded random edits and judges the result by
 * column name. Edits change the page first, so the sheets are compared only after the page has
 * stored.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>

#include "zemBuffersPageFixture.h"
#include "zemListHolders.h"
#include "zemTestSupport.h"

// What the sheets hold of an R/W buffer's columns (a block's column list, an
// emulated buffer's values by column) after the R/W Buffers page stores.

namespace zemBufferMovesTest
{
// Positions and emulated values both start equal to the column index, so a changed number shows
// directly where a column went.
class zemBufferMoves : public zemBuffersPageFixture
{
protected:
    void SetUp() override
    {
        zemBuffersPageFixture::SetUp();
        std::vector<zemBufferColumn> columns(5);
        for (size_t c = 0; c < columns.size(); ++c)
            columns[c].name = wxString::Format("c%zu", c);
        zemBuffersBlock* b1 = AddBuffer(0, "B1");
        b1->SetColumnList(columns);
        b1->SetColumns(5);
        AddBuffer(1, "B2");
        sheet = zemAddSheet(Current(), "S1");
        // B2's block holds position 0, just as B1's first block does, so a move applied to the
        // wrong buffer would show in its list. The expected tables rely on this order, which
        // Lists() keeps.
        for (auto [number, name, list, deleted] :
             {std::make_tuple(0, "B1", std::vector<uint16_t>{0, 1, 2, 3, 4}, false),
              std::make_tuple(7, "B1", std::vector<uint16_t>{4}, false), // found by its name alone
              std::make_tuple(1, "B2", std::vector<uint16_t>{0}, false),
              std::make_tuple(0, "B1", std::vector<uint16_t>{3}, true)})
        {
            zemCustomCalcRWBufBlock block;
            block.bufferNumber = uint16_t(number);
            block.name = name;
            block.columnList = list;
            block.deleted = deleted ? 1 : 0;
            sheet->rwBufBlocks.push_back(block);
        }
        zemCustomCalcEmuRWBuffer emulated;
        emulated.bufferNumber = 0;
        // The counter is a double because {c} builds a one-element vector<double>, and a
        // non-constant integer inside those braces would be a narrowing conversion that does not
        // compile.
        for (double c = 0; c < 5; ++c)
            emulated.initialValues.push_back({c});
        emulated.usedValues = emulated.initialValues;
        sheet->emuRWBuffers = {emulated};
        zemAddKeptSheet(Current());
    }

    std::vector<std::vector<uint16_t>> Lists() const
    {
        std::vector<std::vector<uint16_t>> lists;
        for (const zemCustomCalcRWBufBlock& block : sheet->rwBufBlocks)
            lists.push_back(block.columnList);
        return lists;
    }
    // An empty column gives -1, which tells it apart from the 0 a newly inserted column is
    // expected to hold. The sheet must have at least one emulated buffer, as the first is read
    // without a check.
    std::vector<double> Emulated() const
    {
        std::vector<double> values;
        for (const std::vector<double>& column : sheet->emuRWBuffers[0].initialValues)
            values.push_back(column.empty() ? -1 : column[0]);
        return values;
    }
    static void Select(zemBuffersPage* page, int row) { Click(page, row, zemBuffersPage::COL_NAME); }
    zemBuffersBlock* FindBlock(int number)
    {
        for (zemBuffersBlock* block : Buffers())
            if (block->GetBufferNumber() == number)
                return block;
        return nullptr;
    }
    // A failed ASSERT returns from this helper only and skips Store; the caller carries on, so a
    // test that has to stop must ask HasFatalFailure itself.
    static void Leave(zemBuffersPage* page)
    {
        ASSERT_TRUE(page->Validate());
        page->Store();
    }

    // Assigned anew by every SetUp, so Lists and Emulated read the sheet of the current table case
    // and not that of the one before.
    zemCustomCalcBlock* sheet = nullptr;
};

TEST_F(zemBufferMoves, Table_WhereEveryHolderPointsAfterEachStore)
{
    struct Case
    {
        const char* road;
        std::function<void(zemBuffersPage*)> act;
        // B1 on its number, B1 by name, B2, B1 deleted
        std::vector<std::vector<uint16_t>> lists;
        // An inserted column brings the value 0: adding below row 1 turns 0, 1, 2, 3, 4 into 0, 1,
        // 0, 2, 3, 4. Columns gained at the end through the count get no entry here.
        std::vector<double> emulated; // the first value of each emulated column
        // Compared with the number of all recorded boxes whatever their text, so an unexpected
        // message of another kind fails the case too.
        size_t told;                  // boxes about the kept sheet
    };
    // Also the result of raising the count: entry 6 of the columns list means seven columns, and
    // growth at the end shifts no position, so nobody needs telling.
    const std::vector<std::vector<uint16_t>> unchanged{{0, 1, 2, 3, 4}, {4}, {0}, {3}};
    const std::vector<std::vector<uint16_t>> swapped{{0, 2, 1, 3, 4}, {4}, {0}, {3}};
    const std::vector<double> values{0, 1, 2, 3, 4};
    // Largest value of a uint16_t, expected exactly for a column that went. The sweep below asks
    // only for a position at or past the column count.
    const uint16_t X = 0xFFFF;
    // A block's positions follow their columns, whether it names the buffer
    // by number or by name alone, deleted ones too (undo brings them back); a
    // column that went points past the buffer's columns. The emulated values
    // follow by column. The sheet kept as the unit sent it cannot: the user is told.
    const Case cases[] = {
        {"Add below a selected column",
         [](zemBuffersPage* p) { Select(p, 1), Press(p, zemBuffersPage::ID_ADD), Leave(p); },
         {{0, 1, 3, 4, 5}, {5}, {0}, {4}},
         {0, 1, 0, 2, 3, 4},
         1},
        {"Delete a selected column",
         [](zemBuffersPage* p) { Select(p, 1), Press(p, zemBuffersPage::ID_DELETE), Leave(p); },
         {{0, X, 1, 2, 3}, {3}, {0}, {2}},
         {0, 2, 3, 4},
         1},
        {"a column moved up",
         [](zemBuffersPage* p) { Select(p, 2), Press(p, zemBuffersPage::ID_UP), Leave(p); },
         swapped,
         {0, 2, 1, 3, 4},
         1},
        {"a column moved down",
         [](zemBuffersPage* p) { Select(p, 0), Press(p, zemBuffersPage::ID_DOWN), Leave(p); },
         {{1, 0, 2, 3, 4}, {4}, {0}, {3}},
         {1, 0, 2, 3, 4},
         1},
        {"fewer columns counted",
         [](zemBuffersPage* p) { Choose(p->GetColumnsList(), 2), Leave(p); },
         {{0, 1, 2, X, X}, {X}, {0}, {X}},
         {0, 1, 2},
         1},
        {"more columns counted", [](zemBuffersPage* p) { Choose(p->GetColumnsList(), 6), Leave(p); }, unchanged, values,
         0},
        {"Time/Date & Index on",
         [](zemBuffersPage* p) { Check(p->GetTimeIndexBox(), true), Leave(p); },
         {{2, 3, 4, 5, 6}, {6}, {0}, {5}},
         {0, 0, 0, 1, 2, 3, 4},
         1},
        {"several at once",
         [](zemBuffersPage* p) {
             // Deleting c0 leaves c1, c2, c3, c4; moving row 3 up gives c1, c2, c4, c3 with c4
             // still selected at row 2, so the new column lands at row 3. The final order c1, c2,
             // c4, new, c3 puts c3 at position 4 and c4 at 2.
             Select(p, 0), Press(p, zemBuffersPage::ID_DELETE), Select(p, 3), Press(p, zemBuffersPage::ID_UP);
             Press(p, zemBuffersPage::ID_ADD), Leave(p);
         },
         {{X, 0, 1, 4, 2}, {2}, {0}, {4}},
         {1, 2, 4, 0, 3},
         1},
        {"stored twice",
         [](zemBuffersPage* p) { Select(p, 2), Press(p, zemBuffersPage::ID_UP), Leave(p), Leave(p); },
         swapped,
         {0, 2, 1, 3, 4},
         1},
        {"switched off and on again",
         [](zemBuffersPage* p) {
             // There is no Leave in this case: switching the box must itself carry the swap to the
             // sheets, and switching it back must not apply the swap again.
             Select(p, 2), Press(p, zemBuffersPage::ID_UP), Check(p->GetEnableBox(), false);
             Check(p->GetEnableBox(), true);
         },
         swapped,
         {0, 2, 1, 3, 4},
         1},
        {"another number chosen",
         [](zemBuffersPage* p) {
             // Here too no Leave follows, so choosing the other number has to store the swap made
             // on B1.
             Select(p, 2), Press(p, zemBuffersPage::ID_UP);
             Choose(p->GetNumberList(), 1);
         },
         swapped,
         {0, 2, 1, 3, 4},
         1},
    };
    for (const Case& c : cases)
    {
        // The framework has already run SetUp once, so each case tears that state down before
        // building its own; the framework's final TearDown then matches the last SetUp.
        TearDown();
        SetUp();
        zemMessageRecorder boxes;
        zemBuffersPage* page = Page();
        c.act(page);
        EXPECT_EQ(c.lists, Lists()) << c.road;
        EXPECT_EQ(c.emulated, Emulated()) << c.road;
        EXPECT_EQ(c.told, boxes.Boxes().size()) << c.road;
    }
}

// The columns of buffer "B1" by name, and a tag per name for the emulated values.
std::vector<wxString> ColumnNames(const zemBuffersBlock* block)
{
    std::vector<wxString> names;
    // Testing block in the loop condition makes a null block give an empty list.
    for (uint32_t c = 0; block && c < block->GetColumns(); ++c)
        names.push_back(block->GetColumnName(c));
    return names;
}
double Tag(const wxString& name)
{
    // The + 1 keeps every tag at 1 or more, so no tag can be mistaken for the 0.0 expected of a
    // new column.
    return double(std::hash<std::wstring>()(name.ToStdWstring()) % 100000 + 1);
}

// Every holder every sheet has, after every store of a long seeded run of
// the page's edits on "B1": a block's position reads the column it read
// (past the columns once it went), whatever names the buffer by; an emulated
// buffer keeps each column's values with it; the user hears once of a store
// that moved columns a kept sheet may read; a store without an edit moves
// nothing.
TEST_F(zemBufferMoves, Sweep_EveryHolderReadsTheColumnItRead)
{
    zemMessageRecorder boxes;
    zemBuffersPage* page = Page();
    // The fixed seed makes a failing round repeatable with the same standard library; the
    // distribution's mapping may differ between libraries.
    std::mt19937 random(20240612);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    int named = 0;
    // The counter never repeats and the "n" prefix differs from the fixture's "c" names, so a name
    // identifies one column for the whole run.
    auto nameNew = [&](int row) {
        page->GetGrid()->SetCellValue(row, zemBuffersPage::COL_NAME, wxString::Format("n%d", named++));
        // SetCellValue sends no change event, so the one a user's typing would cause is sent by
        // hand for the page to take the name over.
        wxGridEvent changed(page->GetGrid()->GetId(), wxEVT_GRID_CELL_CHANGED, page->GetGrid(), row,
                            zemBuffersPage::COL_NAME);
        page->GetGrid()->GetEventHandler()->ProcessEvent(changed);
    };
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE(round);
        // The names before and after are read from buffer 0, so the page must be back on it at the
        // start of each round.
        ASSERT_EQ(0, page->GetCurrentNumber());
        const std::vector<wxString> before = ColumnNames(FindBlock(0));
        // Each sheet reads every column and one past them; the emulated values are tagged by name.
        for (zemCustomCalcBlock* holder : zemSheets(Current()))
        {
            if (holder->IsKeptImage())
                continue;
            zemCustomCalcRWBufBlock block;
            block.name = "B1";
            // Number 9 is not B1's, so about half of these blocks can be matched by name only.
            block.bufferNumber = uint16_t(pick(2) ? 0 : 9);
            // With five columns the list is 0, 1, 2, 3, 4, 8; the last entry lies past the columns
            // and is expected to stay 8.
            for (size_t c = 0; c <= before.size(); ++c)
                block.columnList.push_back(uint16_t(c == before.size() ? c + 3 : c));
            // Blocks pile up over the rounds, so positions already moved or lost by earlier stores
            // are checked again, while the emulated buffer is replaced each round.
            holder->rwBufBlocks.push_back(block);
            zemCustomCalcEmuRWBuffer emulated;
            for (const wxString& name : before)
                emulated.initialValues.push_back({Tag(name)});
            emulated.usedValues = emulated.initialValues;
            holder->emuRWBuffers = {emulated};
        }
        std::vector<std::vector<uint16_t>> lists;
        for (zemCustomCalcBlock* holder : zemSheets(Current()))
            for (const zemCustomCalcRWBufBlock& block : holder->rwBufBlocks)
                lists.push_back(block.columnList);

        // Counts only the boxes about sheets that could not follow, since the random edits may
        // bring up other messages.
        auto told = [&] {
            const auto all = boxes.Boxes();
            return size_t(std::count_if(all.begin(), all.end(), [](const zemMessageRecorder::Box& box) {
                return box.message.Contains("could not follow");
            }));
        };
        const size_t boxesBefore = told();
        wxString done;
        // pick(4) gives 0 to 3, which makes one to four edits before the store.
        for (int edit = pick(4); edit >= 0; --edit)
        {
            const int rows = page->GetGrid()->GetNumberRows();
            const int kind = pick(8);
            switch (kind)
            {
            case 0:
                Select(page, pick(rows)), Press(page, zemBuffersPage::ID_ADD);
                // A new column starts without a name, and two unnamed ones would fail the
                // uniqueness check after the store.
                if (page->GetGrid()->GetGridCursorRow() >= 0)
                    nameNew(page->GetGrid()->GetGridCursorRow());
                break;
            case 1:
                Select(page, pick(rows)), Press(page, zemBuffersPage::ID_DELETE);
                break;
            case 2:
                Select(page, pick(rows)), Press(page, zemBuffersPage::ID_UP);
                break;
            case 3:
                Select(page, pick(rows)), Press(page, zemBuffersPage::ID_DOWN);
                break;
            case 4:
                // Entry n stands for n + 1 columns, so with five rows this chooses entry 4 or 3,
                // keeping the count or dropping one. The max keeps the entry valid when one row is
                // left.
                Choose(page->GetColumnsList(), std::max(0, rows - 1 - pick(2)));
                break;
            case 5:
                // Once a round: switched off and on, the two are new columns.
                if (!done.Contains("5/"))
                    Check(page->GetTimeIndexBox(), !page->GetTimeIndexBox()->GetValue());
                break;
            case 6:
                Check(page->GetEnableBox(), false), Check(page->GetEnableBox(), true);
                break;
            default:
                Choose(page->GetNumberList(), 1), Choose(page->GetNumberList(), 0);
                break;
            }
            // Each edit adds its kind, a slash, the row count and a space. Kinds are one digit, so
            // searching for "5/" finds only an earlier time and index edit, and the number of
            // spaces equals the number of edits.
            done += wxString::Format("%d/%d ", kind, rows);
        }
        Leave(page);
        SCOPED_TRACE(done);
        const std::vector<wxString> after = ColumnNames(FindBlock(0));
        ASSERT_EQ(std::set<wxString>(after.begin(), after.end()).size(), after.size()) << "names tell columns apart";

        // Columns only added at the end move no place.
        const bool moved = after.size() < before.size() || !std::equal(before.begin(), before.end(), after.begin());
        // Runs through the snapshot in the same sheet and block order that filled it, and advances
        // before the name test so that skipped blocks do not shift the pairing.
        size_t list = 0;
        for (zemCustomCalcBlock* holder : zemSheets(Current()))
        {
            for (const zemCustomCalcRWBufBlock& block : holder->rwBufBlocks)
            {
                const std::vector<uint16_t>& was = lists[list++];
                if (block.name != "B1")
                {
                    EXPECT_EQ(was, block.columnList);
                    continue;
                }
                ASSERT_EQ(was.size(), block.columnList.size());
                for (size_t p = 0; p < was.size(); ++p)
                {
                    const auto now = block.columnList[p];
                    if (was[p] >= before.size())
                        EXPECT_EQ(was[p], now) << "a place past the columns stays";
                    else if (std::find(after.begin(), after.end(), before[was[p]]) == after.end())
                        EXPECT_GE(now, after.size()) << before[was[p]];
                    else
                    {
                        ASSERT_LT(now, after.size()) << before[was[p]];
                        EXPECT_EQ(before[was[p]], after[now]);
                    }
                }
            }
            for (const zemCustomCalcEmuRWBuffer& emulated : holder->emuRWBuffers)
            {
                // When columns were only appended, the emulated buffer keeps its old number of
                // entries; after a move it has one for each present column.
                const std::vector<wxString>& columns = moved ? after : before;
                ASSERT_EQ(columns.size(), emulated.initialValues.size());
                for (size_t c = 0; c < columns.size(); ++c)
                {
                    const bool kept = std::find(before.begin(), before.end(), columns[c]) != before.end();
                    EXPECT_EQ(kept ? Tag(columns[c]) : 0.0, emulated.initialValues[c][0]) << columns[c];
                }
            }
        }
        // Each store that moved places tells of the kept sheet once.
        EXPECT_GE(told() - boxesBefore, moved ? 1u : 0u);
        // Switching the buffer off or changing the number can store as well, so one round may tell
        // more than once, but at most once per edit.
        EXPECT_LE(told() - boxesBefore, size_t(std::count(done.begin(), done.end(), ' ')));
        const size_t toldBefore = told();
        Leave(page);
        EXPECT_EQ(toldBefore, told()) << "a second store moves nothing";
        // Leave's ASSERT cannot end this test from inside the helper, so this stops the sweep
        // before later rounds build on a failed store.
        if (HasFatalFailure())
            return;
    }
}
} // namespace zemBufferMovesTest
