#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/threads/zemClock.h"
#include "customcalc/formula/zemCompileScriptThread.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcRun.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "setup/zemCustomIdModel.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "zemCalcSheetCells.h"
#include "zemCalcTestUnit.h"
#include "zemLuacCheck.h"
#include "zemRunningCallback.h"
#include "zemSheetCompile.h"
#include "zemTestSupport.h"

namespace
{
const uint32_t TAG_CCAL = zemMakeTag("CCAL");

const std::vector<wxString> STATUSES = {"Initialising..", "Validating Cells..", "Compiling Cells..", "Updating script.",
                                        "Script updated."};

class CompileScriptThreadTest : public testing::Test
{
protected:
    zemCustomCalcBlock* AddSheet(zemFlowComputer* owner, const wxString& name, std::vector<zemCustomCalcCell> cells)
    {
        zemSetupData* setup = owner->GetSetupData();
        auto* block = dynamic_cast<zemCustomCalcBlock*>(setup->CreateBlock(TAG_CCAL));
        EXPECT_NE(nullptr, block);
        if (!block)
            return nullptr;
        block->name = name;
        block->cells = std::move(cells);
        block->script = "old = 1\n";
        EXPECT_TRUE(setup->AddBlock(block));
        return block;
    }

    // Runs the thread as the block's reader does; the run's info lines are the statuses.
    std::unique_ptr<zemCompileScriptThread> Run(zemCustomCalcBlock* block)
    {
        auto thread = std::make_unique<zemCompileScriptThread>();
        thread->SetUnit(unit.Get());
        thread->SetBlock(block);
        EXPECT_TRUE(host.RunWithProgress(nullptr, "t", thread.get(), 47));
        return thread;
    }

    std::vector<wxString> Lines(int type) const
    {
        std::vector<wxString> lines;
        for (const auto& m : host.messages)
            if (m.first == type)
                lines.push_back(m.second);
        return lines;
    }

    zemCalcTestUnit unit;
    zemRunningCallback host;
    zemTempDir dir;
};
} // namespace

TEST_F(CompileScriptThreadTest, EmptySheet_StatusesInOrderNoAbortAndTheEmptyProgram)
{
    zemTestClock clock;
    zemCustomCalcBlock* block = AddSheet(unit.Get(), "Empty", {});
    ASSERT_NE(nullptr, block);
    auto thread = Run(block);
    EXPECT_EQ(STATUSES, Lines(ZEM_MSG_INFO)) << host.Dump();
    EXPECT_TRUE(Lines(ZEM_MSG_ERR).empty()) << host.Dump();
    EXPECT_FALSE(thread->IsAbortEnabled());
    EXPECT_TRUE(thread->GetResult());
    EXPECT_TRUE(thread->HasRun());
    EXPECT_EQ(1100u, clock.SleptMs()); // both waits, on the injected clock
    EXPECT_NE(wxString::npos, block->script.find("_lua_entry")) << block->script;
    EXPECT_EQ(wxString::npos, block->script.find("old = 1"));
    EXPECT_EQ("", zemLuacCheck(block->script, dir)) << block->script;
}

TEST_F(CompileScriptThreadTest, OneInvalidFormula_OneErrorFalseAndTheOthersRegenerated)
{
    zemTestClock clock;
    zemCustomCalcBlock* block = AddSheet(unit.Get(), "Flow",
                                         {zemInputFormulaCell(0, 0, "=GETIDVAL(id_tpv_cycle_time)"),
                                          zemInputFormulaCell(1, 0, "=A1 * 2"), zemInputFormulaCell(2, 0, "=A1 +* 3")});
    ASSERT_NE(nullptr, block);
    auto thread = Run(block);
    EXPECT_EQ(STATUSES, Lines(ZEM_MSG_INFO)) << host.Dump();
    ASSERT_EQ(1u, Lines(ZEM_MSG_ERR).size()) << host.Dump();
    // The failing cell's own message, as a check of that cell alone words it.
    zemCustomCalcValidation check(nullptr);
    check.SetUnit(unit.Get());
    zemCustomCalcCell failing = block->cells[2];
    wxString expected;
    EXPECT_FALSE(check.ValidateCell(&failing, expected));
    ASSERT_FALSE(expected.empty());
    EXPECT_NE(wxNOT_FOUND, Lines(ZEM_MSG_ERR)[0].Find(expected)) << Lines(ZEM_MSG_ERR)[0] << " / " << expected;
    EXPECT_FALSE(thread->GetResult());
    EXPECT_TRUE(thread->HasRun());
    EXPECT_NE(wxString::npos, block->script.find("cc_tab[2] = cc_tab[1] *2")) << block->script;
    EXPECT_EQ(wxString::npos, block->script.find("old = 1"));
    EXPECT_EQ("", zemLuacCheck(block->script, dir)) << block->script;
    // The sheet's own records are the block's: the off-screen sheet did not write into them.
    EXPECT_EQ("=A1 +* 3", block->cells[2].text);
}

