/*
 * Hosts the data log page in a frame, drives its row list and editor as a user would, and checks
 * what the controls show, what Validate refuses and what Store leaves in the setup. Most cases
 * first put log blocks into the setup, then host the page, edit through the controls, and read the
 * page's slots or, after Store, the setup's blocks. An edit travels from the editor's fields to
 * the slot of the shown row and from there, on Store, to a block. A message recorder usually goes
 * up before the page, because hosting alone can already raise a box.
 */
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include "common/html/zemHtmlStaticText.h"
#include "ids/zemFCIdManager.h"
#include "pages/logging/zemLogSetupList.h"
#include "pages/logging/zemLogSetupPage.h"
#include "pages/logging/zemLoggingPage.h"
#include "ui/controls/zemIntervalControl.h"
#include "ui/idwidgets/zemIDComboBox.h"
#include "ui/idwidgets/zemIDList.h"
#include "ui/idwidgets/zemIDTree.h"
#include "zemLoggingPagesFixture.h"

namespace
{
class zemLoggingPageTest : public zemLoggingPagesFixture
{
protected:
    zemLoggingPage* HostPage(bool readOnly = false)
    {
        return Host<zemLoggingPage>(16, "zemLoggingPage", "Data Logs", readOnly);
    }
    // The label as painted holds red text.
    static bool ShowsRed(zemHtmlStaticText* label)
    {
        // The label is drawn into a bitmap of its own size, so the answer does not depend on what
        // is on the screen.
        const wxSize size = label->GetSize();
        wxBitmap bitmap(size);
        {
            // The inner scope ends the device context before the bitmap is read; a bitmap still
            // selected into one should not be converted.
            wxMemoryDC dc(bitmap);
            label->Render(dc, size);
        }
        const wxImage image = bitmap.ConvertToImage();
        // One matching pixel is enough. Pure red (255, 0, 0) counts, while black text, a grey
        // background or a pale antialiased edge such as (255, 120, 120) does not.
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 80 && image.GetBlue(x, y) < 80)
                    return true;
        return false;
    }
    // Rows come back in ascending order whatever order they were selected in, so tests can compare
    // with a plain sorted list.
    std::vector<int> SelectedRows(zemLogSetupList* list)
    {
        std::vector<int> rows;
        for (int r = 0; r < list->GetRowCount(); ++r)
            if (list->IsRowSelected(r))
                rows.push_back(r);
        return rows;
    }
};

