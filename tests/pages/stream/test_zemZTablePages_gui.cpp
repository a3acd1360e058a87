/*
 * Drives the Z table page, and in two tests the line density page too, and compares what the page
 * shows with what Store puts back into the ids. Tests fill the ids before hosting a page, because
 * the page reads them when it opens; typed texts and picked counts then stay in the page until
 * Store. Counts are held one less than the table size. The Z table's ids form one run: 174 and 175
 * are the counts, 176 to 185 the row axis, 186 to 195 the column axis, and 196 + 10 * row + column
 * is a cell.
 */
#include <gtest/gtest.h>
#include <wx/combobox.h>

#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "pages/stream/zemZTablePages.h"
#include "zemStreamPagesFixture.h"

namespace
{
using Field = zemHugeTablePage::zemNumEditInvalid;

// A Z table page that asks for an id the dictionary lacks in cell (0, 1).
class zemZTableWithoutCell : public zemZTablePage
{
public:
    static zemBasePage* Create() { return new zemZTableWithoutCell(); }
    // The other cells keep their real ids, so (0, 0) still goes to 196 while (0, 1) has nowhere to
    // go.
    uint16_t GetCellId(int i, int j) override { return i == 0 && j == 1 ? 0xFFFE : zemZTablePage::GetCellId(i, j); }
};

class zemZTablePagesTest : public zemStreamPagesFixture
{
protected:
    // The column count's id directly follows the row count's. Values are one less than the size
    // shown: SetCounts(174, 2, 3) gives three rows by four columns. Call it before the page is
    // hosted, as an open page keeps the counts it has read.
    void SetCounts(uint16_t rowsId, int rows, int columns)
    {
        Id(rowsId)->GetValue()->SetInt(rows);
        Id(uint16_t(rowsId + 1))->GetValue()->SetInt(columns);
    }
    zemZTablePage* ZTable() { return Host<zemZTablePage>(0x0100001C, "zemZTablePage", "Z Table"); }
    static void Choose(wxComboBox* list, int item) { zemChooseItem(list, item); }
    // Walks the grid up to the page's limits, not the chosen counts, so a cell wrongly left
    // visible outside the table would be counted too.
    static int ShownCells(zemHugeTablePage* page)
    {
        int shown = 0;
        for (int i = 0; i < page->GetRowLimit(); ++i)
            for (int j = 0; j < page->GetColumnLimit(); ++j)
                shown += page->GetCell(i, j)->IsShown() ? 1 : 0;
        return shown;
    }
    // Needs both the menu entry and the field's own consent; a menu without the entry gives false.
    static bool OffersInvalidate(Field* field)
    {
        for (const auto& entry : field->GetMenuEntries())
            if (entry.first == Field::ID_INVALIDATE)
                return field->CanInvalidate();
        return false;
    }
};

TEST_F(zemZTablePagesTest, CountsShowTheirCellsAndOnlyCornersLackInvalidate)
{
    const struct
    {
        // The expected number is (rows + 1) * (columns + 1), so counts 2 and 3 give 3 * 4 = 12.
        int rows, columns, shown;
    } cases[] = {{0, 0, 1}, {9, 9, 100}, {2, 3, 12}};
    for (const auto& c : cases)
    {
        SetCounts(174, c.rows, c.columns);
        zemZTablePage* page = ZTable();
        EXPECT_EQ(ShownCells(page), c.shown) << c.rows << "/" << c.columns;
        const int nr = c.rows + 1, nc = c.columns + 1;
        int withoutInvalidate = 0;
        for (int i = 0; i < nr; ++i)
            for (int j = 0; j < nc; ++j)
            {
                // In a table of one cell, that cell is first and last in both directions, so it is
                // a corner.
                const bool corner = (i == 0 || i == nr - 1) && (j == 0 || j == nc - 1);
                EXPECT_EQ(OffersInvalidate(page->GetCell(i, j)), !corner) << i << "," << j;
                withoutInvalidate += OffersInvalidate(page->GetCell(i, j)) ? 0 : 1;
            }
        // The four corners fall together into one when the table is 1 x 1. A case with a single
        // row and several columns would have two, and would need another expectation here.
        EXPECT_EQ(withoutInvalidate, c.rows == 0 ? 1 : 4);
        EXPECT_FALSE(OffersInvalidate(page->GetRowAxisField(0)));
        EXPECT_EQ(page->GetRowAxisField(nr - 1)->IsShown(), true);
        // The axis has ten fields, so with nr = 10 there is no field after the last row to ask
        // about.
        if (nr < 10)
        {
            EXPECT_FALSE(page->GetRowAxisField(nr)->IsShown());
        }
        page->DestroyPage();
    }
}

TEST_F(zemZTablePagesTest, TopLineListsOneToTenAndTheItemFourStoresThree)
{
    SetCounts(174, 0, 0);
    zemZTablePage* page = ZTable();
    for (wxComboBox* list : {page->GetRowCountList(), page->GetColumnCountList()})
    {
        ASSERT_EQ(list->GetCount(), 10u);
        EXPECT_EQ(list->GetString(0), "1");
        EXPECT_EQ(list->GetString(9), "10");
    }
    EXPECT_EQ(page->GetRowCountList()->GetId(), 6000);
    EXPECT_EQ(page->GetColumnCountList()->GetId(), 6001);
    EXPECT_EQ(page->GetRowCountList()->GetToolTipText(), Id(174)->GetDisplayName());
    // Item 3 reads "4" and stands for the value 3. The table follows the pick at once, giving 4
    // rows * 1 column = 4 cells, while the id waits for Store.
    Choose(page->GetRowCountList(), 3);
    EXPECT_EQ(Id(174)->GetValue()->GetInt(), 0) << "nothing is written before Store";
    EXPECT_EQ(ShownCells(page), 4);
    page->Store();
    EXPECT_EQ(Id(174)->GetValue()->GetInt(), 3);
    const auto rows = PrintedRows(page);
    // Stops the test before rows[0] and rows[1] are read from a report that is too short.
    ASSERT_GE(rows.size(), 2u);
    // The report prints the size as the list shows it, 4, not the stored 3.
    EXPECT_EQ(rows[0], (std::vector<wxString>{"Temperature Samples", "4"}));
    EXPECT_EQ(rows[1], (std::vector<wxString>{"Pressure Samples", "1"}));
}

TEST_F(zemZTablePagesTest, CellTwoFiveIsBoundToItsIdOnBothPages)
{
    const struct
    {
        bool density;
        // For the Z table, cell (2, 5) is 196 + 10 * 2 + 5 = 221, row 2 is 176 + 2 = 178 and
        // column 5 is 186 + 5 = 191. The density page has the same layout 122 ids further on, so
        // 221 becomes 343.
        uint16_t cell, row, column;
    } cases[] = {{false, 221, 178, 191}, {true, 343, 300, 313}};
    for (const auto& c : cases)
    {
        zemHugeTablePage* page =
            c.density
                ? static_cast<zemHugeTablePage*>(Host<zemLineDensityTablePage>(0x0100004D, "zemLineDensityTablePage"))
                : ZTable();
        EXPECT_EQ(page->GetCell(2, 5)->GetToolTipText(), Id(c.cell)->GetDisplayName());
        // 0.875, 15 and 4.5 have exact binary forms, so the stored doubles can be compared with
        // plain equality.
        page->GetCell(2, 5)->ChangeValue("0.875");
        page->GetRowAxisField(2)->ChangeValue("15");
        page->GetColumnAxisField(5)->ChangeValue("4.5"); // between its neighbours: the axis rises
        ASSERT_TRUE(page->Validate());
        page->Store();
        EXPECT_EQ(Id(c.cell)->GetValue()->GetDouble(), 0.875) << c.cell;
        EXPECT_EQ(Id(c.row)->GetValue()->GetDouble(), 15) << c.row;
        EXPECT_EQ(Id(c.column)->GetValue()->GetDouble(), 4.5) << c.column;
        page->DestroyPage();
    }
}

TEST_F(zemZTablePagesTest, NoValueStaysInCellsAndLeavesCorners)
{
    SetCounts(174, 2, 2);
    // 1e38 is the stored form of "no value", which a cell shows as dashes.
    Id(196 + 10 * 1 + 1)->GetValue()->SetDouble(1e38); // (1, 1): inside
    Id(196)->GetValue()->SetDouble(1e38);              // (0, 0): a corner
    zemZTablePage* page = ZTable();
    Field* inner = page->GetCell(1, 1);
    EXPECT_TRUE(inner->IsInvalid());
    EXPECT_EQ(inner->GetText(), "--------");
    // A corner may not be without a value, so the same 1e38 is shown as 0 here, and Store then
    // replaces it with 0.
    EXPECT_FALSE(page->GetCell(0, 0)->IsInvalid());
    EXPECT_EQ(page->GetCell(0, 0)->GetText(), "0");
    ASSERT_TRUE(page->Validate());
    page->Store();
    // The inner cell writes its marker back unchanged, so opening and storing a page does not turn
    // "no value" into a number.
    EXPECT_EQ(Id(207)->GetValue()->GetDouble(), 1e38);
    EXPECT_EQ(Id(196)->GetValue()->GetDouble(), 0);

    // A 2 x 2 table makes (1, 1) a corner: its remembered text comes back.
    Choose(page->GetRowCountList(), 1);
    // After the first pick the table is 2 x 3 and (1, 1) is still in the middle of its last row.
    // Only this second pick makes it a corner.
    Choose(page->GetColumnCountList(), 1);
    EXPECT_FALSE(inner->IsInvalid());
    EXPECT_EQ(inner->GetText(), "0");
}

TEST_F(zemZTablePagesTest, ALowerCountKeepsHiddenTextsAndStoreWritesAllFields)
{
    SetCounts(174, 9, 9);
    zemZTablePage* page = ZTable();
    page->GetCell(8, 8)->ChangeValue("1.5");
    page->GetRowAxisField(9)->ChangeValue("60");
    // Item 2 means three rows, and likewise three columns below, so (8, 8) and row 9 fall outside
    // the table.
    Choose(page->GetRowCountList(), 2);
    Choose(page->GetColumnCountList(), 2);
    EXPECT_FALSE(page->GetCell(8, 8)->IsShown());
    EXPECT_EQ(page->GetCell(8, 8)->GetText(), "1.5");
    // Every one of the 120 fields is written, shown or not.
    for (uint16_t number = 176; number < 296; ++number)
        Id(number)->GetValue()->SetDouble(-7);
    page->Store();
    // The ids were set to -7 behind the open page, so an id that still reads -7 was not written.
    // The run 176 to 295 holds 10 row, 10 column and 100 cell ids.
    int written = 0;
    for (uint16_t number = 176; number < 296; ++number)
        written += Id(number)->GetValue()->GetDouble() != -7 ? 1 : 0;
    EXPECT_EQ(written, 120);
    // 196 + 10 * 8 + 8 is cell (8, 8), and 185 below is row axis field 9: the texts typed before
    // the table shrank.
    EXPECT_EQ(Id(196 + 88)->GetValue()->GetDouble(), 1.5);
    EXPECT_EQ(Id(185)->GetValue()->GetDouble(), 60);
}

// A count outside the list used to leave it with no selection, and the page
// crashed reading the client data of no item; then it was stored clamped.
// Shown as they are stored (one more than the value, as the entries), the
// table as large as it can be, and kept until the user picks a count.
TEST_F(zemZTablePagesTest, StoredCountsOutsideTheListAreShownAndKept)
{
    // The list covers the values 0 to 9, so 12 lies above it and -1 below it.
    SetCounts(174, 12, -1);
    zemZTablePage* page = ZTable();
    EXPECT_EQ(page->GetRowCountList()->GetStringSelection(), "13");
    EXPECT_EQ(page->GetColumnCountList()->GetStringSelection(), "0");
    // 12 is held to the ten rows there are and -1 to a single column: 10 * 1 = 10 cells.
    EXPECT_EQ(ShownCells(page), 10);
    EXPECT_FALSE(PrintedRows(page).empty());
    // No count was picked, so Store must leave both odd values as they were.
    page->Store();
    EXPECT_EQ(Id(174)->GetValue()->GetInt(), 12);
    EXPECT_EQ(Id(175)->GetValue()->GetInt(), -1);
    page->DestroyPage();

    Id(174)->GetValue()->SetDouble(2.5); // no whole count at all
    page = ZTable();
    EXPECT_EQ(page->GetRowCountList()->GetStringSelection(), "3.5");
    page->Store();
    EXPECT_EQ(Id(174)->GetValue()->GetDouble(), 2.5);
    // A real pick ends the keeping of the old value: item 1 replaces 2.5 with 1.
    Choose(page->GetRowCountList(), 1);
    page->Store();
    EXPECT_EQ(Id(174)->GetValue()->GetInt(), 1);
}

TEST_F(zemZTablePagesTest, BadTextIsRefusedFocusedAndNothingIsStored)
{
    SetCounts(174, 3, 3);
    zemZTablePage* page = ZTable();
    // A malformed number, an empty text, and a word that the C library's number parsing accepts
    // although it is no usable value.
    for (const char* text : {"1..2", "", "nan"})
    {
        page->GetCell(1, 2)->ChangeValue(text);
        // The second bad cell makes the order of checking visible: the focus tells which of the
        // two was found first.
        page->GetCell(2, 1)->ChangeValue("also bad");
        // The page read 3 when it opened. If Validate stored the page, this 1 would be overwritten
        // with 3.
        Id(174)->GetValue()->SetInt(1);
        zemMessageRecorder boxes;
        EXPECT_FALSE(page->Validate()) << text;
        // One box for two bad cells shows that checking ends at the first one; it also guards the
        // access to Boxes()[0].
        ASSERT_EQ(boxes.Boxes().size(), 1u) << text;
        EXPECT_EQ(boxes.Boxes()[0].message, "Please enter a valid number!");
        // Cells are asked column of the table by column: (1, 2) comes before (2, 1).
        EXPECT_EQ(wxWindow::FindFocus(), page->GetCell(1, 2)) << text;
        EXPECT_EQ(Id(174)->GetValue()->GetInt(), 1) << "Validate stores nothing";
        // Repairs the second cell, so that after the loop (1, 2) alone stands between the page and
        // a valid state.
        page->GetCell(2, 1)->ChangeValue("2");
    }
    page->GetCell(1, 2)->ChangeValue("1.2");
    EXPECT_TRUE(page->Validate());
}

TEST_F(zemZTablePagesTest, AxesMustRiseAndCellsStayInsideTheirLimits)
{
    // Regression: a pressure axis 0, 100, 200, 50 and a Z factor of 5000 were
    // stored without a word.
    SetCounts(174, 2, 3);
    // 296 and 297 are the density table's counts, set alike so that one set of axis and cell
    // values fits both pages.
    Id(296)->GetValue()->SetInt(2);
    Id(297)->GetValue()->SetInt(3);
    // Each case spoils one field of a valid table. Typing 50 as column 3 gives 0, 100, 200, 50;
    // typing 0 as column 1 gives 0, 0, which fails because equal neighbours do not rise. The 5000
    // is tried on the Z table, whose cells end at 5. With a negative index rowAxis is ignored.
    const struct
    {
        bool density;
        bool rowAxis; // else the column axis, or a cell when index < 0
        int index;
        const char* typed;
        const char* message;
    } cases[] = {
        {false, false, 3, "50", "Each Pressure sample must be greater than the one before it!"},
        {false, false, 1, "0", "Each Pressure sample must be greater than the one before it!"},
        {false, true, 2, "-20", "Each Temperature sample must be greater than the one before it!"},
        {false, true, -1, "5000", "Please enter a value less than or equal to 5!"},
        {false, true, -1, "-0.5", "Please enter a value greater than or equal to 0!"},
        {true, true, -1, "-1", "Please enter a value greater than or equal to 0!"},
        {true, false, 2, "-3", "Each Pressure sample must be greater than the one before it!"},
    };
    for (const auto& c : cases)
    {
        zemHugeTablePage* page =
            c.density
                ? static_cast<zemHugeTablePage*>(Host<zemLineDensityTablePage>(0x0100004D, "zemLineDensityTablePage"))
                : ZTable();
        // The row axis becomes -10, 0, 10 and the column axis below 0, 100, 200, 300, so both
        // rise.
        for (int i = 0; i < 3; ++i)
            page->GetRowAxisField(i)->ChangeValue(wxString::Format("%d", -10 + 10 * i));
        for (int j = 0; j < 4; ++j)
            page->GetColumnAxisField(j)->ChangeValue(wxString::Format("%d", 100 * j));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                page->GetCell(i, j)->ChangeValue("0.9");
        // A hidden field is never compared: the table shows three by four.
        page->GetRowAxisField(5)->ChangeValue("-1000");
        page->GetCell(6, 6)->ChangeValue("9000");
        // The table must pass first, hidden bad values included; the refusal further down can then
        // come only from the typed text.
        ASSERT_TRUE(page->Validate()) << c.typed;
        Field* field = c.index < 0 ? page->GetCell(1, 2)
                       : c.rowAxis ? page->GetRowAxisField(c.index)
                                   : page->GetColumnAxisField(c.index);
        field->ChangeValue(c.typed);
        zemMessageRecorder boxes;
        EXPECT_FALSE(page->Validate()) << c.typed;
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.typed;
        EXPECT_EQ(boxes.Boxes()[0].message, c.message) << c.typed;
        // On an axis the focus goes to the field that fails to exceed its predecessor, not to the
        // predecessor.
        EXPECT_EQ(wxWindow::FindFocus(), field) << c.typed;
        page->DestroyPage();
    }
}

TEST_F(zemZTablePagesTest, AClickOnANoValueCellRestoresItsText)
{
    SetCounts(174, 3, 3);
    Id(196 + 11)->GetValue()->SetDouble(0.97);
    zemZTablePage* page = ZTable();
    Field* cell = page->GetCell(1, 1);
    ASSERT_TRUE(cell->CanInvalidate());
    wxCommandEvent invalidate(wxEVT_MENU, Field::ID_INVALIDATE);
    // ProcessEvent runs the handler before it returns, so the state can be checked on the next
    // line without an event loop.
    cell->GetEventHandler()->ProcessEvent(invalidate);
    EXPECT_TRUE(cell->IsInvalid());
    EXPECT_EQ(cell->GetText(), "--------");
    // While the cell has no value its menu shrinks to the one entry that leads back.
    EXPECT_EQ(cell->GetMenuEntries().size(), 1u);
    EXPECT_EQ(cell->GetMenuEntries()[0].second, "Set to default");

    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetEventObject(cell);
    cell->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(cell->IsInvalid());
    // The text from before the invalidation was remembered and returns unchanged.
    EXPECT_EQ(cell->GetText(), "0.97");
}

// The shared none id answers every failed lookup; a table storing into it
// changed what every missing id read.
TEST_F(zemZTablePagesTest, AnIdTheDictionaryLacksIsNeverWritten)
{
    zemIdType* none = t->unit->GetIdManager()->GetNoneId();
    ASSERT_NE(none, nullptr);
    // Only a change counts, so the value is noted first instead of assuming what the shared id
    // holds.
    const double before = none->GetValue()->GetDouble();
    auto* page = Host<zemZTableWithoutCell>(0x0100001C, "zemZTablePage", "Z Table");
    // This cell has no id of its own; if Store wrote through the failed lookup, 123 would end up
    // in the shared id.
    page->GetCell(0, 1)->ChangeValue("123");
    page->Store();
    EXPECT_EQ(none->GetValue()->GetDouble(), before);
    EXPECT_EQ(Id(196)->GetValue()->GetDouble(), page->GetCell(0, 0)->GetValue());
}

TEST_F(zemZTablePagesTest, AReadOnlyPageStoresNothing)
{
    SetCounts(174, 1, 1);
    // The last argument hosts the page read-only.
    auto* page = Host<zemZTablePage>(0x0100001C, "zemZTablePage", "Z Table", true);
    Choose(page->GetRowCountList(), 5);
    // ChangeValue sets the text from code, which also works where the user cannot type, so there
    // is something that Store could wrongly write.
    page->GetCell(0, 0)->ChangeValue("4.5");
    page->Store();
    EXPECT_EQ(Id(174)->GetValue()->GetInt(), 1);
    EXPECT_NE(Id(196)->GetValue()->GetDouble(), 4.5);
}

// Regression: a read-only page's cells took typing, and a click on a
// "not set" cell restored its text under the banner.
TEST_F(zemZTablePagesTest, AReadOnlyPagesCellsTakeNoTypingAndKeepNotSet)
{
    SetCounts(174, 3, 3);
    Id(196 + 11)->GetValue()->SetDouble(1e38);
    auto* page = Host<zemZTablePage>(0x0100001C, "zemZTablePage", "Z Table", true);
    Field* cell = page->GetCell(1, 1);
    ASSERT_TRUE(cell->IsInvalid());
    EXPECT_FALSE(cell->IsEditable());
    EXPECT_FALSE(page->GetCell(0, 0)->IsEditable());
    EXPECT_FALSE(OffersInvalidate(page->GetCell(0, 0)));
    for (const auto& entry : cell->GetMenuEntries())
        EXPECT_NE(entry.first, Field::ID_SET_TO_DEFAULT);
    // The same click brings the text back on an editable page; here the cell must keep its dashes.
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetEventObject(cell);
    cell->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(cell->IsInvalid());
    EXPECT_EQ(cell->GetText(), "--------");
}

TEST_F(zemZTablePagesTest, AnOwnReportIsHeadedByThePageTitle)
{
    SetCounts(174, 2, 1);
    zemZTablePage* page = ZTable();
    page->GetCell(1, 1)->ChangeValue("0.5");
    // Without a report to add to, PrintTables makes one and the caller owns it, hence the deleter.
    std::unique_ptr<zemReport, void (*)(zemReport*)> report(page->PrintTables(nullptr), &zemReport::Delete);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->GetElement(2).text, "Z Table");
    const auto rows = Rows(*report);
    // The table is printed turned round, one line per pressure. After the two counts and the
    // temperature lines, rows[4] and rows[5] are the two pressures. In rows[5], entries 0 and 1
    // are the title piece and the pressure, so entry 3 is temperature 1: cell (1, 1).
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[2], (std::vector<wxString>{"Temperature"}));
    EXPECT_EQ(rows[5].size(), 5u); // title piece, pressure, three cells
    // The word "Pressure" is spread over the lines beside the table, and this line gets its last
    // part.
    EXPECT_EQ(rows[5][0], "sure");
    EXPECT_EQ(rows[5][3], "0.5");
}
} // namespace