TEST_F(CompileScriptThreadTest, RealClock_TheWaitsLastTheirTime)
{
    zemCustomCalcBlock* block = AddSheet(unit.Get(), "Empty", {});
    ASSERT_NE(nullptr, block);
    const wxLongLong start = zemGetClock().MonotonicMs();
    auto thread = Run(block);
    EXPECT_GE((zemGetClock().MonotonicMs() - start).GetValue(), 1100);
    EXPECT_TRUE(thread->GetResult());
}

// A setup file saved for another firmware minor version: each sheet is
// regenerated while it is read, under its own progress run, and may be sent.
TEST_F(CompileScriptThreadTest, FileOfAnotherMinorVersion_EachSheetRegeneratedUnderItsNamedRun)
{
    zemTestClock clock;
    ASSERT_NE(nullptr, AddSheet(unit.Get(), "First", {zemInputFormulaCell(0, 0, "=GETIDVAL(id_tpv_cycle_time)")}));
    ASSERT_NE(nullptr, AddSheet(unit.Get(), "Second", {zemInputFormulaCell(0, 1, "=3 * 4")}));
    const wxString path = dir.File("old.zem");
    {
        zemFileOutPtr out(CFileOut::Create());
        ASSERT_TRUE(out->Open(path, 0));
        ASSERT_TRUE(unit.Get()->SaveConfigFile(out.get()));
        ASSERT_TRUE(out->Close(false));
    }
    struct Case
    {
        uint32_t firmware;
        size_t runs;
    } cases[] = {{0x00090203, 0}, {0x000A0000, 2}, {0x01090000, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.firmware);
        zemCalcTestUnit loaded;
        host.titles.clear();
        host.styles.clear();
        {
            zemScopedMainCallback installed(&host);
            zemFileInPtr in(CFileIn::Create());
            ASSERT_TRUE(in->OpenFile(path));
            zemMessageRecorder quiet;
            ASSERT_TRUE(loaded.Get()->LoadConfigFile(in.get(), zemVersionNumber(c.firmware)));
        }
        ASSERT_EQ(c.runs, host.titles.size());
        if (c.runs)
        {
            EXPECT_EQ("Recompiling Custom Calculation (First)...", host.titles[0]);
            EXPECT_EQ("Recompiling Custom Calculation (Second)...", host.titles[1]);
            EXPECT_EQ(std::vector<int>(2, 47), host.styles);
        }
        for (zemSetupBlock* b : loaded.Get()->GetSetupData()->FindBlocks({TAG_CCAL}))
        {
            auto* sheet = dynamic_cast<zemCustomCalcBlock*>(b);
            ASSERT_NE(nullptr, sheet);
            EXPECT_FALSE(sheet->NeedsRegeneration());
            EXPECT_TRUE(sheet->IsValid());
            EXPECT_EQ(c.runs == 0, sheet->script == "old = 1\n") << sheet->script;
            if (c.runs)
            {
                EXPECT_EQ("", zemLuacCheck(sheet->script, dir)) << sheet->script;
            }
        }
    }
}