TEST_F(zemLoggingPageTest, FreeSlot_ShowsTheNewLogDefaultsAndOnlyTheIdChoiceEnabled)
{
    zemIdType* id = Loggable(9001);
    zemMessageRecorder boxes;
    zemLoggingPage* page = HostPage();
    zemLogSetupList* list = page->GetList();
    ASSERT_EQ(60, list->GetRowCount());
    EXPECT_EQ("Log (SD) 1", list->GetLabel(0));
    EXPECT_EQ("Log (SD) 60", list->GetLabel(59));
    // Nothing has been selected by the test yet: hosting the page leaves row 0 chosen and its slot
    // in the editor.
    EXPECT_EQ((std::vector<int>{0}), SelectedRows(list));

    zemLogSetupPage* editor = page->GetEditor();
    EXPECT_EQ(0, editor->GetCurrentSlot());
    EXPECT_EQ("Log (SD) 1", editor->GetNameField()->GetValue());
    EXPECT_EQ("10", editor->GetRecordsField()->GetValue());
    EXPECT_EQ(9, editor->GetIntervalControl()->GetInterval());
    EXPECT_EQ("100", editor->GetReadField()->GetValue());
    EXPECT_EQ("0", editor->GetWriteField()->GetValue());
    EXPECT_EQ("0 Bytes", editor->GetSizeField()->GetValue());
    EXPECT_FALSE(editor->GetSizeField()->IsEnabled());
    EXPECT_FALSE(editor->GetCycleTotalField()->IsEnabled());
    // The slot holds no ids yet, so there is nothing to configure; the tree and the id list stay
    // enabled as the way in. The element type is spelled out because the controls are of different
    // classes.
    for (wxWindow* control : std::initializer_list<wxWindow*>{
             editor->GetNameField(), editor->GetRecordsField(), editor->GetReadField(), editor->GetWriteField(),
             editor->GetIntervalControl(), editor->GetOnChangeChooser()})
        EXPECT_FALSE(control->IsEnabled()) << control->GetId();
    EXPECT_TRUE(editor->GetTree()->IsEnabled());
    EXPECT_TRUE(editor->GetIdList()->IsEnabled());
    EXPECT_TRUE(editor->GetTree()->FindItem(id).IsOk()) << "the tree offers the loggable ids";

    // An id from the tree's "ID List" entry enables the rest and counts its size.
    ASSERT_TRUE(editor->GetIdList()->ReceiveIds({id}));
    EXPECT_TRUE(editor->GetNameField()->IsEnabled());
    EXPECT_TRUE(editor->GetOnChangeChooser()->IsEnabled());
    // A record takes 16 bytes plus 8 for this one id, 24 in all, and the default is 10 records.
    EXPECT_EQ("240 Bytes", editor->GetSizeField()->GetValue()); // (8 + 16) x 10
    EXPECT_TRUE(boxes.Boxes().empty());

    // Up to here the new log lives in the page. Store makes a block for slot 0 alone, as the other
    // 59 slots have no ids.
    page->Store();
    ASSERT_EQ(1u, Logs().size());
    zemLogBlock* log = Logs()[0];
    // References count from 0 while the labels count from 1, so "Log (SD) 1" is stored as
    // reference 0.
    EXPECT_EQ(0, log->reference);
    EXPECT_EQ("Log (SD) 1", log->setupName);
    EXPECT_EQ(10u, log->numberOfRecords);
    EXPECT_EQ(9, log->intervalType);
    EXPECT_EQ(100, log->readAccess);
    EXPECT_EQ(0, log->writeAccess);
    EXPECT_EQ(0, log->onChangeId.GetIdNumber());
}

TEST_F(zemLoggingPageTest, Rows_ShowStoredLogsAndAnEmptiedLogGoesWithItsBlock)
{
    // References 0 and 2 leave a gap, so row 1 has to fall back to its default label instead of
    // showing the next stored log.
    AddLog(0, "Hourly flow", LoggableIds(9001, 2), 50);
    AddLog(2, "Daily", LoggableIds(9003, 1));
    zemLoggingPage* page = HostPage();
    zemLogSetupList* list = page->GetList();
    EXPECT_EQ("Hourly flow", list->GetLabel(0));
    EXPECT_EQ("Log (SD) 2", list->GetLabel(1));
    EXPECT_EQ("Daily", list->GetLabel(2));
    zemLogSetupPage* editor = page->GetEditor();
    EXPECT_EQ("Hourly flow", editor->GetNameField()->GetValue());
    EXPECT_EQ("50", editor->GetRecordsField()->GetValue());
    EXPECT_EQ(2u, editor->GetIdList()->GetIdReferences().size());

    // Removing the last id and choosing another row empties the slot.
    list->SelectRow(2, true, false, false);
    editor->GetIdList()->Clear();
    list->SelectRow(0, true, false, false);
    EXPECT_EQ("Log (SD) 3", list->GetLabel(2));
    // The slot is looked at after row 0 was chosen, since leaving row 2 is the step that takes
    // over the cleared id list.
    EXPECT_EQ(nullptr, page->GetSlots().Get(2));
    page->Store();
    // Store has to remove the block of the emptied slot as well as write the remaining one.
    EXPECT_EQ(nullptr, LogNamed("Daily"));
    EXPECT_NE(nullptr, LogNamed("Hourly flow"));
}