namespace
{
// What a key does to a "no value" cell: typing, cutting or pasting brings
// its value back to be replaced; Tab and the other keys leave it alone.
TEST_F(zemZTablePagesTest, OnlyAKeyThatChangesTheTextLeavesNoValue)
{
    SetCounts(174, 3, 3);
    Id(196 + 11)->GetValue()->SetDouble(0.97);
    zemZTablePage* page = ZTable();
    Field* cell = page->GetCell(1, 1);
    const struct
    {
        // With Ctrl held, a letter's character is its place in the alphabet: 22 for V and 3 for C.
        int key, character;
        bool control, leaves;
    } keys[] = {
        // Regression: typed, deleted or pasted text was lost under the check pattern.
        {'7', '7', false, true},    {WXK_DELETE, 127, false, true}, {'V', 22, true, true},
        {WXK_TAB, 9, false, false}, {WXK_RIGHT, 0, false, false},   {'C', 3, true, false},
    };
    for (const auto& k : keys)
    {
        SCOPED_TRACE(k.key);
        // Invalidates again on each pass, because the keys that bring the value back would leave
        // the next key nothing to act on.
        wxCommandEvent invalidate(wxEVT_MENU, Field::ID_INVALIDATE);
        cell->GetEventHandler()->ProcessEvent(invalidate);
        ASSERT_TRUE(cell->IsInvalid());
        // Only the key-down event is sent, so no character is inserted. The whole text is left
        // selected, which is what lets the character that normally follows replace it.
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = k.key;
        key.m_uniChar = wxChar(k.character);
        key.SetControlDown(k.control);
        key.SetEventObject(cell);
        cell->GetEventHandler()->ProcessEvent(key);
        EXPECT_EQ(!cell->IsInvalid(), k.leaves);
        EXPECT_EQ(cell->GetText(), k.leaves ? "0.97" : "--------");
        if (k.leaves)
            EXPECT_EQ(cell->GetStringSelection(), "0.97") << "the key replaces the text";
    }
}
} // namespace