// A setup section read into a unit that no file was loaded into has no
// file version to differ: its sheets keep their programs.
TEST_F(CompileScriptThreadTest, SetupSectionReadIntoAUnitWithoutFileVersion_NoRegeneration)
{
    ASSERT_NE(nullptr, AddSheet(unit.Get(), "First", {zemInputFormulaCell(0, 0, "=3 * 4")}));
    const wxString path = dir.File("setup.zem");
    {
        zemFileOutPtr out(CFileOut::Create());
        ASSERT_TRUE(out->Open(path, 0));
        ASSERT_TRUE(unit.Get()->GetSetupData()->WriteFile(*out));
        ASSERT_TRUE(out->Close(false));
    }
    zemCalcTestUnit fresh;
    ASSERT_EQ(0u, fresh.Get()->GetFileVersion().GetValue());
    zemScopedMainCallback installed(&host);
    zemSetupData loaded(fresh.Get());
    zemFileInPtr in(CFileIn::Create());
    ASSERT_TRUE(in->OpenFile(path));
    ASSERT_TRUE(loaded.ReadFile(*in));
    EXPECT_TRUE(host.titles.empty());
    const std::vector<zemSetupBlock*> sheets = loaded.FindBlocks({TAG_CCAL});
    ASSERT_EQ(1u, sheets.size());
    EXPECT_EQ("old = 1\n", dynamic_cast<zemCustomCalcBlock*>(sheets[0])->script);
}

// Without a host to run it the sheet keeps its program and is still refused for sending.
TEST_F(CompileScriptThreadTest, ThreadTheHostCouldNotStart_SheetStillNeedsItsProgram)
{
    zemCustomCalcBlock* block = AddSheet(unit.Get(), "Kept", {});
    ASSERT_NE(nullptr, block);
    zemFakeMainCallback refusing; // its RunWithProgress starts nothing
    zemScopedMainCallback installed(&refusing);
    block->SetFileVersion(zemVersionNumber(0x00080000), zemVersionNumber(0x00090000));
    EXPECT_FALSE(block->RegenerateScript());
    EXPECT_TRUE(block->NeedsRegeneration());
    EXPECT_EQ("old = 1\n", block->script);
    EXPECT_FALSE(block->IsValid());
}

// A1 read id a and B1 id b, then A1 was edited to read id c: the stored
// lists still hold a. The program used to read positions 3 and 2 while the
// block (pruned when written) carried [b, c].
TEST_F(CompileScriptThreadTest, EditedIds_TheImageCarriesTheListsOfItsProgram)
{
    zemTestClock clock;
    zemFCIdManager* ids = unit.Get()->GetIdManager();
    std::vector<zemIdType*> named;
    for (uint16_t number = 1; number < 2000 && named.size() < 3; ++number)
    {
        zemIdType* id = ids->FindById(number, 0);
        if (!zemIdType::IsEmptyId(id) && !id->GetUniqueName().empty() &&
            ids->FindByName(id->GetUniqueName(), true) == id)
            named.push_back(id);
    }
    ASSERT_EQ(3u, named.size());
    zemCustomCalcBlock* block = AddSheet(unit.Get(), "Ids",
                                         {zemInputFormulaCell(0, 0, "=GETIDVAL(" + named[2]->GetUniqueName() + ")"),
                                          zemInputFormulaCell(0, 1, "=GETIDVAL(" + named[1]->GetUniqueName() + ")")});
    ASSERT_NE(nullptr, block);
    for (int i : {0, 1})
    {
        zemCustomCalcEmuId stale;
        stale.idNumber = named[i]->GetIdNumber();
        stale.element = named[i]->GetElementIndex();
        stale.referenceCount = 1;
        block->emuIds.push_back(stale);
    }
    Run(block);

    block->ResetCachedSize();
    std::vector<uint8_t> image(block->GetCachedSize());
    block->WriteImage(image.data());
    std::unique_ptr<zemCustomCalcBlock> read(
        dynamic_cast<zemCustomCalcBlock*>(unit.Get()->GetSetupData()->CreateBlock(TAG_CCAL)));
    ASSERT_TRUE(read && read->ReadImage(image.data(), image.size()));
    // A1 and B1 are the first and second compiled cells.
    const struct
    {
        const char* cell;
        zemIdType* id;
    } reads[] = {{"cc_tab[1] = cc_idval[", named[2]}, {"cc_tab[2] = cc_idval[", named[1]}};
    for (const auto& r : reads)
    {
        const size_t at = read->script.find(r.cell);
        ASSERT_NE(wxString::npos, at) << read->script;
        long position = 0;
        ASSERT_TRUE(read->script.Mid(at + strlen(r.cell)).BeforeFirst(']').ToLong(&position)) << read->script;
        ASSERT_GE(position, 1) << read->script;
        ASSERT_LE(size_t(position), read->emuIds.size()) << read->script;
        EXPECT_EQ(r.id->GetIdNumber(), read->emuIds[size_t(position) - 1].idNumber) << r.cell;
        EXPECT_EQ(r.id->GetElementIndex(), read->emuIds[size_t(position) - 1].element) << r.cell;
    }
    EXPECT_EQ(2u, read->emuIds.size()) << "the id no formula reads is dropped";
    EXPECT_EQ((std::vector<uint16_t>{0, 1}), read->usedCells) << "the cells the program covers";
}