TEST_F(zemLoggingPageTest, SelectionAndMoves_FollowTheGridRulesAndNumberTheStoredLogs)
{
    // Logs L0 to L5 fill rows 0 to 5; rows 6 to 59 stay free and take part in selection and moves
    // too.
    for (uint16_t n = 0; n < 6; ++n)
        AddLog(n, wxString::Format("L%u", n), LoggableIds(9001, 1));
    zemMessageRecorder boxes;
    zemLoggingPage* page = HostPage();
    zemLogSetupList* list = page->GetList();

    list->SelectRow(3, true, false, false);
    // The third argument acts like the Ctrl key and the fourth like Shift: from row 3, Shift on
    // row 7 selects 3 to 7, and Ctrl on row 5 then takes 5 out again.
    list->SelectRow(7, true, false, true);
    EXPECT_EQ((std::vector<int>{3, 4, 5, 6, 7}), SelectedRows(list));
    list->SelectRow(5, true, true, false);
    EXPECT_EQ((std::vector<int>{3, 4, 6, 7}), SelectedRows(list));

    // The first case moves a block of two rows by one. The other two stand at an edge: rows 0 and
    // 1 cannot go up and row 59 cannot go down, so rows and selection stay put.
    const struct
    {
        std::vector<int> selected;
        bool up;
        std::vector<int> after;
    } cases[] = {
        {{2, 3}, true, {1, 2}},
        {{0, 1}, true, {0, 1}},
        {{59}, false, {59}},
    };
    for (const auto& c : cases)
    {
        // Reloads the setup, so the moves of one case do not carry over into the next.
        page->Extract();
        list->SelectRow(c.selected[0], false, false, false);
        for (size_t i = 1; i < c.selected.size(); ++i)
            list->SelectRow(c.selected[i], false, true, false);
        // Remembered before the move, so the test can tell that the log travelled with the
        // selection: "L2" from row 2 must show in row 1 afterwards.
        const wxString moved = list->GetLabel(c.selected[0]);
        if (c.up)
            list->MoveUp();
        else
            list->MoveDown();
        EXPECT_EQ(c.after, SelectedRows(list)) << c.selected[0];
        EXPECT_EQ(moved, list->GetLabel(c.after[0])) << c.selected[0];
    }

    // Row 5 up five times: it shows in row 0 and the others one lower.
    page->Extract();
    // L5 changes places with the row above at each step, 5 to 4 and on to 0, which pushes L0 to L4
    // down to rows 1 to 5.
    list->SelectRow(5, true, false, false);
    for (int i = 0; i < 5; ++i)
        list->MoveUp();
    EXPECT_EQ("L5", list->GetLabel(0));
    EXPECT_EQ("L0", list->GetLabel(1));
    EXPECT_EQ("L4", list->GetLabel(5));
    // Store numbers the logs by the row they ended in, not by the reference they were loaded with.
    page->Store();
    EXPECT_EQ(0, LogNamed("L5")->reference);
    EXPECT_EQ(1, LogNamed("L0")->reference);
    EXPECT_EQ(5, LogNamed("L4")->reference);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(zemLoggingPageTest, CycleLogs_OverTheLimitAreShownRedAndRefused)
{
    // (8 + 8 + 16) x 18,750 and (8 + 16) x 25,000: 600,000 bytes each.
    AddLog(0, "Fast", LoggableIds(9001, 2), 18750, 1);
    // The last argument, 1, is the interval that makes a log cycle-based. Each log alone is within
    // 1,048,576 bytes; together they are 1,200,000, so the check has to add up the slots and not
    // look at the shown one alone.
    AddLog(1, "Faster", LoggableIds(9001, 1), 25000, 1);
    zemMessageRecorder boxes;
    zemLoggingPage* page = HostPage();
    zemLogSetupPage* editor = page->GetEditor();
    // Showing row 0 with messages tells the user.
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Cycle log size exceeded", boxes.Boxes()[0].caption);
    EXPECT_EQ("A maximum of 1048576 bytes can used for cycle-based logs.", boxes.Boxes()[0].message);
    EXPECT_EQ("1200000", editor->GetCycleTotalField()->GetValue());
    EXPECT_TRUE(ShowsRed(editor->GetCycleLabel()));
    // Changing the record count updates the total without a message.
    editor->GetRecordsField()->SetValue("24000");
    // Row 0 has two ids, so 32 x 24,000 = 768,000 bytes, plus 600,000 of the other log. SetValue
    // sends a text event, which ChangeValue would not, and that lets the total follow the typing.
    EXPECT_EQ("1368000", editor->GetCycleTotalField()->GetValue());
    EXPECT_EQ(1u, boxes.Boxes().size());

    EXPECT_FALSE(page->Validate());
    ASSERT_EQ(2u, boxes.Boxes().size());
    EXPECT_EQ("Cycle log size exceeded", boxes.Boxes()[1].caption);

    // Exactly 1,048,576 bytes together pass.
    editor->GetRecordsField()->SetValue(wxString::Format("%d", (1048576 - 600000) / 32));
    // (1,048,576 - 600,000) / 32 is 14,018 with no remainder, so the sum meets the limit exactly.
    // The limit itself is still allowed.
    EXPECT_EQ("1048576", editor->GetCycleTotalField()->GetValue());
    EXPECT_FALSE(ShowsRed(editor->GetCycleLabel()));
    EXPECT_TRUE(page->Validate());
    EXPECT_EQ(2u, boxes.Boxes().size());
}

// Regression: an access text that was no number was stored as level 0.
TEST_F(zemLoggingPageTest, Fields_ATextTheLogCannotHoldIsRefusedInItsFieldAndNeverStored)
{
    // Regression: Num. Records "abc" stored 0 records and a read access of
    // 70000 stored 4464, also when the user only chose another row.
    AddLog(0, "Hourly flow", LoggableIds(9001, 1), 50)->readAccess = 300;
    zemMessageRecorder boxes;
    zemLoggingPage* page = HostPage();
    zemLogSetupPage* editor = page->GetEditor();
    wxTextCtrl* records = editor->GetRecordsField();
    wxTextCtrl* read = editor->GetReadField();
    wxTextCtrl* write = editor->GetWriteField();
    // In each pair the message comes first and the caption second, the order in which the loop
    // reads c.box.
    const char* const recordsNo[] = {"Num. Records is not an integer.", "Non-integral record count"};
    const char* const readNo[] = {"Read access is not an integer.", "Non-integral read access"};
    const char* const writeNo[] = {"Write access is not an integer.", "Non-integral write access"};
    const char* const readRange[] = {"Read access is not between 0 and 65535.", "Read access out of range"};
    const char* const writeRange[] = {"Write access is not between 0 and 65535.", "Write access out of range"};
    // The record count has one message for all bad input, so "-1" and 4294967296, one past the
    // largest 32-bit value, count as no integer. The access fields tell the two apart: "1.5" is no
    // integer, while "-1", "70000" and "65536" are integers outside 0 to 65535. Cut to 16 bits,
    // 70000 would become 70000 - 65536 = 4464.
    const struct
    {
        wxTextCtrl* field;
        const char* text;
        const char* const* box;
    } cases[] = {
        {records, "abc", recordsNo},
        {records, "", recordsNo},
        {records, "12abc", recordsNo},
        {records, "-1", recordsNo},
        {records, "4294967296", recordsNo},
        {read, "abc", readNo},
        {read, "", readNo},
        {read, "-1", readRange},
        {read, "1.5", readNo},
        {read, "70000", readRange},
        {write, "x", writeNo},
        {write, "65536", writeRange},
    };
    for (const auto& c : cases)
    {
        // Puts good text back into all three fields, so the one bad text of this case decides
        // which message appears. ChangeValue sends no text event; the refusal must therefore come
        // from Validate reading the fields.
        records->ChangeValue("50");
        read->ChangeValue("300");
        write->ChangeValue("0");
        c.field->ChangeValue(c.text);
        // Counted anew for each case, because the refused row change at the end of the previous
        // case may have added a box of its own.
        const size_t before = boxes.Boxes().size();
        EXPECT_FALSE(page->Validate()) << c.text;
        ASSERT_EQ(before + 1, boxes.Boxes().size()) << c.text;
        EXPECT_EQ(c.box[0], boxes.Boxes().back().message) << c.text;
        EXPECT_EQ(c.box[1], boxes.Boxes().back().caption) << c.text;
        EXPECT_EQ(wxWindow::FindFocus(), c.field) << c.text;
        // Another row is refused as well: the log keeps what it had.
        page->GetList()->SelectRow(1, true, false, false);
        // The current slot must still be 0 with the bad text in its field, so the user can correct
        // it.
        EXPECT_EQ(0, editor->GetCurrentSlot()) << c.text;
        EXPECT_EQ(c.text, c.field->GetValue());
        EXPECT_EQ(50u, page->GetSlots().Get(0)->numberOfRecords) << c.text;
        EXPECT_EQ(300, page->GetSlots().Get(0)->readAccess) << c.text;
    }
    // The largest values the fields accept, 2^32 - 1 and 65535, must pass and arrive in the block
    // without being cut.
    records->ChangeValue("4294967295");
    read->ChangeValue("65535");
    write->ChangeValue("5");
    EXPECT_TRUE(page->Validate());
    page->Store();
    EXPECT_EQ(4294967295u, LogNamed("Hourly flow")->numberOfRecords);
    EXPECT_EQ(65535, LogNamed("Hourly flow")->readAccess);
    EXPECT_EQ(5, LogNamed("Hourly flow")->writeAccess);
}

TEST_F(zemLoggingPageTest, Print_OverviewThenEachLogWithAtLeastFiveRows)
{
    AddLog(0, "Two ids", LoggableIds(9001, 2), 100);
    // Interval 17 together with option 22 is what prints further down as "Monthly on the 22nd day
    // of the month".
    AddLog(4, "Twelve ids", LoggableIds(9010, 12), 10, 17)->intervalOption = 22;
    AddLog(7, "Cycle", LoggableIds(9001, 1), 10, 1);
    zemMessageRecorder boxes;
    zemLoggingPage* page = HostPage();
    // The report is made by Create and has to be given back through Delete, hence the custom
    // deleter; it also runs when an ASSERT leaves the test early.
    std::unique_ptr<zemReport, void (*)(zemReport*)> report(zemReport::Create(), &zemReport::Delete);
    page->Print(report.get(), nullptr);

    std::vector<wxString> keys;
    for (zemReportTocEntry* entry : report->GetContents())
        keys.push_back(entry->unique);
    // The keys after the overview carry the row number counted from 1, so references 0, 4 and 7
    // give 1, 5 and 8.
    EXPECT_EQ((std::vector<wxString>{"LOGSTATS", "LOGSD1", "LOGSD5", "LOGSD8"}), keys);
    EXPECT_TRUE(report->GetContents()[0]->line.EndsWith("Log data memory overview:"));
    EXPECT_TRUE(report->GetContents()[2]->line.EndsWith("Twelve ids"));

    const auto rows = Rows(*report);
    // Used: the two SD-card logs, 3,200 + 1,120 bytes; free: less a block each.
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ((std::vector<wxString>{"Total Memory:", "14.051 MB"}), rows[0]);
    // (2 x 8 + 16) x 100 = 3,200 and (12 x 8 + 16) x 10 = 1,120 make 4,320 bytes, or 4.219 KB. The
    // cycle log prints as RAM based and is left out here, yet it counts among the three active
    // logs.
    EXPECT_EQ((std::vector<wxString>{"Used Memory:", "4.219 KB"}), rows[1]);
    EXPECT_EQ((std::vector<wxString>{"Free Memory:", "13.922 MB"}), rows[2]);
    EXPECT_EQ((std::vector<wxString>{"Number of Active Logs:", "3"}), rows[3]);

    // A heading row, then max(5, ids) rows per log.
    ASSERT_EQ(4u + 1 + 5 + 1 + 12 + 1 + 5, rows.size());
    // The first log has its heading at 4 and rows 5 to 9, the second its heading at 10 and rows 11
    // to 22, the third its heading at 23 and rows 24 to 28. The indexes below follow from this.
    EXPECT_EQ((std::vector<wxString>{" ", "Logged IDs"}), rows[4]);
    EXPECT_EQ("Log Interval:", rows[5][0]);
    EXPECT_EQ("Hour", rows[5][1]);
    EXPECT_EQ("Maximum Number of Records:", rows[7][0]);
    EXPECT_EQ("100", rows[7][1]);
    // 3,200 bytes / 1,024 = 3.125 KB.
    EXPECT_EQ("3.125 KB", rows[8][1]);
    EXPECT_EQ("SD Card", rows[9][1]);
    EXPECT_EQ("Monthly on the 22nd day of the month", rows[11][1]);
    // The twelfth id, 9010 + 11 = 9021, stands in the second log's last row. The settings fill
    // five rows, so the first two cells are blank this far down.
    EXPECT_EQ((std::vector<wxString>{"", "", t->Ids().FindById(9021, 0)->GetFullName()}), rows[22]);
    EXPECT_EQ("RAM Based", rows[28][1]);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(zemLoggingPageTest, ReadOnly_ShowsTheBannerAboveTheEditor)
{
    zemLoggingPage* page = HostPage(true);
    ASSERT_NE(nullptr, page->GetEditor()->GetBanner());
    EXPECT_EQ("This page is readonly, any changes made will be ignored!", page->GetEditor()->GetBanner()->GetLabel());
    EXPECT_TRUE(page->IsReadOnly());
}
} // namespace

namespace
{
// Regression: storing an unchanged page again changed the setup, so closing
// after an upload asked to discard changes.
TEST_F(zemLoggingPageTest, Store_AgainWithoutChangesLeavesTheSetupAsItWas)
{
    AddLog(3, "Hourly flow", LoggableIds(9001, 2), 50);
    zemMessageRecorder boxes;
    zemLoggingPage* page = HostPage();
    // The editor shows row 0, which is free because the stored log sits in row 3, so the id starts
    // a second log. The id is looked up first and made only if it does not exist yet.
    page->GetEditor()->GetIdList()->ReceiveIds(
        {t->Ids().FindById(9005, 0) ? t->Ids().FindById(9005, 0) : Loggable(9005)});
    ASSERT_TRUE(page->Validate());
    page->Store();
    // Taken after the first Store, which does change the setup by adding the new log; from here on
    // the digest must not move.
    const wxString stored = Current().GetContentDigest();
    ASSERT_FALSE(stored.empty());
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(page->Validate());
        page->Store();
        EXPECT_EQ(stored, Current().GetContentDigest()) << i;
    }
    // Loading the stored setup and storing it again must be neutral as well, not just repeating
    // Store on the same slots.
    page->Extract();
    page->Store();
    EXPECT_EQ(stored, Current().GetContentDigest());
    EXPECT_EQ(2u, Logs().size());
}
} // namespace

