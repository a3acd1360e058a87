/*
 * Checks how the id list's columns turn into text for the grid and for saved files, without
 * opening a window. List text is made from an ordered column list, a function that finds the id of
 * a row, and an optional selection; the fixture's dictionary supplies the ids. The model test puts
 * the same column list under the grid's lookup model, which shows either the pool or a search
 * result.
 */
#include "zemIdWidgetFixture.h"

#include "ui/idwidgets/zemIDListColumns.h"

namespace
{
class zemIDListColumnsTest : public zemIdWidgetFixture
{
protected:
    // Rows past the end give null instead of an address outside the pool.
    zemIdType* Pool(size_t row) { return row < m.GetIdPoolCount() ? &m.GetIdPool()[row] : nullptr; }
    // A null selection writes all rows, whereas a selection with nothing set writes only the
    // header.
    wxString Text(const std::vector<zemIDListColumn>& columns, size_t rows, const zemGridSelection* selected)
    {
        return zemIdListText(
            columns, rows, [this](size_t row) { return Pool(row); }, selected, nullptr);
    }
};
} // namespace

TEST_F(zemIDListColumnsTest, DefaultColumns_NineKindsFiveShown)
{
    const std::vector<zemIDListColumn> columns = zemDefaultIdListColumns();
    ASSERT_EQ(9u, columns.size());
    wxString shown;
    for (size_t i = 0; i < columns.size(); ++i)
    {
        // In the default list a column's position equals its kind, so columns[3] below is Unique
        // Name, kind 3.
        EXPECT_EQ(int(i), columns[i].kind);
        if (columns[i].shown)
            shown += columns[i].title + "/";
    }
    EXPECT_EQ("#/Display Name/Unique Name/Units/Description/", shown);
    EXPECT_EQ(284, columns[3].width);
}

TEST_F(zemIDListColumnsTest, ListText_TabsBetweenTitlesCrLfBetweenLinesNoneAtTheEnd)
{
    std::vector<zemIDListColumn> columns = zemDefaultIdListColumns();
    const wxString header = "#\tDisplay Name\tUnique Name\tUnits\tDescription\r\n";
    const wxString flow = "1\tFlow rate\tid_flow\t\tDisplay id_flow";
    const wxString press = "2\tPressure\tid_press\tbar\tDisplay id_press";
    zemGridSelection none;
    none.Reset(2);
    zemGridSelection second;
    second.Reset(2);
    second.Set(1, true);

    EXPECT_EQ(header + flow + "\r\n" + press, Text(columns, 2, nullptr));
    EXPECT_EQ(header, Text(columns, 2, &none)) << "nothing selected: the header and its line end";
    // Row 1 follows the header directly; the skipped row 0 leaves no blank line.
    EXPECT_EQ(header + press, Text(columns, 2, &second));

    // The list's order and shown flags decide; the unshown title is left out.
    std::swap(columns[0], columns[3]);
    columns[1].shown = false;
    columns[4].shown = false;
    EXPECT_EQ("Unique Name\t#\tDescription\r\nid_flow\t1\tDisplay id_flow", Text(columns, 1, nullptr));

    for (zemIDListColumn& column : columns)
        column.shown = false;
    // The header and three rows make four empty lines, with three line ends between them.
    EXPECT_EQ("\r\n\r\n\r\n", Text(columns, 3, nullptr)) << "no shown column: line ends only";
}

