/*
 * Tests the rules behind the R/W Buffers page without opening the page: type names and sizes, byte
 * totals, the checks on a form, writing a form to a block, the edits of the column list, and the
 * text that holds drafts. The helpers build columns named c0, c1 and so on, so the names left
 * after an edit show which columns moved or went. The column list tests that use a table load a
 * new list for each row, so no row depends on the one before.
 */
#include <gtest/gtest.h>

#include "pages/logging/zemBufferRules.h"
#include "zemLoggingTestUnit.h"

namespace
{
// The defaults are a UINT32 column of 4 bytes. The size is stored as given and not derived from
// the type, so callers that pass another type must pass a fitting size as well.
std::vector<zemRWColumn> Columns(size_t count, uint32_t type = 5, uint32_t size = 4)
{
    std::vector<zemRWColumn> columns(count);
    for (size_t i = 0; i < count; ++i)
    {
        columns[i].name = wxString::Format("c%d", int(i));
        columns[i].type = type;
        columns[i].size = size;
    }
    return columns;
}

std::vector<wxString> Names(const zemBufferColumnList& list)
{
    std::vector<wxString> names;
    for (const zemRWColumn& column : list.GetColumns())
        names.push_back(column.name);
    return names;
}

// Rows come out in ascending order whatever order they were selected in, so expected selections
// must be written sorted.
std::vector<int> Selected(const zemBufferColumnList& list)
{
    std::vector<int> rows;
    for (size_t row = 0; row < list.GetCount(); ++row)
        if (list.IsSelected(int(row)))
            rows.push_back(int(row));
    return rows;
}

// Sets the column count from the list, so the two agree from the start, and fills the block before
// adding it to the setup. The EXPECT reports a refused block but still returns the pointer.
zemBuffersBlock* AddBuffer(zemSetupData& setup, uint16_t number, bool ram, uint32_t rows,
                           std::vector<zemRWColumn> columns)
{
    auto* block = dynamic_cast<zemBuffersBlock*>(setup.CreateBlock(zemMakeTag("RWBF")));
    block->SetBufferNumber(number);
    block->SetRamBased(ram);
    block->SetRows(rows);
    block->SetColumnList(columns);
    block->SetColumns(uint32_t(columns.size()));
    EXPECT_TRUE(setup.AddBlock(block));
    return block;
}

// The defaults pass zemCheckBufferForm when both totals are within their limits, so a test needs
// to change only the field it wants refused.
zemBufferForm Form(const char* read = "100", const char* write = "0")
{
    zemBufferForm form;
    form.name = "Batches";
    form.rowsText = "5";
    form.readText = read;
    form.writeText = write;
    form.columns = Columns(5);
    return form;
}
} // namespace

TEST(zemBufferRules, Types_NamesAndSizesOfEveryCode)
{
    const struct
    {
        // Codes 9, 11 and the largest 32-bit value all give "UNKNOWN" with size 0, so the known
        // codes have a gap at 9. TIME counts 4 bytes here, while the Time column that SetTimeIndex
        // creates carries a size of 8.
        uint32_t code;
        const char* name;
        uint32_t size;
    } cases[] = {{0, "RAW", 4},    {1, "Double", 8},   {2, "Float", 4},           {3, "UINT8", 1}, {4, "UINT16", 2},
                 {5, "UINT32", 4}, {6, "INT8", 1},     {7, "INT16", 2},           {8, "INT32", 4}, {9, "UNKNOWN", 0},
                 {10, "TIME", 4},  {11, "UNKNOWN", 0}, {0xFFFFFFFF, "UNKNOWN", 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.name, zemBufferTypeName(c.code)) << c.code;
        EXPECT_EQ(c.size, zemBufferTypeSize(c.code)) << c.code;
    }
}