namespace
{
// Regression: a new log the setup had no room for was dropped without a word at Store.
TEST_F(zemLoggingPageTest, Validate_RefusesANewLogTheSetupHasNoRoomFor)
{
    zemIdType* id = Loggable(9001);
    // Uses up the free blocks with logs of reference 100. That lies beyond the 60 rows, so the
    // page still shows free slots while the setup has no block left.
    while (zemFreeBlockCount(Current()) > 0)
        AddLog(100, "Outside", {});
    zemMessageRecorder boxes;
    zemLoggingPage* page = HostPage();
    // A full setup alone is no reason to refuse; it becomes one when a slot needs a new block.
    EXPECT_TRUE(page->Validate());
    ASSERT_TRUE(page->GetEditor()->GetIdList()->ReceiveIds({id}));
    EXPECT_FALSE(page->Validate());
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Setup full", boxes.Boxes()[0].caption);
    EXPECT_NE(nullptr, page->GetSlots().Get(0)) << "the log stays the page's";
}
} // namespace

namespace
{
// Extract again drops what the editor showed: nothing of it reaches the new slots.
TEST_F(zemLoggingPageTest, Extract_AgainLoadsTheSetupWithoutTheEditorsEdits)
{
    zemLogBlock* block = AddLog(0, "Stored", LoggableIds(9001, 1), 20);
    zemMessageRecorder boxes;
    zemLoggingPage* page = HostPage();
    page->GetEditor()->GetNameField()->ChangeValue("Typed");
    page->GetEditor()->GetRecordsField()->ChangeValue("99");
    // Written straight into the setup's block after the page has loaded it, so the new name can
    // reach the controls through the second Extract alone.
    block->setupName = "Changed";
    page->Extract();
    EXPECT_EQ("Changed", page->GetSlots().Get(0)->setupName);
    // 20 is the stored count; 99 here would mean that Extract first saved the editor into a slot.
    EXPECT_EQ(20u, page->GetSlots().Get(0)->numberOfRecords);
    EXPECT_EQ("Changed", page->GetEditor()->GetNameField()->GetValue());
    EXPECT_EQ("Changed", page->GetList()->GetLabel(0));
}
} // namespace