TEST_F(zemIDListColumnsTest, ColumnText_ByKindInTheGridAndInFiles)
{
    zemIdType* press = Id("id_press");
    // Grid and file text differ only for kind 7, where the grid adds markup. Kinds -1 and 9 lie
    // outside 0 to 8 and give an error text.
    struct Case
    {
        int kind;
        const char* grid;
        const char* file;
    } const cases[] = {
        {0, "2", "2"},
        {1, "Pressure", "Pressure"},
        {2, "Pressure", "Pressure"},
        {3, "id_press", "id_press"},
        {4, "bar", "bar"},
        {5, "Float", "Float"},
        {6, "4", "4"},
        {7, "<sub>Display id_press", "Display id_press"},
        {9, "IDLIST Error[1]", "IDLIST Error[1]"},
        {-1, "IDLIST Error[1]", "IDLIST Error[1]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(c.grid, zemIdColumnText(*press, c.kind, nullptr, true));
        EXPECT_EQ(c.file, zemIdColumnText(*press, c.kind, nullptr, false));
    }
    // Kind 8 stands apart from the table because only the start of its text is checked.
    EXPECT_TRUE(zemIdColumnText(*press, 8, nullptr, true).StartsWith("<sub>"));
}

TEST_F(zemIDListColumnsTest, ColumnText_AnElementShowsItsIndex)
{
    // Elements of a repeated group.
    m.AddGroup("G");
    m.AddId(rows.Row(20, "id_array"));
    m.RepeatGroup(3);
    zemIdType* element = m.FindById(20, 2);
    // Stops the test before the pointer is used below if the element was not made.
    ASSERT_TRUE(element && element->IsElement());
    EXPECT_EQ("20[2]", zemIdColumnText(*element, zemIDCOL_NUMBER, nullptr, false));
}

TEST_F(zemIDListColumnsTest, LocaleText_UnrepresentableCharactersBecomeQuestionMarks)
{
    // The tests run in the C locale: 7-bit characters only.
    EXPECT_EQ("id\tx\r\n", zemToLocale8Bit("id\tx\r\n"));
    // The literal is split because a "b" straight after \xA9 would be read as another hex digit.
    // The two bytes C3 A9 are one character and give one question mark.
    EXPECT_EQ("a?b", zemToLocale8Bit(wxString::FromUTF8("a\xC3\xA9"
                                                        "b")));
    // Four bytes, again one character and one question mark.
    EXPECT_EQ("?", zemToLocale8Bit(wxString::FromUTF8("\xF0\x9F\x98\x80")));
}

TEST_F(zemIDListColumnsTest, LookupModel_ShownColumnsOverPoolOrResult)
{
    std::vector<zemIDListColumn> columns = zemDefaultIdListColumns();
    // The model is given the address of the list, and RebuildColumns reads it again later, so the
    // list must outlive the model.
    zemIDLookupGridInfo model(nullptr, m.GetIdPool(), int(m.GetIdPoolCount()), &columns);
    ASSERT_EQ(5u, model.columns.size());
    // Maps grid columns to kinds: grid column 2 is kind 3, Unique Name.
    EXPECT_EQ((std::vector<int>{0, 1, 3, 4, 7}), model.GetColumnMap());
    EXPECT_EQ("Unique Name", model.columns[2].title);
    EXPECT_EQ(284, model.columns[2].width);
    EXPECT_EQ(int(m.GetIdPoolCount()), model.GetRowCount());
    EXPECT_EQ("id_press", model.GetCellText(2, 1));
    EXPECT_EQ("<sub>Display id_flow", model.GetCellText(4, 0));

    const std::vector<zemIdType*> result = {Id("id_temp")};
    model.SetSearchResult(&result, 1, &columns);
    EXPECT_TRUE(model.IsSearchMode());
    EXPECT_EQ(1, model.GetRowCount());
    EXPECT_EQ("id_temp", model.GetCellText(2, 0));
    // The pool does have a row 1, but in search mode the result alone sets the limit.
    EXPECT_EQ(wxString(), model.GetCellText(2, 1)) << "past the result";

    columns[0].shown = false;
    // Picks up the changed flag: with # hidden, Display Name moves to column 0.
    model.RebuildColumns();
    EXPECT_EQ("Display Name", model.columns[0].title);
    // Starts with a letter to show that the text is appended, not replaced.
    wxString text = "x";
    model.AppendCellText(*Id("id_temp"), zemIDCOL_DESCRIPTION, text);
    EXPECT_EQ("xDisplay id_temp", text) << "files get the text without the grid's markup";
}