TEST(zemBufferRules, Totals_PageCountsPerColumn168AndStoredBlocks88)
{
    zemLoggingTestUnit t;
    // 5 rows of 5 columns of 4 bytes are 100 bytes, and 5 times 168 for the columns adds 840.
    EXPECT_EQ(940u, zemBufferBytes(Columns(5), 5, zemBUFFER_PAGE_COLUMN_BYTES));
    zemBuffersBlock* shown = AddBuffer(t.Setup(), 0, false, 5, Columns(5));
    // The same 100 bytes of data with 88 for each of the 5 columns, 440, give 540. The page's
    // total and the stored total for one buffer therefore differ and cannot be compared directly.
    EXPECT_EQ(540u, zemStoredBufferBytes(*shown));
    AddBuffer(t.Setup(), 1, true, 10, Columns(2, 1, 8));
    // Each kind counts its own blocks; the shown one is left to the page.
    EXPECT_EQ(540u, zemStoredBuffersBytes(t.Setup(), false, nullptr));
    // Excluding the only block that is not RAM based leaves nothing to count.
    EXPECT_EQ(0u, zemStoredBuffersBytes(t.Setup(), false, shown));
    // The excluded block is of the other kind, so the RAM sum is complete: 176 for two columns and
    // 160 for ten rows of 16 bytes.
    EXPECT_EQ(2 * 88u + 10 * 16u, zemStoredBuffersBytes(t.Setup(), true, shown));
}

TEST(zemBufferRules, Totals_TheShownBufferCountsOnlyWhenEnabledWithRows)
{
    const struct
    {
        bool enabled;
        const char* rows;
        // Text that is not a usable row count gives 0 bytes, including a negative number and
        // 4294967296, which is one more than 32 bits can hold. For 255 rows each column takes 255
        // * 4 + 168 = 1188 bytes, 5940 in all.
        uint64_t bytes;
    } cases[] = {{true, "5", 940}, {false, "5", 0}, {true, "0", 0},          {true, "five", 0},
                 {true, "", 0},    {true, "-5", 0}, {true, "4294967296", 0}, {true, "255", 5 * (255 * 4 + 168)}};
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, zemShownBufferBytes(c.enabled, c.rows, Columns(5))) << c.enabled << " " << c.rows;
}

TEST(zemBufferRules, Totals_SummedWithoutWrapping)
{
    // Regression: a 32-bit sum of rows from a file wrapped below the limit and passed.
    zemLoggingTestUnit t;
    // Each row has two columns of 2 bytes, so the data is 0x80000000 * 4 = 2^33 bytes. Cut to 32
    // bits that is 0, which would leave only the 176 bytes for the columns.
    AddBuffer(t.Setup(), 0, false, 0x80000000u, Columns(2, 0, 2));
    const uint64_t total = zemStoredBuffersBytes(t.Setup(), false, nullptr);
    EXPECT_EQ(2 * 88u + 0x80000000ull * 4, total);
    // The total goes into the check as 64 bits as well; narrowing it at either step would let this
    // buffer through.
    EXPECT_EQ(zemBufferCheck::SdTotal, zemCheckBufferForm(Form(), total, 0));
}

TEST(zemBufferRules, Check_LimitsAccessAndRawWidthInOrder)
{
    zemBufferForm oddRaw = Form();
    // A RAW column of 7 bytes. SetSizeText raises odd widths to even, so the check covers widths
    // that did not come through it.
    oddRaw.columns[2] = {"raw", "", 0, 7};
    const struct
    {
        zemBufferForm form;
        uint64_t sd, ram;
        // A total equal to its limit passes and one byte more is refused. The rows with two faults
        // fix the order: bad read access is reported before the SD total, and the RAM total before
        // the RAW width.
        zemBufferCheck expected;
    } cases[] = {
        {Form(), zemBUFFER_SD_LIMIT, zemBUFFER_RAM_LIMIT, zemBufferCheck::Ok},
        {Form(), zemBUFFER_SD_LIMIT + 1, 0, zemBufferCheck::SdTotal},
        {Form(), 0, zemBUFFER_RAM_LIMIT + 1, zemBufferCheck::RamTotal},
        {Form("1x0"), zemBUFFER_SD_LIMIT + 1, 0, zemBufferCheck::ReadAccess},
        {Form("", "0"), 0, 0, zemBufferCheck::ReadAccess},
        {Form("100", "-1"), 0, 0, zemBufferCheck::WriteAccess},
        {Form("70000", "0"), 0, 0, zemBufferCheck::ReadAccess}, // no longer taken as 4464
        {Form("100", "65536"), 0, 0, zemBufferCheck::WriteAccess},
        {oddRaw, 0, 0, zemBufferCheck::RawWidth},
        {oddRaw, 0, zemBUFFER_RAM_LIMIT + 1, zemBufferCheck::RamTotal},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].expected, zemCheckBufferForm(cases[i].form, cases[i].sd, cases[i].ram)) << i;
}