// A program that does not load (B1's statement is broken here) is not
// stored: the block keeps its script, lists and covered cells, the run
// names the cell, and the sheet is still refused for sending.
TEST_F(CompileScriptThreadTest, ProgramThatDoesNotLoad_TheBlockKeepsItsProgramAndIsNotSent)
{
    zemTestClock clock;
    zemCustomCalcBlock* block =
        AddSheet(unit.Get(), "Broken",
                 {zemInputFormulaCell(0, 0, "=GETIDVAL(id_tpv_cycle_time)"), zemInputFormulaCell(0, 1, "=A1 * 2")});
    ASSERT_NE(nullptr, block);
    zemIdType* listed = unit.Get()->GetIdManager()->FindByName("id_calc_alarm", true);
    ASSERT_FALSE(zemIdType::IsEmptyId(listed));
    zemCustomCalcEmuId kept;
    kept.idNumber = listed->GetIdNumber();
    kept.element = listed->GetElementIndex();
    kept.referenceCount = 1;
    block->emuIds = {kept};
    block->usedCells = {7};
    block->SetFileVersion(zemVersionNumber(0x00080000), zemVersionNumber(0x00090000));
    bool regenerated = true;
    {
        const zemCustomCalcStatementHook before =
            zemSetCustomCalcStatementHook([](const zemCustomCalcCell& cell, wxString& statement) {
                if (cell.row == 0 && cell.column == 1)
                    statement += " end";
            });
        zemScopedMainCallback installed(&host);
        regenerated = block->RegenerateScript();
        zemSetCustomCalcStatementHook(before);
    }
    EXPECT_FALSE(regenerated);
    EXPECT_EQ("old = 1\n", block->script);
    ASSERT_EQ(1u, block->emuIds.size());
    EXPECT_EQ(kept.idNumber, block->emuIds[0].idNumber);
    EXPECT_EQ((std::vector<uint16_t>{7}), block->usedCells);
    const std::vector<wxString> errors = Lines(ZEM_MSG_ERR);
    ASSERT_EQ(1u, errors.size()) << host.Dump();
    EXPECT_TRUE(errors[0].StartsWith("B1: Error: The cell's Lua statement does not load: ")) << errors[0];

    EXPECT_TRUE(block->NeedsRegeneration());
    zemSetupData* setup = unit.Get()->GetSetupData();
    EXPECT_FALSE(setup->Validate()) << "the upload's check refuses the setup";
    wxString title, text;
    ASSERT_TRUE(setup->GetLastError(&title, &text));
    EXPECT_EQ("Calculations cannot be sent to the unit", title);
}

