/*
 * Fills a zemEventView from a fixture unit holding four events and reads the list's columns back,
 * to check the starting order, the orders after header clicks and the column autosizing. The steps
 * share one view, so the second click sorts a list that the first has already reordered.
 */
#include <gtest/gtest.h>

#include "common/zemCommon.h"
#include "views/zemEventView.h"
#include "zemRecordViewFixture.h"

TEST(zemEventView, NewestFirstAndEqualNumbersByTime)
{
    ZEM_REQUIRE_GUI();
    zemRecordSourceUnit unit;
    unit.events = {CEventItem::Create(2, zemViewTime(3, 8), "b"), CEventItem::Create(1, zemViewTime(2, 8), "c"),
                   CEventItem::Create(2, zemViewTime(1, 8), "a"), CEventItem::Create(3, wxDateTime(), "d")};
    zemViewFrame frame;
    auto* view = new zemEventView(&unit, frame.frame);
    ASSERT_TRUE(view->Reload());
    EXPECT_EQ((std::vector<wxString>{"b", "c", "a", "d"}), zemListColumn(view, 2)) << "newest first, no time last";
    EXPECT_EQ(zemFormatDateTime(zemViewTime(3, 8), 0x80), zemListColumn(view, 1)[0]);

    // Number 2 occurs twice, so time settles the tie: "a" comes before the later "b".
    zemClickColumn(view, 0);
    EXPECT_EQ((std::vector<wxString>{"1", "2", "2", "3"}), zemListColumn(view, 0));
    EXPECT_EQ((std::vector<wxString>{"c", "a", "b", "d"}), zemListColumn(view, 2));
    zemClickColumn(view, 2);
    EXPECT_EQ((std::vector<wxString>{"a", "b", "c", "d"}), zemListColumn(view, 2));

    // "Event" is wider as a header than any of its one-letter cells: the header's width stays.
    zemListReportList* list = view->GetList();
    const int kept = list->GetColumnWidth(2);
    // -2 takes the header into account, -1 only the cells.
    list->SetColumnWidth(2, -2);
    EXPECT_EQ(list->GetColumnWidth(2), kept);
    list->SetColumnWidth(2, -1);
    EXPECT_LT(list->GetColumnWidth(2), kept);
}