TEST(zemBufferRules, Write_CountFollowsTheListAndOutOfRangeRowsComeBack)
{
    zemLoggingTestUnit t;
    // The block starts with five columns and not RAM based, so the three columns and the RAM flag
    // read back below can only come from the form.
    zemBuffersBlock* block = AddBuffer(t.Setup(), 3, false, 300, Columns(5));
    zemBufferForm form = Form("65535", "7");
    form.ram = true;
    form.timeIndex = true;
    form.rowsText = "300"; // the extra entry the rows list shows for it
    form.columns = Columns(3);
    zemWriteBufferForm(form, *block);
    EXPECT_EQ(3u, block->GetColumns());
    EXPECT_EQ(3u, block->GetColumnList().size());
    EXPECT_EQ(300u, block->GetRows());
    // 65535 is the highest access value accepted; the check above refuses 65536.
    EXPECT_EQ(65535, block->GetReadAccess());
    EXPECT_EQ(7, block->GetWriteAccess());
    EXPECT_TRUE(block->IsRamBased());
    EXPECT_TRUE(block->IsAutoTimeIndexCols());
    EXPECT_EQ("Batches", block->GetBufferName());
    // The number stays as it was, since writing a form does not renumber the block.
    EXPECT_EQ(3, block->GetBufferNumber());
}

TEST(zemBufferColumnList, Add_BelowTheLastSelectedRowOrAfterTimeAndIndex)
{
    const struct
    {
        size_t count;
        bool timeIndex;
        std::vector<int> select;
        // With rows 1 and 3 selected the new column goes to row 4, below the last of them. With
        // nothing selected it goes to the end, or to row 2 when Time and Index hold rows 0 and 1.
        int expectedRow;
        // Rows selected before stay selected and the new row joins them.
        std::vector<int> expectedSelection;
    } cases[] = {
        {5, false, {}, 5, {5}},
        {5, false, {1, 3}, 4, {1, 3, 4}},
        {5, true, {}, 2, {2}},
        {0, false, {}, 0, {0}},
    };
    for (const auto& c : cases)
    {
        zemBufferColumnList list;
        list.Load(Columns(c.count), c.timeIndex);
        // Ctrl without shift toggles one row, so the loop builds up a selection where a plain
        // click would replace it. The same call serves this purpose in the tests below.
        for (int row : c.select)
            list.SelectRow(row, true, false);
        EXPECT_EQ(c.expectedRow, list.Add());
        EXPECT_EQ(c.expectedSelection, Selected(list));
        EXPECT_EQ(c.count + 1, list.GetCount());
        const zemRWColumn& added = list.Get(c.expectedRow);
        EXPECT_EQ(5u, added.type);
        EXPECT_EQ(4u, added.size);
        EXPECT_TRUE(added.name.empty());
    }
    zemBufferColumnList full;
    full.Load(Columns(255), false);
    // 255 columns is the most a list takes; a refused Add returns -1 and leaves the count alone,
    // so callers must test the result before using it as a row.
    EXPECT_EQ(-1, full.Add());
    EXPECT_EQ(255u, full.GetCount());
}