// A1 sets bit 0x1 of a custom alarm and B1 tests bit 0x4 of it. The program
// reads both through cc_alarmval positions, so the written block keeps one
// entry per bit with the bit's own mask; had SETALARM counted into an entry
// of mask 0, the 0x1 entry would be pruned and both positions would name
// the wrong record on the unit.
TEST_F(CompileScriptThreadTest, SetAndTestedAlarms_TheImageCarriesTheAlarmsOfItsProgram)
{
    zemTestClock clock;
    zemIdType* alarmId = unit.Get()->GetIdManager()->FindByName("id_calc_alarm", true);
    ASSERT_FALSE(zemIdType::IsEmptyId(alarmId));
    zemCustomCalcCell set = zemInputFormulaCell(0, 0, "SETALARM( id_calc_alarm, \"Hi flow\", 1 )");
    set.kind = zemCustomCalcCell::KIND_OUTPUT_FORMULA;
    zemCustomCalcBlock* block =
        AddSheet(unit.Get(), "Alarms", {set, zemInputFormulaCell(0, 1, "=ISALARMSET( id_calc_alarm, \"Lo flow\" )")});
    ASSERT_NE(nullptr, block);
    Run(block);

    block->ResetCachedSize();
    std::vector<uint8_t> image(block->GetCachedSize());
    block->WriteImage(image.data());
    // The alarm list: u32 count, then per alarm u16 id number, u16 element,
    // u32 mask, u32 status word, u8 state (13 bytes), big-endian.
    std::vector<uint8_t> expected = {0, 0, 0, 2};
    for (uint32_t mask : {0x1u, 0x4u})
    {
        const uint16_t number = alarmId->GetIdNumber();
        const uint8_t record[13] = {uint8_t(number >> 8), uint8_t(number), 0, 0, 0, 0, 0, uint8_t(mask), 0, 0, 0, 0, 0};
        expected.insert(expected.end(), record, record + 13);
    }
    std::vector<uint8_t> swapped(expected.begin(), expected.begin() + 4);
    swapped.insert(swapped.end(), expected.begin() + 17, expected.end());
    swapped.insert(swapped.end(), expected.begin() + 4, expected.begin() + 17);
    const bool inOrder = std::search(image.begin(), image.end(), expected.begin(), expected.end()) != image.end();
    const bool reversed = std::search(image.begin(), image.end(), swapped.begin(), swapped.end()) != image.end();
    EXPECT_TRUE(inOrder || reversed) << "two alarm records, masks 0x1 and 0x4";

    std::unique_ptr<zemCustomCalcBlock> read(
        dynamic_cast<zemCustomCalcBlock*>(unit.Get()->GetSetupData()->CreateBlock(TAG_CCAL)));
    ASSERT_TRUE(read && read->ReadImage(image.data(), image.size()));
    EXPECT_FALSE(read->forcedChanged) << "the lists read are those the cells count";
    ASSERT_EQ(2u, read->emuAlarms.size());
    const struct
    {
        wxString before; // the text in front of the position
        uint32_t mask;
    } reads[] = {{wxString::Format("CCALC.SETALARM(%d,0,cc_alarmval[", int(alarmId->GetIdNumber())), 0x1},
                 {"cc_tab[2] = cc_alarmval[", 0x4}};
    for (const auto& r : reads)
    {
        const size_t at = read->script.find(r.before);
        ASSERT_NE(wxString::npos, at) << r.before << "\n" << read->script;
        long position = 0;
        ASSERT_TRUE(read->script.Mid(at + r.before.length()).BeforeFirst(']').ToLong(&position)) << read->script;
        ASSERT_GE(position, 1) << read->script;
        ASSERT_LE(size_t(position), read->emuAlarms.size()) << read->script;
        const zemCustomCalcEmuAlarm& alarm = read->emuAlarms[size_t(position) - 1];
        EXPECT_EQ(alarmId->GetIdNumber(), alarm.idNumber) << r.before;
        EXPECT_EQ(0, alarm.element) << r.before;
        EXPECT_EQ(r.mask, alarm.mask) << r.before;
    }
}