TEST_F(zemLoggingPageTest, Tree_ItsRowsSpanTheWholeTree)
{
    // Regression: the one column kept its 100 pixels, "Temperature" read "Tem".
    Loggable(9001);
    zemLoggingPage* page = HostPage();
    ExpectRowsSpanTheTree(page, page->GetEditor()->GetTree());
}

namespace
{
// Regression: the name field's typing limit was set before the stored name
// was shown, and GTK refused a longer name whole: leaving the log stored "",
// and a formula that named the log no longer passed the check.
TEST_F(zemLoggingPageTest, Roads_AStoredSetupNameOfAnyLengthIsShownAndStoredAsItWas)
{
    // Each case uses a letter of its own, so a lookup by name cannot find a log of an earlier
    // case.
    const struct
    {
        wxString name;
        wxString shown, afterOtherRow, stored; // what each road gives
    } cases[] = {
        {std::string(49, 'a'), std::string(49, 'a'), std::string(49, 'a'), std::string(49, 'a')},
        {std::string(50, 'b'), std::string(50, 'b'), std::string(50, 'b'), std::string(50, 'b')},
        {std::string(64, 'c'), std::string(64, 'c'), std::string(64, 'c'), std::string(64, 'c')},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name.utf8_string());
        AddLog(0, c.name, LoggableIds(9001, 1));
        AddLog(1, "Other", LoggableIds(9002, 1));
        zemLoggingPage* page = HostPage();
        zemLogSetupList* list = page->GetList();
        EXPECT_EQ(c.name, list->GetLabel(0));
        EXPECT_EQ(c.shown, page->GetEditor()->GetNameField()->GetValue());
        // Leaving row 0 takes the name from the field into the slot, and coming back shows it from
        // there; a name cut or lost on the way would show in the next check.
        list->SelectRow(1, true, false, false);
        list->SelectRow(0, true, false, false);
        EXPECT_EQ(c.afterOtherRow, page->GetEditor()->GetNameField()->GetValue());
        EXPECT_TRUE(page->Validate());
        page->Store();
        // The pointer is null if either log is missing, so the one check below covers both.
        const zemLogBlock* log = LogNamed("Other") ? LogNamed(c.stored) : nullptr;
        EXPECT_NE(nullptr, log);
        // Takes the page out of the frame before the next case hosts its own: the sizer goes
        // first, then the page, and the yield lets pending events run.
        t->frame->SetSizer(nullptr);
        page->Destroy();
        wxYield();
        // The setup is shared by the cases, so their logs are removed here. RemoveBlock hands the
        // block back, which leaves the delete to the caller; the inner loop also catches logs of
        // the same name.
        for (const wxString& name : {wxString("Other"), c.stored, c.name})
            while (zemLogBlock* gone = LogNamed(name))
            {
                Current().RemoveBlock(gone);
                delete gone;
            }
    }
}
} // namespace
