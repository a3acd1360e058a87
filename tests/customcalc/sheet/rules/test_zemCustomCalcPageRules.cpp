/*
 * Checks what the sheet page decides and how sheets travel between the setup, the page's list and
 * the working sheet. The first tests cover small rules: cell names, grid size, progress, run
 * state, digest and times. The list tests follow who owns a sheet: Extract takes the setup's
 * objects, LetGoOfSetup must run before a read frees them, FollowSetup takes up the new ones and
 * Store puts the list back. They compare pointers, because the very object matters and not just an
 * equal sheet. The last tests store a working sheet into a block and load it again, where removed
 * blocks shift the positions that cells refer to.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/files/zemMD5.h"
#include "customcalc/sheet/rules/zemCustomCalcPageRules.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "zemCalcSheetCells.h"
#include "zemCalcTestUnit.h"

namespace
{
constexpr uint32_t TAG_CCAL = zemMakeTag("CCAL");

zemCustomCalcRange Range(int r1, int c1, int r2, int c2)
{
    return {r1, c1, r2, c2};
}

// The setup creates the sheet but does not hold it until AddBlock or a list's Store puts it there.
// A test that does neither has to delete the sheet itself. The result is null if the created block
// is not of the expected type.
zemCustomCalcBlock* NewSheet(zemSetupData* setup, const wxString& name)
{
    auto* sheet = dynamic_cast<zemCustomCalcBlock*>(setup->CreateBlock(TAG_CCAL));
    if (sheet)
        sheet->name = name;
    return sheet;
}

// Lists the sheets as FindBlocks returns them, so comparing the whole vector checks the order of
// the setup as well as its contents.
std::vector<zemCustomCalcBlock*> SheetsOf(zemSetupData* setup)
{
    std::vector<zemCustomCalcBlock*> sheets;
    for (zemSetupBlock* block : setup->FindBlocks({TAG_CCAL}))
        sheets.push_back(dynamic_cast<zemCustomCalcBlock*>(block));
    return sheets;
}
} // namespace

TEST(zemCustomCalcPageRules, NameBox_SelectsWhatItNamesAndNothingForBadText)
{
    struct Case
    {
        const char* text;
        std::vector<zemCustomCalcRange> blocks;
        bool bad;
    };
    // Corners are sorted, so B2:A1 is A1:B2, and a chain of colons spans all its cells. Rows and
    // columns end at 1000: ALL is 1 * 676 + 12 * 26 + 12 = 1000, index 999, while ALM is one too
    // far. The very long names and numbers must be refused and not wrap round to a valid position.
    const Case cases[] = {
        {"a1", {Range(0, 0, 0, 0)}, false},
        {"A1:B5", {Range(0, 0, 4, 1)}, false},
        {"A1;C3:D4", {Range(0, 0, 0, 0), Range(2, 2, 3, 3)}, false},
        {"B2:A1", {Range(0, 0, 1, 1)}, false},
        {"A1:B2:C3", {Range(0, 0, 2, 2)}, false},
        {"1A", {}, true},
        {"A 1", {}, true},
        {"A1;", {}, true},
        {"", {}, true},
        {"ZZZZZZZ1", {}, true},
        {"A0", {}, true},
        {"A1001", {}, true},
        {"ALL1000", {Range(999, 999, 999, 999)}, false},
        {"ALM1", {}, true},
        {"A99999999999999999999", {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const zemCustomCalcNameBoxResult result = zemCustomCalcParseNameBox(c.text);
        EXPECT_EQ(c.blocks, result.blocks);
        EXPECT_EQ(c.bad, result.anyBad);
    }
    // A name past the grid's present size is still a good name: the grid grows.
    const zemCustomCalcNameBoxResult far = zemCustomCalcParseNameBox("AB120");
    // The largest position tells how far the grid must grow. AB is 1 * 26 + 2 = 28, index 27, and
    // row 120 is index 119.
    EXPECT_EQ(119, far.maxRow);
    EXPECT_EQ(27, far.maxColumn);
}

TEST(zemCustomCalcPageRules, ErrorListNames_ColumnAndRowOfTheLine)
{
    // The outputs start at -1, which is no valid position, so a value left unset cannot pass for a
    // result.
    int row = -1, column = -1;
    ASSERT_TRUE(zemCustomCalcParseCellName("AB12", row, column));
    EXPECT_EQ(27, column);
    EXPECT_EQ(11, row);
    ASSERT_TRUE(zemCustomCalcParseCellName("b7", row, column));
    EXPECT_EQ(1, column);
    EXPECT_EQ(6, row);
    // Every name the engine writes reads back as its position.
    for (int c : {0, 25, 26, 51, 52, 701, 702, 999})
    {
        // The columns lie where names change: 25 is Z, 26 is AA, 701 is ZZ and 702 is AAA, and 999
        // is the last one. The name from CellName must read back to the same row and column.
        ASSERT_TRUE(zemCustomCalcParseCellName(zemCustomCalcTestMode::CellName(998, c), row, column)) << c;
        EXPECT_EQ(c, column);
        EXPECT_EQ(998, row);
    }
}

TEST(zemCustomCalcPageRules, GridSize_MultiplesThatHoldTheUsedExtent)
{
    struct Case
    {
        int row, column, rows, columns;
    };
    // Takes the highest used index, with -1 for an empty sheet. Rows grow by 100 and columns by
    // 26: index 99 still fits 100 rows, index 100 needs 200. Column 987 fits 38 * 26 = 988
    // exactly, while 999 would need 1014 and is held at 1000.
    for (const Case& c : {Case{-1, -1, 100, 26}, Case{0, 26, 100, 52}, Case{99, 0, 100, 26}, Case{100, 25, 200, 26},
                          Case{999, 999, 1000, 1000}, Case{950, 987, 1000, 988}})
    {
        const zemCustomCalcGridSize size = zemCustomCalcGridSizeFor(c.row, c.column);
        EXPECT_EQ(c.rows, size.rows) << c.row;
        EXPECT_EQ(c.columns, size.columns) << c.column;
    }
}

TEST(zemCustomCalcPageRules, ProgressStrip_PaintsOnlyTheNewPixels)
{
    zemCustomCalcProgressStrip strip;
    strip.Begin(100);
    int from = -1, to = -1;
    // One step of 100 over 300 pixels is 3 pixels. The new part runs from from up to but not
    // including to, so the second step starts at 3, where the first one ended.
    ASSERT_TRUE(strip.Step(1, 300, from, to));
    EXPECT_EQ(0, from);
    EXPECT_EQ(3, to);
    ASSERT_TRUE(strip.Step(1, 300, from, to));
    EXPECT_EQ(3, from);
    EXPECT_EQ(6, to);
    EXPECT_FALSE(strip.SetPosition(2, 300, from, to)) << "the same position paints nothing";
    // Steps below one pixel paint once the pixel is full.
    strip.Begin(1000);
    // Steps add up before they are turned into pixels: 1 * 300 / 1000 and 3 * 300 / 1000 both give
    // 0, and 4 * 300 / 1000 gives 1. Dividing each step alone would lose the remainders and paint
    // nothing.
    EXPECT_FALSE(strip.Step(1, 300, from, to));
    EXPECT_FALSE(strip.Step(2, 300, from, to));
    EXPECT_TRUE(strip.Step(1, 300, from, to));
    EXPECT_EQ(0, from);
    EXPECT_EQ(1, to);
    // A range of 0 (a sheet without cells) divides nothing.
    strip.Begin(0);
    EXPECT_FALSE(strip.Step(1, 300, from, to));
}

TEST(zemCustomCalcPageRules, RunState_TransitionsAndTimer)
{
    using R = zemCustomCalcRunState;
    // The state starts in EDIT. Each transition returns an Action that says what should happen to
    // the timer, so the whole course can be checked here without a real timer.
    R state;
    R::Action tick;
    EXPECT_EQ(R::EDIT, state.GetState());
    EXPECT_FALSE(state.Tick(tick)) << "a tick outside emulation runs nothing";
    // A tick that comes while no emulation is on also asks for the timer to be stopped, so that a
    // late tick is not followed by more.
    EXPECT_EQ(R::TIMER_STOP, tick.timer);
    EXPECT_EQ(R::TIMER_UNCHANGED, state.PlayPause().timer) << "no play outside emulation";

    state.EnterEmulation();
    EXPECT_EQ(R::STOPPED, state.GetState());
    EXPECT_EQ(R::TIMER_UNCHANGED, state.Pause().timer) << "pausing a stopped run does nothing";
    R::Action a = state.PlayPause();
    EXPECT_EQ(R::RUNNING, state.GetState());
    EXPECT_EQ(R::TIMER_START, a.timer);
    EXPECT_TRUE(a.pausePicture);
    EXPECT_TRUE(state.IsEmulationRunning());
    EXPECT_TRUE(state.Tick(tick));
    // The same call starts, pauses and resumes, depending on the state. Pausing asks for the timer
    // to stop, and the next call asks for it to start again.
    a = state.PlayPause();
    EXPECT_EQ(R::PAUSED, state.GetState());
    EXPECT_EQ(R::TIMER_STOP, a.timer);
    EXPECT_FALSE(a.pausePicture);
    a = state.PlayPause();
    EXPECT_EQ(R::RUNNING, state.GetState());
    EXPECT_EQ(R::TIMER_START, a.timer);
    // Pause goes one way: it pauses a running sheet, and a second call leaves the timer unchanged,
    // where PlayPause would resume.
    a = state.Pause();
    EXPECT_EQ(R::PAUSED, state.GetState());
    EXPECT_EQ(R::TIMER_STOP, a.timer);
    EXPECT_TRUE(a.remakeButtons);
    EXPECT_EQ(R::TIMER_UNCHANGED, state.Pause().timer);
    // Leaving works from the paused state too and asks for a timer stop even though the pause has
    // already done so.
    a = state.LeaveEmulation();
    EXPECT_EQ(R::EDIT, state.GetState());
    EXPECT_EQ(R::TIMER_STOP, a.timer);
    EXPECT_FALSE(state.IsRunning());
}

TEST(zemCustomCalcPageRules, Digest_TheRfcVectorAndTheSheetPasswordsUtf16Units)
{
    // RFC 1321 test suite: MD5("abc").
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", zemMD5Hex("abc", 3));
    // A sheet password is digested as UTF-16LE units; a character outside
    // the BMP is two units.
    const wxString password = wxString::FromUTF8("ab\xF0\x9F\x98\x80");
    // The last character is U+1F600, which UTF-16 splits into D83D and DE00. Each unit is written
    // with its low byte first, so the eight bytes stand for four units. Digesting the UTF-8 bytes
    // would give another result and stored passwords would no longer match.
    const unsigned char units[] = {'a', 0, 'b', 0, 0x3D, 0xD8, 0x00, 0xDE};
    unsigned char expected[16], digest[16];
    zemMD5Digest(units, sizeof units, expected);
    zemMD5OfString(password, digest);
    EXPECT_EQ(0, std::memcmp(expected, digest, 16));
}

TEST(zemCustomCalcPageRules, IndexMaps_RemovedBlocksDropOut)
{
    // The map gives each old position its new one, or -1 for a removed block. Position 2 becomes 1
    // because one block before it is gone. zemCustomCalcStoreSheet has to move the block indexes
    // of cells in the same way.
    std::vector<zemCustomCalcLogBlock> logs(4);
    logs[1].deleted = 1;
    logs[3].deleted = 1;
    EXPECT_EQ((std::vector<int32_t>{0, -1, 1, -1}), zemCustomCalcBlockIndexMap(logs));
    EXPECT_TRUE(zemCustomCalcBlockIndexMap(std::vector<zemCustomCalcRWBufBlock>()).empty());
}

TEST(zemCustomCalcPageRules, NewSheetTime_TheCurrentHourOfToday)
{
    // Minutes and seconds are dropped, so 14:37:12 becomes 14:00:00. The month counts from 1
    // although wxDateTime::Mar has the value 2, and the year is held as 2013 - 2000 = 13.
    const wxDateTime now(5, wxDateTime::Mar, 2013, 14, 37, 12);
    const zemCustomCalcTimeDate td = zemCustomCalcNewSheetTime(now);
    EXPECT_EQ(14, td.hours);
    EXPECT_EQ(0, td.minutes);
    EXPECT_EQ(0, td.seconds);
    EXPECT_EQ(5, td.day);
    EXPECT_EQ(3, td.month);
    EXPECT_EQ(13, td.year);
}

// Gives each test a unit of its own with a fresh setup. The unit is a member, so it outlives the
// lists that the tests declare in their bodies and that point at the setup's sheets.
class zemCustomCalcSheetListTest : public testing::Test
{
protected:
    zemSetupData* Held() { return unit.Get()->GetSetupData(); }
    // Sheets S0, S1 and S2 added to the setup and extracted into the list.
    void ExtractThreeSheets(zemCustomCalcSheetList& list, zemCustomCalcBlock* (&sheets)[3])
    {
        // A failed ASSERT leaves this function but not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on with unset pointers.
        for (int i = 0; i < 3; ++i)
        {
            sheets[i] = NewSheet(Held(), wxString::Format("S%d", i));
            ASSERT_TRUE(Held()->AddBlock(sheets[i]));
        }
        list.Extract(Held());
    }
    zemCalcTestUnit unit;
};

TEST_F(zemCustomCalcSheetListTest, Extract_TakesTheSetupsObjectsAndStoreLeavesThemAlone)
{
    // Both sheets have the same name, so the list has to tell them apart as objects and not by
    // name.
    zemCustomCalcBlock* a = NewSheet(Held(), "Same");
    zemCustomCalcBlock* b = NewSheet(Held(), "Same");
    ASSERT_TRUE(Held()->AddBlock(a));
    ASSERT_TRUE(Held()->AddBlock(b));
    // The count is taken before Store. If Store added the extracted sheets a second time, the
    // number of slots would grow.
    const int slots = Held()->GetSlotCount();
    zemCustomCalcSheetList list;
    list.Extract(Held());
    ASSERT_EQ(2, list.GetCount());
    EXPECT_EQ(a, list.GetSheet(0));
    EXPECT_EQ(b, list.GetSheet(1));
    EXPECT_TRUE(list[0].ownedBySetup);
    // Store returns the number of sheets that the setup refused, so 0 means that each one has its
    // place.
    EXPECT_EQ(0, list.Store(Held()));
    EXPECT_EQ(slots, Held()->GetSlotCount());
    EXPECT_EQ((std::vector<zemCustomCalcBlock*>{a, b}), SheetsOf(Held()));
}

TEST_F(zemCustomCalcSheetListTest, Store_AddsNewReplacesChangedByIdAndKeepsTheRest)
{
    zemCustomCalcBlock* kept = NewSheet(Held(), "Kept");
    ASSERT_TRUE(Held()->AddBlock(kept));
    zemCustomCalcSheetList list;
    list.Extract(Held());

    // A sheet of the list whose id the setup holds in another object (an
    // import put it there): it takes that object's slot.
    zemCustomCalcBlock* held = NewSheet(Held(), "Old");
    ASSERT_TRUE(Held()->AddBlock(held));
    // The clone carries the id of the held sheet, and that id is what Store matches. It comes
    // after Extract, so the list does not know the held object.
    auto* changed = dynamic_cast<zemCustomCalcBlock*>(held->Clone());
    ASSERT_NE(nullptr, changed);
    changed->name = "Changed";
    list.AppendNew(changed);
    zemCustomCalcBlock* fresh = NewSheet(Held(), "New");
    list.AppendNew(fresh);
    // The list counts both as unstored, the changed one and the new one, since neither object is
    // in the setup yet.
    EXPECT_EQ(2, list.CountUnstored());

    EXPECT_EQ(0, list.Store(Held()));
    // The changed sheet stands second, in the slot of the object it replaced, and the new one is
    // added behind it. Had the id been ignored, the old sheet would still be there.
    EXPECT_EQ((std::vector<zemCustomCalcBlock*>{kept, changed, fresh}), SheetsOf(Held()));
    for (int i = 0; i < list.GetCount(); ++i)
        EXPECT_TRUE(list[i].ownedBySetup) << i;
    EXPECT_EQ(0, list.CountUnstored());
}

TEST_F(zemCustomCalcSheetListTest, Delete_TheSecondOfThreeLeavesTheOthersAndTheSetupWithout)
{
    zemCustomCalcBlock* sheets[3];
    zemCustomCalcSheetList list;
    ASSERT_NO_FATAL_FAILURE(ExtractThreeSheets(list, sheets));
    // Delete takes the sheet out of the list and, as the setup holds it, out of the setup too. The
    // pointer sheets[1] must not be used after this.
    list.Delete(1, Held());
    ASSERT_EQ(2, list.GetCount());
    EXPECT_EQ(sheets[0], list.GetSheet(0));
    EXPECT_EQ(sheets[2], list.GetSheet(1));
    EXPECT_EQ((std::vector<zemCustomCalcBlock*>{sheets[0], sheets[2]}), SheetsOf(Held()));
    // The selector has no selection once its entry is gone: the first is chosen.
    EXPECT_EQ(0, zemCustomCalcSheetList::SelectionAfterDelete(-1));
    EXPECT_EQ(0, zemCustomCalcSheetList::SelectionAfterDelete(0));
    // The choice moves to the entry before the deleted one, but not below 0: 2 gives 1, while 0
    // and -1 give 0.
    EXPECT_EQ(1, zemCustomCalcSheetList::SelectionAfterDelete(2));
    // An unstored sheet leaves nothing in the setup.
    list.AppendNew(NewSheet(Held(), "Unstored"));
    // Two sheets were left, so the new one is at index 2. The setup still has two afterwards, as
    // this one was never in it.
    list.Delete(2, Held());
    EXPECT_EQ(2u, SheetsOf(Held()).size());
}

// Used to keep the setup's sheets over a read of the setup, which frees them.
TEST_F(zemCustomCalcSheetListTest, ReadOfTheSetup_TheShownSheetGoesOnAsACopyAndTheOthersFollowTheRead)
{
    zemCustomCalcBlock* sheets[3];
    zemCustomCalcSheetList list;
    ASSERT_NO_FATAL_FAILURE(ExtractThreeSheets(list, sheets));
    zemCustomCalcBlock* fresh = NewSheet(Held(), "New");
    list.AppendNew(fresh);

    // Must run before the read frees the setup's objects. The shown sheet, index 1, is replaced by
    // a copy that the list owns, the other extracted sheets are dropped and the new sheet stays.
    // That leaves two entries, and the result is the shown sheet's new index, 0.
    ASSERT_EQ(0, list.LetGoOfSetup(1));
    ASSERT_EQ(2, list.GetCount());
    zemCustomCalcBlock* copy = list.GetSheet(0);
    EXPECT_NE(sheets[1], copy);
    // The id is the link back to the setup: by it the list can find the place of the copy after
    // the read.
    EXPECT_EQ(sheets[1]->sheetId, copy->sheetId);
    copy->name = "Edited";
    // Only the new sheet counts. The copy stands for a sheet that already has its slot in the
    // setup and will need no further one.
    EXPECT_EQ(1, list.CountUnstored());

    // The read: each sheet comes back as another object.
    zemCustomCalcBlock* read[3];
    for (int i = 0; i < 3; ++i)
    {
        read[i] = dynamic_cast<zemCustomCalcBlock*>(sheets[i]->Clone());
        ASSERT_NE(nullptr, read[i]);
        read[i]->name = wxString::Format("R%d", i);
        // ReplaceBlock puts the new object into the slot but does not free the old one, so the
        // test deletes it afterwards. The clone must be made first, since it reads the old object.
        // From here on the pointers in sheets are dangling.
        Held()->ReplaceBlock(sheets[i], read[i]);
        delete sheets[i];
    }
    // Rebuilds the list in the order of the setup. The copy keeps its edit and takes the place of
    // the object read for it, read[1], and the sheet that was never stored goes to the end.
    list.FollowSetup(Held());
    ASSERT_EQ(4, list.GetCount());
    EXPECT_EQ(read[0], list.GetSheet(0));
    EXPECT_EQ(copy, list.GetSheet(1));
    EXPECT_EQ(read[2], list.GetSheet(2));
    EXPECT_EQ(fresh, list.GetSheet(3));
    EXPECT_EQ(1, list.CountUnstored());

    EXPECT_EQ(0, list.Store(Held()));
    // Store puts the copy into the slot of read[1], so the edit made before the read wins over
    // what was read.
    EXPECT_EQ((std::vector<zemCustomCalcBlock*>{read[0], copy, read[2], fresh}), SheetsOf(Held()));
    EXPECT_EQ(0, list.CountUnstored());
}

TEST(zemCustomCalcSheetList, ReadOfTheSetup_TheShownSecondSheetKeepsItsPlaceAndItsEdit)
{
    // Regression: the copy of a sheet grown since the setup's image was
    // built lost its unique id, and the copy of the second of two sheets of
    // one unique id took the first's place, so a read added a sheet or a
    // store after it overwrote the first.
    for (const bool sameId : {false, true})
    {
        SCOPED_TRACE(sameId ? "one unique id" : "two unique ids");
        // The unit is made inside the loop so that the second pass starts with a setup that holds
        // no sheets from the first.
        zemCalcTestUnit unit;
        zemSetupData* held = unit.Get()->GetSetupData();
        zemCustomCalcBlock* first = NewSheet(held, "First");
        zemCustomCalcBlock* second = NewSheet(held, "Second");
        // With equal ids, the id alone cannot tell which sheet the copy belongs to, so its place
        // among the sheets has to decide.
        if (sameId)
            second->sheetId = first->sheetId;
        ASSERT_TRUE(held->AddBlock(first));
        ASSERT_TRUE(held->AddBlock(second));
        held->GetImageSize(); // measures each block, as an upload does
        zemCustomCalcSheetList list;
        list.Extract(held);
        zemCustomCalcCell cell;
        cell.text = "=1+2";
        cell.kind = zemCustomCalcCell::KIND_FORMULA;
        // The cell is added after the sizes were measured, so the sheet is now larger than
        // measured. The copy must still hold the id and this cell.
        second->cells.push_back(cell); // the page stores into the setup's own sheet

        ASSERT_EQ(0, list.LetGoOfSetup(1));
        // The first sheet was dropped from the list, so the shown one has moved from index 1 to 0.
        zemCustomCalcBlock* copy = list.GetSheet(0);
        ASSERT_NE(nullptr, copy);
        EXPECT_EQ("Second", copy->name);
        EXPECT_EQ(second->sheetId, copy->sheetId);
        ASSERT_EQ(1u, copy->cells.size());

        zemCustomCalcBlock* read[2];
        zemCustomCalcBlock* before[2] = {first, second};
        for (int i = 0; i < 2; ++i)
        {
            read[i] = dynamic_cast<zemCustomCalcBlock*>(before[i]->Clone());
            ASSERT_NE(nullptr, read[i]);
            read[i]->name = wxString::Format("Read %d", i);
            held->ReplaceBlock(before[i], read[i]);
            delete before[i];
        }
        list.FollowSetup(held);
        ASSERT_EQ(2, list.GetCount());
        // The first place must belong to the object just read, even when both ids are equal. If
        // the copy matched the first sheet of that id, it would stand here and Store would
        // overwrite the wrong sheet.
        EXPECT_EQ(read[0], list.GetSheet(0));
        EXPECT_EQ(copy, list.GetSheet(1));

        EXPECT_EQ(0, list.Store(held));
        EXPECT_EQ((std::vector<zemCustomCalcBlock*>{read[0], copy}), SheetsOf(held));
    }
}

TEST_F(zemCustomCalcSheetListTest, ReadOfTheSetup_DeletingTheKeptCopyTakesItsSheetOutOfTheRead)
{
    zemCustomCalcBlock* sheet = NewSheet(Held(), "S");
    ASSERT_TRUE(Held()->AddBlock(sheet));
    zemCustomCalcSheetList list;
    list.Extract(Held());
    ASSERT_EQ(0, list.LetGoOfSetup(0));
    auto* read = dynamic_cast<zemCustomCalcBlock*>(sheet->Clone());
    ASSERT_NE(nullptr, read);
    Held()->ReplaceBlock(sheet, read);
    delete sheet;
    list.FollowSetup(Held());
    // The list holds its copy and the setup holds the object that was read. Deleting the copy must
    // remove that object as well, or the deleted sheet would come back with the next extract.
    list.Delete(0, Held());
    EXPECT_EQ(0, list.GetCount());
    EXPECT_TRUE(SheetsOf(Held()).empty());
}

TEST_F(zemCustomCalcSheetListTest, FullSetup_NewIsRefusedBeforeStoreCouldLoseTheSheet)
{
    zemCustomCalcSheetList list;
    list.Extract(Held());
    // Fill the directory with sheets until one slot is left.
    std::vector<zemCustomCalcBlock*> added;
    // The fillers go straight into the setup after Extract, so the list does not know them. Store
    // must leave them alone, and the check for a free slot has to ask the setup.
    while (zemCustomCalcSheetList::FreeSlots(Held()) > 1)
    {
        zemCustomCalcBlock* sheet = NewSheet(Held(), "Filler");
        ASSERT_TRUE(Held()->AddBlock(sheet));
        added.push_back(sheet);
    }
    // The check sets the free slots against the sheets still waiting to be stored: one slot and
    // none waiting allows a new sheet, one slot and one waiting does not.
    EXPECT_TRUE(list.CanAddSheet(Held()));
    list.AppendNew(NewSheet(Held(), "Last"));
    EXPECT_FALSE(list.CanAddSheet(Held())) << "the unstored sheet takes the last slot";
    EXPECT_EQ(0, list.Store(Held()));
    EXPECT_EQ(0, zemCustomCalcSheetList::FreeSlots(Held()));
    // Past the limit the setup refuses: the sheet stays the list's, not lost.
    list.AppendNew(NewSheet(Held(), "Beyond"));
    // The result counts the one refused sheet. It remains in the list as unstored, so a later
    // Store can try again.
    EXPECT_EQ(1, list.Store(Held()));
    EXPECT_EQ(1, list.CountUnstored());
}

TEST_F(zemCustomCalcSheetListTest, NewSheet_NameAsTypedAndTheClocksSettings)
{
    zemCustomCalcBlock* sheet = NewSheet(Held(), "x");
    ASSERT_NE(nullptr, sheet);
    // Gives the sheet cells and a column width first, so the checks below show that the function
    // clears old contents and does not just rely on a fresh object.
    sheet->cells.resize(3);
    sheet->columnWidths.push_back({1, 2});
    zemCustomCalcInitNewSheet(*sheet, "", wxDateTime(5, wxDateTime::Mar, 2013, 14, 37));
    EXPECT_EQ("", sheet->name);
    EXPECT_TRUE(sheet->cells.empty());
    EXPECT_TRUE(sheet->columnWidths.empty());
    EXPECT_EQ(14, sheet->emuTimeDate.hours);
    EXPECT_TRUE(sheet->stepTimeAfterRun);
    EXPECT_TRUE(sheet->useSpecificFrequency);
    EXPECT_EQ(1u, sheet->specificFrequency);
    EXPECT_EQ(0u, sheet->specificFrequencyUnit);
    EXPECT_TRUE(sheet->generateLogRecords);
    // The sheet went neither to the setup nor to a list, so the test still owns it.
    delete sheet;
}

// Adds a cell builder to the list fixture. Here, unlike in the grid tests, the position and the
// block index of a cell matter, because storing and loading work on both.
class zemCustomCalcStoreLoadTest : public zemCustomCalcSheetListTest
{
protected:
    zemCustomCalcCell Cell(uint16_t row, uint16_t column, uint32_t kind, uint32_t blockIndex = 0,
                           const wxString& text = "x")
    {
        zemCustomCalcCell cell = zemSheetCell(row, column, text, kind);
        cell.blockIndex = blockIndex;
        return cell;
    }
};

TEST_F(zemCustomCalcStoreLoadTest, StorePass_CellsFollowTheirBlocksNewPositions)
{
    zemCustomCalcSheet sheet;
    // Three log blocks with the first removed: old positions 1 and 2 must become 0 and 1 in the
    // stored block. Of the two buffer blocks, the one at position 1 becomes 0.
    sheet.LogBlocks().resize(3);
    sheet.LogBlocks()[0].name = "removed";
    sheet.LogBlocks()[0].deleted = 1;
    sheet.LogBlocks()[1].name = "kept";
    sheet.LogBlocks()[1].retrieved.resize(4);
    sheet.LogBlocks()[2].name = "last";
    sheet.RWBufBlocks().resize(2);
    sheet.RWBufBlocks()[0].deleted = 1;
    sheet.RWBufBlocks()[1].name = "buffer";
    // Refers to the block named last at its old position 2, so it has to be stored with 1. The
    // next cell goes from 1 to 0.
    ASSERT_TRUE(sheet.PutCell(Cell(0, 0, zemCustomCalcCell::KIND_LOG_DATA, 2)));
    ASSERT_TRUE(sheet.PutCell(Cell(0, 1, zemCustomCalcCell::KIND_LOG_DATA, 1)));
    ASSERT_TRUE(sheet.PutCell(Cell(0, 2, zemCustomCalcCell::KIND_RW_BUFFER, 1)));
    ASSERT_TRUE(sheet.PutCell(Cell(0, 3, zemCustomCalcCell::KIND_RW_BUFFER, 0)));
    // The 7 is past the end of both block lists. A number cell does not refer to a block, so the
    // value must be left alone and not be remapped or reported.
    ASSERT_TRUE(sheet.PutCell(Cell(0, 4, zemCustomCalcCell::KIND_NUMBER, 7, "5")));
    // Store is given 80 and 20 as the default width and height. The width of 80 for column 4
    // equals the default and is not written, while 120 and the row height of 40 are.
    sheet.ColumnWidths()[3] = 120;
    sheet.ColumnWidths()[4] = 80;
    sheet.RowHeights()[9] = 40;
    zemCustomCalcUndoEntry entry;
    entry.kind = zemCustomCalcUndoEntry::KIND_REWRITTEN;
    sheet.AddUndoEntry(entry);

    zemCustomCalcBlock* block = NewSheet(Held(), "s");
    ASSERT_NE(nullptr, block);
    zemCustomCalcViewState view{3, 4, 10, 20};
    zemCustomCalcStoreSheet(sheet, nullptr, *block, view, 80, 20);

    ASSERT_EQ(2u, block->logBlocks.size());
    EXPECT_EQ("kept", block->logBlocks[0].name);
    EXPECT_TRUE(block->logBlocks[0].retrieved.empty()) << "the displayed records are not stored";
    ASSERT_EQ(1u, block->rwBufBlocks.size());
    ASSERT_EQ(5u, block->cells.size());
    EXPECT_EQ(1u, block->cells[0].blockIndex);
    EXPECT_EQ(0u, block->cells[1].blockIndex);
    EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_RW_BUFFER), block->cells[2].kind);
    EXPECT_EQ(0u, block->cells[2].blockIndex);
    // A cell of the removed buffer is no access cell any more.
    EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_TEXT), block->cells[3].kind);
    // The cell that became text also gets a white background in place of the colour of an access
    // cell.
    EXPECT_EQ(255, block->cells[3].cellColour[0]);
    EXPECT_EQ(7u, block->cells[4].blockIndex) << "other kinds keep what they hold";
    EXPECT_EQ((std::vector<std::pair<uint16_t, uint16_t>>{{3, 120}}), block->columnWidths);
    EXPECT_EQ((std::vector<std::pair<uint16_t, uint16_t>>{{9, 40}}), block->rowHeights);
    EXPECT_EQ(0, block->undoPosition);
    EXPECT_EQ(1u, block->undoHistory.size());
    // The view is stored as an array: the cursor row comes first, then the cursor column, with 20
    // as the last of the four entries.
    EXPECT_EQ(3, block->viewState[0]);
    EXPECT_EQ(20, block->viewState[3]);

    // Loaded again: the same cells, sizes, history and view.
    zemCustomCalcSheet loaded;
    zemCustomCalcViewState back;
    const zemCustomCalcLoadReport report = zemCustomCalcLoadSheet(*block, loaded, nullptr, back);
    EXPECT_EQ("", report.Text());
    ASSERT_EQ(5u, loaded.GetUsedCount());
    EXPECT_EQ(block->cells[0], loaded.GetUsedCell(0));
    EXPECT_EQ(120u, loaded.ColumnWidths()[3]);
    EXPECT_EQ(40u, loaded.RowHeights()[9]);
    EXPECT_EQ(0, loaded.GetUndoPosition());
    EXPECT_EQ(4, back.cursorColumn);
    // This is the highest used column index and not a count: columns 0 to 4 are used and the
    // result is 4.
    EXPECT_EQ(4, loaded.GetUsedColumns());
    delete block;
}

TEST_F(zemCustomCalcStoreLoadTest, StorePass_DropsEmulatedIdsNoFormulaUses)
{
    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode engine(&sheet);
    zemCustomCalcEmuId used, unused;
    // The reference count decides what is stored. This id is in use and stays, while the other one
    // and the alarm keep their default count and are dropped.
    used.idNumber = 10;
    used.referenceCount = 2;
    unused.idNumber = 11;
    engine.EmulatedIds() = {used, unused};
    zemCustomCalcEmuAlarm alarm;
    engine.EmulatedAlarms() = {alarm};
    zemCustomCalcBlock* block = NewSheet(Held(), "s");
    // Store filters into the block and leaves the engine's own lists as they are, so the block and
    // the engine may differ until the program is built again.
    zemCustomCalcStoreSheet(sheet, &engine, *block, {}, 80, 20);
    ASSERT_EQ(1u, block->emuIds.size());
    EXPECT_EQ(10, block->emuIds[0].idNumber);
    EXPECT_TRUE(block->emuAlarms.empty());
    // The engine's statements still read their positions: its lists stay
    // until the program is built for the block again.
    EXPECT_EQ(2u, engine.EmulatedIds().size());
    EXPECT_EQ(1u, engine.EmulatedAlarms().size());
    delete block;
}

TEST_F(zemCustomCalcStoreLoadTest, Load_AccessCellsPastTheirBlocksAndCellsOffTheSheetAreReportedOnce)
{
    zemCustomCalcBlock* block = NewSheet(Held(), "s");
    // One log block and no buffer block, so log index 0 is the one valid reference among the
    // access cells below.
    block->logBlocks.resize(1);
    // In order: a good log cell, log index 1 past the single block, a buffer cell without any
    // buffer block, a row and a column past the limit of 1000, and a text cell that fits.
    block->cells = {Cell(0, 0, zemCustomCalcCell::KIND_LOG_DATA, 0),  Cell(0, 1, zemCustomCalcCell::KIND_LOG_DATA, 1),
                    Cell(0, 2, zemCustomCalcCell::KIND_RW_BUFFER, 0), Cell(1000, 0, zemCustomCalcCell::KIND_TEXT),
                    Cell(0, 65535, zemCustomCalcCell::KIND_TEXT),     Cell(998, 3, zemCustomCalcCell::KIND_TEXT)};
    block->viewState[0] = 5000;
    block->viewState[1] = -3;
    zemCustomCalcSheet sheet;
    zemCustomCalcViewState view;
    const zemCustomCalcLoadReport report = zemCustomCalcLoadSheet(*block, sheet, nullptr, view);
    EXPECT_EQ(2, report.cellsWithBadBlock);
    EXPECT_EQ(2, report.cellsOffSheet);
    // The text has one line for each sort of problem and not one for each cell: four bad cells
    // give two lines.
    EXPECT_EQ(2, report.Text().Freq('\n'));
    // Of six cells, the two off the sheet are dropped. The two with a bad block stay and become
    // text, so their content is not lost.
    EXPECT_EQ(4u, sheet.GetUsedCount());
    EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_LOG_DATA), sheet.GetCell(0, 0)->kind);
    for (int column : {1, 2})
    {
        EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_TEXT), sheet.GetCell(0, column)->kind) << column;
        EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_TEXT), block->cells[size_t(column)].kind) << "in the block as well";
    }
    EXPECT_EQ(998, sheet.GetUsedRows());
    // Stored view positions are brought into the sheet: 5000 becomes the last row, 999, and -3
    // becomes 0.
    EXPECT_EQ(999, view.cursorRow);
    EXPECT_EQ(0, view.cursorColumn);
    delete block;
}

TEST_F(zemCustomCalcStoreLoadTest, BufferDefinitions_RowsFollowTheDefinitionUpToTheBound)
{
    auto* def = dynamic_cast<zemBuffersBlock*>(Held()->CreateBlock(zemMakeTag("RWBF")));
    ASSERT_NE(nullptr, def);
    def->SetBufferNumber(4);
    def->SetBufferName("Four");
    def->SetRows(3);
    def->SetColumns(2);
    ASSERT_TRUE(Held()->AddBlock(def));
    std::vector<zemCustomCalcEmuRWBuffer> buffers(2);
    buffers[0].bufferNumber = 4;
    // Five columns of two rows, against a definition of two columns and three rows. The extra
    // columns are cut, and each remaining one is filled up with 0 to three rows.
    buffers[0].initialValues = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}};
    buffers[1].bufferNumber = 9;
    buffers[1].initialValues = {{1}};
    // The result counts the definitions that were refused for their size. A buffer without a
    // definition, such as number 9, does not count and keeps its values.
    EXPECT_EQ(0, zemCustomCalcApplyBufferDefinitions(buffers, Held()));
    EXPECT_EQ("Four", buffers[0].bufferName);
    // By column (two), each column by buffer row (three).
    EXPECT_EQ((std::vector<std::vector<double>>{{1, 2, 0}, {3, 4, 0}}), buffers[0].initialValues);
    EXPECT_EQ(2u, buffers[0].columns.size());
    EXPECT_EQ((std::vector<std::vector<double>>{{1}}), buffers[1].initialValues) << "no definition: kept";
    def->SetRows(3);
    def->SetColumns(3);
    // One column of two rows now has to grow both ways: it gets a third row, and two columns of
    // zeros are added.
    buffers[0].initialValues = {{1, 2}};
    zemCustomCalcApplyBufferDefinitions(buffers, Held());
    EXPECT_EQ((std::vector<std::vector<double>>{{1, 2, 0}, {0, 0, 0}, {0, 0, 0}}), buffers[0].initialValues);

    // A definition of four billion rows is neither indexed nor allocated.
    def->SetRows(0xFFFFFFFFu);
    EXPECT_EQ(1, zemCustomCalcApplyBufferDefinitions(buffers, Held()));
    // After a refusal the values keep the shape of the last good definition, here three columns.
    EXPECT_EQ(3u, buffers[0].initialValues.size());
}

TEST(zemCustomCalcPageRules, DropOptions_TheLastContentBoxStaysTicked)
{
    // The word is changed in place, and the result tells whether the box is ticked after the call,
    // which can differ from what was asked for.
    uint32_t word = 0;
    // The page's start: its ticked boxes run once in id order.
    EXPECT_TRUE(zemCustomCalcApplyDropOption(word, zemCC_DROP_NAME, true));
    EXPECT_TRUE(zemCustomCalcApplyDropOption(word, zemCC_DROP_READ_VALUE, true));
    EXPECT_FALSE(zemCustomCalcApplyDropOption(word, zemCC_DROP_WRITE_VALUE, false));
    EXPECT_TRUE(zemCustomCalcApplyDropOption(word, zemCC_DROP_UNIT, true));
    // Name and read value together give 0x03 and unit adds 0x08. Unticking write value, which was
    // not set, changes nothing.
    EXPECT_EQ(0x0Bu, word);
    zemCustomCalcApplyOrientation(word, true);
    // Orientation is bit 0x10 of the same word: 0x0B becomes 0x1B.
    EXPECT_EQ(0x1Bu, word) << "Horizontal sets only its bit";
    EXPECT_FALSE(zemCustomCalcApplyDropOption(word, zemCC_DROP_NAME, false));
    EXPECT_FALSE(zemCustomCalcApplyDropOption(word, zemCC_DROP_READ_VALUE, false));
    EXPECT_TRUE(zemCustomCalcApplyDropOption(word, zemCC_DROP_UNIT, false)) << "the last one is ticked again";
    // The orientation bit does not count as content. With 0x10 still set, unit is the last content
    // box and its bit 0x08 is put back, which gives 0x18. An empty choice would leave nothing to
    // drop.
    EXPECT_EQ(0x18u, word);
    zemCustomCalcApplyOrientation(word, false);
    EXPECT_EQ(0x08u, word);
}