TEST_F(CompileScriptThreadTest, SheetOf140000Numbers_TheBlockCarriesTheProgramTestModeRuns)
{
    // Such a sheet made one function of more than 262,143 constants, which
    // Lua refuses: the block kept its old program and the sheet was not sent.
    zemTestClock clock;
    std::vector<zemCustomCalcCell> cells;
    for (uint16_t column = 0; column < 140; ++column)
        for (uint16_t row = 0; row < 1000; ++row)
            cells.push_back(zemInputFormulaCell(row, column, wxString::Format("%d", row * 7 + column)));
    cells.push_back(zemInputFormulaCell(0, 140, "=EJ1000 + A2 * 2"));
    zemCustomCalcBlock* block = AddSheet(unit.Get(), "Numbers", cells);
    ASSERT_NE(nullptr, block);
    auto thread = Run(block);
    EXPECT_TRUE(Lines(ZEM_MSG_ERR).empty()) << host.Dump();
    EXPECT_TRUE(thread->GetResult());
    EXPECT_EQ("", zemLuacCheck(block->script, dir));

    // The page's road over the same cells makes the same text, and it runs.
    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode testMode(&sheet);
    zemCustomCalcValidation validation(&testMode);
    validation.SetUnit(unit.Get());
    testMode.SetUnit(unit.Get());
    testMode.SetValidation(&validation);
    sheet.SetEmulationMode(true);
    for (const zemCustomCalcCell& cell : cells)
        sheet.CreateCell(cell.row, cell.column)->text = cell.text;
    EXPECT_TRUE(zemCompileSheet(sheet, testMode));
    wxString program;
    testMode.BuildStoredScript(program);
    EXPECT_TRUE(program == block->script) << "the stored program differs";
    zemMessageRecorder boxes;
    testMode.RunScript(block->script);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(sheet.GetCell(0, 140)->value, 999 * 7 + 139 + 2 * 7);
}

// The covered cells are positions in the block's cells. A cell off the sheet
// (row 0, column 1000) has no position on it, and of two cells at one place
// the sheet holds the later one. Regression: cells were found under row x
// 1000 + column, the first kept: the list named the cell off the sheet for
// A2 and the earlier of the two at C3, neither of which was compiled.
TEST_F(CompileScriptThreadTest, UsedCells_NameExactlyTheCellsTheProgramComputes)
{
    zemTestClock clock;
    zemCustomCalcBlock* block =
        AddSheet(unit.Get(), "Places",
                 {zemInputFormulaCell(0, 1000, "=5"), zemInputFormulaCell(1, 0, "=1"), zemInputFormulaCell(2, 2, "=3"),
                  zemInputFormulaCell(2, 2, "=4"), zemInputFormulaCell(0, 0, "=A2 * 2")});
    ASSERT_NE(nullptr, block);
    auto thread = Run(block);
    ASSERT_TRUE(thread->HasStored()) << host.Dump();
    std::vector<uint16_t> used = block->usedCells;
    std::sort(used.begin(), used.end());
    EXPECT_EQ((std::vector<uint16_t>{1, 3, 4}), used);
    // The program computes what those cells hold: C3 is the later cell's 4.
    EXPECT_NE(wxString::npos, block->script.find("= 4")) << block->script;
    EXPECT_EQ(wxString::npos, block->script.find("= 3")) << block->script;
    const std::vector<wxString> warnings = Lines(ZEM_MSG_WARN);
    EXPECT_EQ((std::vector<wxString>{"Cell at row 1, column 1001 is off the sheet."}), warnings) << host.Dump();
}

// A file made for another firmware whose sheet holds a cell off the sheet and
// two cells at one place: the reader leaves both out and the unit says the
// sheets were repaired; the program regenerated then covers exactly the
// cells that stay.
TEST_F(CompileScriptThreadTest, FileOfAnotherVersionWithMisplacedCells_ToldAndCoveredAsTheProgramComputes)
{
    zemTestClock clock;
    ASSERT_NE(nullptr, AddSheet(unit.Get(), "Places",
                                {zemInputFormulaCell(0, 1000, "=5"), zemInputFormulaCell(1, 0, "=1"),
                                 zemInputFormulaCell(2, 2, "=3"), zemInputFormulaCell(2, 2, "=4"),
                                 zemInputFormulaCell(0, 0, "=A2 * 2")}));
    const wxString path = dir.File("places.zem");
    {
        zemFileOutPtr out(CFileOut::Create());
        ASSERT_TRUE(out->Open(path, 0));
        ASSERT_TRUE(unit.Get()->SaveConfigFile(out.get()));
        ASSERT_TRUE(out->Close(false));
    }
    zemCalcTestUnit loaded;
    zemMessageRecorder boxes;
    {
        zemScopedMainCallback installed(&host);
        zemFileInPtr in(CFileIn::Create());
        ASSERT_TRUE(in->OpenFile(path));
        ASSERT_TRUE(loaded.Get()->LoadConfigFile(in.get(), zemVersionNumber(0x000A0000)));
    }
    ASSERT_EQ(1u, host.titles.size()) << "regenerated while read";
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("WARNING: An error/errors in this configuration files Custom Calculation Pages has been detected and "
              "fixed.\nSave over this configuration file to create an error free copy.",
              boxes.Boxes()[0].message);
    const std::vector<zemSetupBlock*> sheets = loaded.Get()->GetSetupData()->FindBlocks({TAG_CCAL});
    ASSERT_EQ(1u, sheets.size());
    auto* sheet = dynamic_cast<zemCustomCalcBlock*>(sheets[0]);
    ASSERT_NE(nullptr, sheet);
    std::vector<std::string> texts;
    for (const zemCustomCalcCell& cell : sheet->cells)
        texts.push_back(cell.text.utf8_string());
    EXPECT_EQ((std::vector<std::string>{"=1", "=4", "=A2 * 2"}), texts);
    std::vector<uint16_t> used = sheet->usedCells;
    std::sort(used.begin(), used.end());
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2}), used);
    EXPECT_TRUE(Lines(ZEM_MSG_WARN).empty()) << host.Dump();
    EXPECT_TRUE(sheet->IsValid());
}