TEST(zemBufferColumnList, Delete_KeepsOneColumnAndTheTimeAndIndexColumns)
{
    using R = zemBufferColumnList::DeleteResult;
    const struct
    {
        size_t count;
        bool timeIndex;
        std::vector<int> select;
        // LastKept means the other selected columns did go and the last one was spared, while
        // OnlyOne means there was a single column and nothing went. With Time and Index those two
        // rows remain, so deleting all the others still counts as Done.
        R result;
        std::vector<wxString> left;
    } cases[] = {
        {2, false, {0, 1}, R::LastKept, {"c1"}},
        {3, false, {0, 1}, R::Done, {"c2"}},
        {1, false, {0}, R::OnlyOne, {"c0"}},
        {4, true, {0, 1, 2, 3}, R::Done, {"c0", "c1"}},
    };
    for (const auto& c : cases)
    {
        zemBufferColumnList list;
        list.Load(Columns(c.count), c.timeIndex);
        for (int row : c.select)
            list.SelectRow(row, true, false);
        EXPECT_EQ(c.result, list.Delete());
        EXPECT_EQ(c.left, Names(list));
    }
}

TEST(zemBufferColumnList, Move_SelectedRowsStopAtTheEndsAndAtTimeAndIndex)
{
    const struct
    {
        bool up;
        bool timeIndex;
        std::vector<int> select;
        std::vector<wxString> order;
        // The selection travels with the columns. Moving rows 0, 1 and 3 up leaves 0 and 1 at the
        // top and swaps 3 with 2, giving rows 0, 1 and 2. A selected row behind a blocked one is
        // blocked too, as with rows 3 and 4 moving down, so selected columns never pass each
        // other.
        std::vector<int> selection;
    } cases[] = {
        {true, false, {0, 1, 3}, {"c0", "c1", "c3", "c2", "c4"}, {0, 1, 2}},
        {true, false, {2, 3}, {"c0", "c2", "c3", "c1", "c4"}, {1, 2}},
        {false, false, {3, 4}, {"c0", "c1", "c2", "c3", "c4"}, {3, 4}},
        {false, false, {0, 2}, {"c1", "c0", "c3", "c2", "c4"}, {1, 3}},
        {true, true, {2, 3}, {"c0", "c1", "c2", "c3", "c4"}, {2, 3}},
        {false, true, {0, 1, 2}, {"c0", "c1", "c3", "c2", "c4"}, {0, 1, 3}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& c = cases[i];
        zemBufferColumnList list;
        list.Load(Columns(5), c.timeIndex);
        for (int row : c.select)
            list.SelectRow(row, true, false);
        if (c.up)
            list.MoveUp();
        else
            list.MoveDown();
        EXPECT_EQ(c.order, Names(list)) << i;
        EXPECT_EQ(c.selection, Selected(list)) << i;
    }
}

TEST(zemBufferColumnList, Size_RawTakesPositiveNumbersRaisedToEven)
{
    const struct
    {
        const char* text;
        bool accepted;
        // The size expected afterwards: 7 becomes 8, and a refused text leaves the 4 bytes from
        // Load. The whole text must be a number, so "4x" is refused and not read as 4.
        uint32_t size;
    } cases[] = {{"7", true, 8},    {"6", true, 6}, {"0", false, 4}, {"-2", false, 4},
                 {"ten", false, 4}, {"", false, 4}, {"4x", false, 4}};
    for (const auto& c : cases)
    {
        zemBufferColumnList list;
        list.Load(Columns(2, 0, 4), false);
        EXPECT_EQ(c.accepted, list.SetSizeText(1, c.text)) << c.text;
        EXPECT_EQ(c.size, list.Get(1).size) << c.text;
    }
    // A UINT32 column takes its size from its type, so even a valid even number is refused.
    zemBufferColumnList words;
    words.Load(Columns(1), false);
    EXPECT_FALSE(words.IsSizeEditable(0));
    EXPECT_FALSE(words.SetSizeText(0, "8"));
    EXPECT_EQ(4u, words.Get(0).size);
}

TEST(zemBufferColumnList, Type_GoesToEverySelectedRowButTimeAndIndex)
{
    zemBufferColumnList list;
    list.Load(Columns(5), false);
    for (int row : {0, 2, 4})
        list.SelectRow(row, true, false);
    list.SetType(zemBUFFER_TYPE_DOUBLE);
    for (int row = 0; row < 5; ++row)
    {
        // Rows 0, 2 and 4 are the selected ones, so an even row must have turned into Double with
        // 8 bytes and an odd one must still be UINT32 with 4.
        const bool chosen = row % 2 == 0;
        EXPECT_EQ(chosen ? 1u : 5u, list.Get(row).type) << row;
        EXPECT_EQ(chosen ? 8u : 4u, list.Get(row).size) << row;
        EXPECT_FALSE(list.IsSizeEditable(row)) << row;
    }
    // No row is selected again, so this also shows that SetType leaves the selection in place. The
    // size falls back from 8 to the 4 bytes of RAW, the one type here whose size can be edited.
    list.SetType(zemBUFFER_TYPE_RAW);
    EXPECT_EQ(4u, list.Get(2).size);
    EXPECT_TRUE(list.IsSizeEditable(2));

    list.Load(Columns(4), true);
    for (int row = 0; row < 4; ++row)
        list.SelectRow(row, true, false);
    list.SetType(zemBUFFER_TYPE_DOUBLE);
    EXPECT_EQ(5u, list.Get(0).type);
    EXPECT_EQ(5u, list.Get(1).type);
    EXPECT_EQ(1u, list.Get(3).type);
}

TEST(zemBufferColumnList, TimeIndex_TwoColumnsOnTopWhileThereIsRoom)
{
    using R = zemBufferColumnList::TimeIndexResult;
    zemBufferColumnList list;
    // 253 columns and the two new ones exactly fill the limit of 255; the load of 254 below is one
    // too many, and the refusal must change neither the count nor the flag.
    list.Load(Columns(253), false);
    ASSERT_EQ(R::Done, list.SetTimeIndex(true));
    EXPECT_EQ(255u, list.GetCount());
    EXPECT_EQ("Time", list.Get(0).name);
    EXPECT_EQ(10u, list.Get(0).type);
    EXPECT_EQ(8u, list.Get(0).size);
    EXPECT_EQ("Index", list.Get(1).name);
    EXPECT_EQ(5u, list.Get(1).type);
    EXPECT_EQ((std::vector<int>{0, 1}), Selected(list));
    // Columns created by SetTimeIndex have fixed texts, unlike those that arrive through Load.
    EXPECT_FALSE(list.IsTextEditable(0));

    list.Load(Columns(254), false);
    EXPECT_EQ(R::NoRoom, list.SetTimeIndex(true));
    EXPECT_EQ(254u, list.GetCount());
    EXPECT_FALSE(list.HasTimeIndex());

    // Loaded from a block the two columns keep editable texts.
    list.Load(Columns(3), true);
    EXPECT_TRUE(list.IsTextEditable(0));
    // With the flag set at Load, rows 0 and 1 count as Time and Index whatever their names are, so
    // switching off removes c0 and c1 and leaves c2.
    ASSERT_EQ(R::Done, list.SetTimeIndex(false));
    EXPECT_EQ((std::vector<wxString>{"c2"}), Names(list));

    // Switching off with only the two columns would leave none.
    list.Load(Columns(2), true);
    EXPECT_EQ(R::NoneLeft, list.SetTimeIndex(false));
    EXPECT_EQ(2u, list.GetCount());
    EXPECT_TRUE(list.HasTimeIndex());
}

TEST(zemBufferColumnList, Count_ShrinksFromTheEndAndKeepsTwoWithTimeAndIndex)
{
    const struct
    {
        size_t count;
        bool timeIndex;
        // The count never falls below one column, or two with Time and Index, so SetCount may keep
        // more than was asked for. Callers need to use the returned number: asking for 1 with Time
        // and Index gives 2.
        uint32_t asked, kept;
    } cases[] = {{5, false, 2, 2}, {5, false, 7, 7}, {5, true, 1, 2}, {5, false, 0, 1}};
    for (const auto& c : cases)
    {
        zemBufferColumnList list;
        list.Load(Columns(c.count), c.timeIndex);
        // Selects the last of the five rows, so the growth to seven also shows that added rows do
        // not take over the selection next to them.
        list.SelectRow(4, false, false);
        EXPECT_EQ(c.kept, list.SetCount(c.asked));
        ASSERT_EQ(c.kept, list.GetCount());
        EXPECT_EQ("c0", list.Get(0).name);
        if (c.kept > c.count)
        {
            EXPECT_FALSE(list.IsSelected(int(c.kept) - 1));
            EXPECT_EQ(5u, list.Get(int(c.kept) - 1).type);
        }
    }
}

TEST(zemBufferColumnList, Select_ClickShiftAndCtrl)
{
    const struct
    {
        std::vector<std::tuple<int, bool, bool>> clicks; // row, ctrl, shift
        // Shift selects from the row clicked last to this one, and adding ctrl keeps what was
        // selected before. In the last case 4 is clicked, 0 added with ctrl, then ctrl and shift
        // on 2 add the range 0 to 2, giving 0, 1, 2 and 4.
        std::vector<int> selected;
    } cases[] = {
        {{{2, false, false}}, {2}},
        {{{3, false, true}}, {0, 1, 2, 3}}, // no row clicked yet: the range starts at 0
        {{{1, false, false}, {3, false, true}}, {1, 2, 3}},
        {{{1, false, false}, {3, true, false}, {1, true, false}}, {3}},
        {{{4, false, false}, {0, true, false}, {2, true, true}}, {0, 1, 2, 4}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        zemBufferColumnList list;
        list.Load(Columns(5), false);
        for (const auto& [row, ctrl, shift] : cases[i].clicks)
            list.SelectRow(row, ctrl, shift);
        EXPECT_EQ(cases[i].selected, Selected(list)) << i;
    }
}

// A draft keeps every text as typed, however it is made; a view that is not
// one of drafts gives none rather than a buffer of made-up values.
TEST(zemBufferRules, Drafts_ComeBackFromTheirViewAndOnlyFromOne)
{
    zemBufferDraft draft;
    // Holds a real tab and a real line break next to a backslash followed by n, so the view must
    // keep control characters and their written forms apart. The last character takes four bytes
    // in UTF-8 and needs two units where wchar_t has 16 bits.
    draft.form.name = wxString::FromUTF8("Tab\there\\n, line\nend \xF0\x9F\x98\x80");
    draft.form.ram = true;
    draft.form.rowsText = "12";
    draft.form.readText = "1O0"; // as typed: the check refuses it once the buffer is enabled
    draft.form.writeText = "";
    draft.form.timeIndex = true;
    draft.fixedTexts = true;
    draft.form.columns = Columns(3);
    // A backslash and a t, which must not come back as a tab.
    draft.form.columns[1].units = "\\t";
    // The second draft is left at its defaults, so a buffer without columns has to survive the
    // trip too.
    const std::map<int, zemBufferDraft> drafts{{2, draft}, {39, zemBufferDraft()}};
    const wxString view = zemBufferDraftsView(drafts);
    const std::map<int, zemBufferDraft> back = zemBufferDraftsOfView(view);
    ASSERT_EQ(2u, back.size());
    // The map is const, so at() is used; a missing number throws and fails the test instead of
    // quietly adding an empty draft.
    const zemBufferForm& f = back.at(2).form;
    EXPECT_EQ(draft.form.name, f.name);
    EXPECT_TRUE(f.ram);
    EXPECT_EQ("12", f.rowsText);
    EXPECT_EQ("1O0", f.readText);
    EXPECT_EQ("", f.writeText);
    EXPECT_TRUE(f.timeIndex);
    EXPECT_TRUE(back.at(2).fixedTexts);
    ASSERT_EQ(3u, f.columns.size());
    EXPECT_EQ("\\t", f.columns[1].units);
    EXPECT_EQ(draft.form.columns[2].type, f.columns[2].type);
    EXPECT_TRUE(back.at(39).form.columns.empty());

    // Includes the good view with its last field cut off and with one field too many. The result
    // must be completely empty each time, so a draft that could still be read is dropped together
    // with the damaged one.
    for (const wxString& broken : {wxString(), wxString("x"), view.BeforeLast('\t'), view + "\t1", wxString("1\t40"),
                                   wxString("41"), view.Mid(1)})
        EXPECT_TRUE(zemBufferDraftsOfView(broken).empty()) << broken;
}
