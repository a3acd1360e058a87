#include <gtest/gtest.h>

#include <functional>

#include "zemBuffersPageFixture.h"
#include "zemListHolders.h"
#include "zemTestSupport.h"

// What the sheets hold of an R/W buffer's columns (a block's column list, an
// emulated buffer's values by column) after the R/W Buffers page stores.

namespace zemBufferMovesTest
{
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
    std::vector<double> Emulated() const
    {
        std::vector<double> values;
        for (const std::vector<double>& column : sheet->emuRWBuffers[0].initialValues)
            values.push_back(column.empty() ? -1 : column[0]);
        return values;
    }
    static void Select(zemBuffersPage* page, int row) { Click(page, row, zemBuffersPage::COL_NAME); }
    static void Leave(zemBuffersPage* page)
    {
        ASSERT_TRUE(page->Validate());
        page->Store();
    }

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
        std::vector<double> emulated; // the first value of each emulated column
        size_t told;                  // boxes about the kept sheet
    };
    const std::vector<std::vector<uint16_t>> unchanged{{0, 1, 2, 3, 4}, {4}, {0}, {3}};
    const std::vector<double> values{0, 1, 2, 3, 4};
    // The fault: every holder keeps its positions, so a sheet reads another
    // column, and nobody is told.
    const Case cases[] = {
        {"Add below a selected column",
         [](zemBuffersPage* p) { Select(p, 1), Press(p, zemBuffersPage::ID_ADD), Leave(p); }, unchanged, values, 0},
        {"Delete a selected column",
         [](zemBuffersPage* p) { Select(p, 1), Press(p, zemBuffersPage::ID_DELETE), Leave(p); }, unchanged, values, 0},
        {"a column moved up", [](zemBuffersPage* p) { Select(p, 2), Press(p, zemBuffersPage::ID_UP), Leave(p); },
         unchanged, values, 0},
        {"a column moved down", [](zemBuffersPage* p) { Select(p, 0), Press(p, zemBuffersPage::ID_DOWN), Leave(p); },
         unchanged, values, 0},
        {"fewer columns counted", [](zemBuffersPage* p) { Choose(p->GetColumnsList(), 2), Leave(p); }, unchanged,
         values, 0},
        {"more columns counted", [](zemBuffersPage* p) { Choose(p->GetColumnsList(), 6), Leave(p); }, unchanged, values,
         0},
        {"Time/Date & Index on", [](zemBuffersPage* p) { Check(p->GetTimeIndexBox(), true), Leave(p); }, unchanged,
         values, 0},
        {"several at once",
         [](zemBuffersPage* p) {
             Select(p, 0), Press(p, zemBuffersPage::ID_DELETE), Select(p, 3), Press(p, zemBuffersPage::ID_UP);
             Press(p, zemBuffersPage::ID_ADD), Leave(p);
         },
         unchanged, values, 0},
        {"stored twice", [](zemBuffersPage* p) { Select(p, 2), Press(p, zemBuffersPage::ID_UP), Leave(p), Leave(p); },
         unchanged, values, 0},
        {"switched off and on again",
         [](zemBuffersPage* p) {
             Select(p, 2), Press(p, zemBuffersPage::ID_UP), Check(p->GetEnableBox(), false);
             Check(p->GetEnableBox(), true);
         },
         unchanged, values, 0},
        {"another number chosen",
         [](zemBuffersPage* p) {
             Select(p, 2), Press(p, zemBuffersPage::ID_UP);
             Choose(p->GetNumberList(), 1);
         },
         unchanged, values, 0},
    };
    for (const Case& c : cases)
    {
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
} // namespace zemBufferMovesTest