// A new custom id put first on the Custom IDs page renumbers the ids after
// it: a program that sets one by number used to go on setting the old
// number, now another id's. It is made again for the new numbers; without a
// host to run that the user is told and the sheet is refused for sending.
TEST_F(CompileScriptThreadTest, CustomIdsRenumbered_AProgramThatSetsOneIsMadeAgain)
{
    zemTestClock clock;
    zemSetupData& setup = *unit.Get()->GetSetupData();
    zemFCIdManager& ids = *unit.Get()->GetIdManager();
    zemCustomCalcBlock* sheet = AddSheet(
        unit.Get(), "Setter", {zemSheetCell(0, 0, "SETIDVAL(id_calc_quiet, 5)", zemCustomCalcCell::KIND_FORMULA)});
    ASSERT_NE(nullptr, sheet);
    ASSERT_TRUE(Run(sheet)->GetResult()) << host.error;
    auto sets = [&](const char* name) {
        return sheet->script.Contains(
            wxString::Format("CCALC.SETIDVAL(%d,0,", int(ids.FindByName(name, false)->GetIdNumber())));
    };
    ASSERT_TRUE(sets("id_calc_quiet")) << sheet->script;
    // A new id first, as the page stores it.
    auto storeNewFirst = [&](const char* name) {
        zemCustomIdModel model(&setup, &ids);
        zemCustomIdModel::Tree tree = model.Extract();
        tree.ids.push_back(model.NewCustomId());
        tree.ids.back()->SetUniqueName(name);
        zemCustomIdNode node;
        node.id = tree.ids.back().get();
        tree.nodes.insert(tree.nodes.begin(), node);
        model.WorkingCopy().InsertId(0);
        return model.Store(tree.nodes, nullptr);
    };
    host.titles.clear();
    {
        zemScopedMainCallback installed(&host);
        ASSERT_TRUE(storeNewFirst("cust_id_first"));
    }
    EXPECT_TRUE(sets("id_calc_quiet")) << sheet->script;
    EXPECT_EQ(std::vector<wxString>{"Recompiling Custom Calculation (Setter)..."}, host.titles);
    EXPECT_TRUE(sheet->IsValid());

    zemFakeMainCallback refusing; // its RunWithProgress starts nothing
    zemScopedMainCallback installed(&refusing);
    zemMessageRecorder boxes;
    ASSERT_TRUE(storeNewFirst("cust_id_second"));
    EXPECT_FALSE(sets("id_calc_quiet")) << sheet->script;
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("The custom ids' numbers changed. The program of the calculation sheet \"Setter\" sets ids by number "
              "and could not be generated again: it cannot be sent to the unit until its page has been shown and "
              "left.",
              boxes.Boxes()[0].message);
    EXPECT_FALSE(sheet->IsValid());
    // The sheet's page makes the program again as it is left.
    sheet->SetProgramRegenerated();
    EXPECT_TRUE(sheet->IsValid());
}
