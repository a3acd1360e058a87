// The real program with the real plug-in against the simulated unit over
// TCP (and the fake USB bus, for setups loaded from files), whose setup
// holds the main calculation code and two sheets.
#include <algorithm>

#include <gtest/gtest.h>

#include "common/files/zemFileIn.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCalcBlock.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "ids/zemFCIdManager.h"
#include "pages/general/zemFatCheckItems.h"
#include "setup/zemSetupData.h"
#include "sheet/zemSheetEndToEndFixture.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"
#include "views/zemTabFrameDialog.h"
#include "zemCalcSheetCells.h"
#include "zemCalcSheetEndToEnd.h"
#include "zemLuacCheck.h"
#include "zemProgramFixture.h"
#include "zemSetupWindowDriver.h"

namespace
{
using namespace zemSetupWindowDriver;

class zemCalcBlocksEndToEnd : public zemSheetEndToEnd
{
protected:
    // Connects to the unit holding the image and reads its setup; null when
    // no setup window came.
    zemSetupTabWnd* ReadSetupOf(const std::vector<uint8_t>& image)
    {
        zemSetupTabWnd* read = image.empty() ? nullptr : ConnectAndReadSetup(image);
        if (!read && !Texts().empty())
            ADD_FAILURE() << Texts().back().utf8_string();
        Settle();
        return read;
    }
    // Uploads without a word from the program and reads what the unit then holds.
    bool UploadAndReadBack(zemSetupData& held)
    {
        Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
        EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
        EXPECT_TRUE(answers.messagesShown.empty()) << answers.messagesShown[0].utf8_string();
        const std::vector<uint8_t> stored = setup->StoredImage();
        held.ReadTheSetup(stored.data(), stored.size(), false);
        return !stored.empty() && !held.GetLastError(nullptr, nullptr);
    }
};

constexpr uint32_t TAG_CALC = zemMakeTag("CALC");
constexpr uint32_t TAG_CCAL = zemMakeTag("CCAL");
const char kUserCode[] = "function run()\n  local flow = 2 * 21\nend\n";

// A sheet with formulas reading an id, so that the writers keep an emulated id.
zemCustomCalcBlock* AddSheet(zemFlowComputer& unit, const wxString& name, const wxString& script)
{
    return zemAddSheet(
        unit, name, {zemInputFormulaCell(1, 0, "=GETIDVAL(id_tpv_cycle_time)"), zemInputFormulaCell(1, 1, "=A2 * 2")},
        script);
}

std::vector<zemCustomCalcBlock*> SheetsOf(zemSetupData* setup)
{
    std::vector<zemCustomCalcBlock*> sheets;
    for (zemSetupBlock* block : setup->FindBlocks({TAG_CCAL}))
        sheets.push_back(dynamic_cast<zemCustomCalcBlock*>(block));
    return sheets;
}

// Reads a saved setup file as the program's loading does, into a setup of the unit.
bool LoadInto(zemSetupData& loaded, const wxString& path)
{
    zemFileInPtr in(CFileIn::Create());
    return in->OpenFile(path) && loaded.ReadFile(*in);
}

// The raw images of every block of those tags, in directory order.
std::vector<std::vector<uint8_t>> BlockImages(const std::vector<uint8_t>& image, std::initializer_list<uint32_t> tags)
{
    auto be32 = [&](size_t at) {
        return uint32_t(image[at]) << 24 | uint32_t(image[at + 1]) << 16 | uint32_t(image[at + 2]) << 8 |
               uint32_t(image[at + 3]);
    };
    std::vector<std::vector<uint8_t>> blocks;
    for (size_t entry = zemSetupData::IMAGE_HEADER_SIZE;
         entry + 8 <= zemSetupData::FIRST_BLOCK_OFFSET && entry + 8 <= image.size(); entry += 8)
    {
        const uint32_t tag = zemTagFromBytes(&image[entry]);
        if (tag == ZEM_TAG_END)
            break;
        if (std::find(tags.begin(), tags.end(), tag) == tags.end())
            continue;
        const size_t offset = be32(entry + 4);
        if (offset + 8 > image.size() || offset + be32(offset + 4) > image.size())
            return {}; // a damaged image holds no block to compare
        blocks.emplace_back(image.begin() + long(offset), image.begin() + long(offset + be32(offset + 4)));
    }
    return blocks;
}

// Setups loaded from files go to a unit over USB only.
using zemCalcBlocksLoadEndToEnd = zemCalcUsbEndToEnd<zemCalcBlocksEndToEnd>;

} // namespace

TEST_F(zemCalcBlocksLoadEndToEnd, SavedFilesLoadedByTheProgramAndUploaded_TheUnitGetsTheCalculationBlocksByteForByte)
{
    const std::vector<uint8_t> image = DefaultSetupImage([](zemFlowComputer& unit) {
        if (auto* calc = dynamic_cast<zemCalcBlock*>(unit.GetSetupData()->FindBlock(TAG_CALC)))
            calc->SetUserCode(kUserCode);
        AddSheet(unit, "Flow sheet", "flow = 1\n");
        if (zemCustomCalcBlock* locked = AddSheet(unit, "Locked sheet", "locked = 2\n"))
        {
            locked->passwordEnabled = true;
            for (int i = 0; i < 16; ++i)
                locked->digest[i] = uint8_t(0x30 + i);
        }
    });
    const std::vector<std::vector<uint8_t>> sent = BlockImages(image, {TAG_CALC, TAG_CCAL});
    ASSERT_EQ(3u, sent.size());
    ReadSetupOf(image);
    ASSERT_NE(nullptr, setupWnd);
    TellMainWindowTheUnitTypes();
    const std::vector<uint8_t> plain = DefaultSetupImage();
    ASSERT_TRUE(BlockImages(plain, {TAG_CCAL}).empty());

    for (const char* name : {"sheets.t36", "sheets.ZemTxt"})
    {
        SCOPED_TRACE(name);
        const wxString path = dir.File(name);
        ASSERT_TRUE(setupWnd->SaveTo(path)) << (Texts().empty() ? "" : Texts().back().utf8_string());

        // The unit holds no sheet now: what it gets comes from the file.
        setup->StoreImage(plain);
        app->GetMainWindow()->LoadSetupFile(path);
        zemUndockedFrame* frame = OfflineSetupFrame();
        ASSERT_NE(nullptr, frame) << (Texts().empty() ? "" : Texts().back().utf8_string());
        Settle();

        const int listsBefore = answers.connectionListsShown;
        answers.messageAnswer = wxID_YES; // the log reset warning of an offline upload
        Tool(frame, zemSetupTabWnd::ID_TOOL_UPLOAD);
        answers.messageAnswer = wxID_OK;
        EXPECT_EQ(listsBefore + 1, answers.connectionListsShown);
        EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
        EXPECT_EQ(sent, BlockImages(setup->StoredImage(), {TAG_CALC, TAG_CCAL}));

        frame->Destroy();
        Settle();
        answers.messagesShown.clear();
    }
}

TEST_F(zemCalcBlocksEndToEnd, ReadSaveLoadUpload_BothSheetsAndTheMainCodeSurviveEachStep)
{
    const std::vector<uint8_t> image = DefaultSetupImage([](zemFlowComputer& unit) {
        auto* calc = dynamic_cast<zemCalcBlock*>(unit.GetSetupData()->FindBlock(TAG_CALC));
        if (calc)
            calc->SetUserCode(kUserCode);
        AddSheet(unit, "Flow sheet", "flow = 1\n");
        if (zemCustomCalcBlock* locked = AddSheet(unit, "Locked sheet", "locked = 2\n"))
        {
            locked->passwordEnabled = true;
            for (int i = 0; i < 16; ++i)
                locked->digest[i] = uint8_t(0xA0 + i);
        }
    });
    ReadSetupOf(image);
    ASSERT_NE(nullptr, setupWnd);

    zemFlowComputer* unit = setupWnd->GetUnit();
    zemSetupData* read = unit->GetSetupData();
    auto* calc = dynamic_cast<zemCalcBlock*>(read->FindBlock(TAG_CALC));
    ASSERT_NE(nullptr, calc);
    EXPECT_EQ(kUserCode, calc->GetUserCode());
    const std::vector<zemCustomCalcBlock*> sheets = SheetsOf(read);
    ASSERT_EQ(2u, sheets.size());
    EXPECT_EQ("Flow sheet", sheets[0]->name);
    EXPECT_FALSE(sheets[0]->passwordEnabled);
    EXPECT_EQ("Locked sheet", sheets[1]->name);
    EXPECT_TRUE(sheets[1]->passwordEnabled);
    ASSERT_EQ(1u, sheets[0]->emuIds.size()) << "the id the formulas read is emulated";

    // Saved in both forms and loaded back, every calculation block is as read.
    for (const char* name : {"calc.t36", "calc.ZemTxt"})
    {
        SCOPED_TRACE(name);
        const wxString path = dir.File(name);
        ASSERT_TRUE(setupWnd->SaveTo(path)) << (Texts().empty() ? "" : Texts().back().utf8_string());
        zemSetupData loaded(unit);
        ASSERT_TRUE(LoadInto(loaded, path));
        auto* loadedCalc = dynamic_cast<zemCalcBlock*>(loaded.FindBlock(TAG_CALC));
        ASSERT_NE(nullptr, loadedCalc);
        EXPECT_TRUE(loadedCalc->IsEqual(calc));
        const std::vector<zemCustomCalcBlock*> loadedSheets = SheetsOf(&loaded);
        ASSERT_EQ(2u, loadedSheets.size());
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_TRUE(loadedSheets[i]->IsEqual(sheets[i])) << sheets[i]->name;
            EXPECT_EQ(sheets[i]->script, loadedSheets[i]->script);
            EXPECT_EQ(sheets[i]->cells, loadedSheets[i]->cells);
        }
    }

    // The main code edited and uploaded: the unit's image holds the new code
    // and both sheets as they were read.
    const wxString edited = "function run()\n  local flow = 3 * 14\nend\n";
    calc->SetUserCode(edited);
    zemSetupData held(unit);
    ASSERT_TRUE(UploadAndReadBack(held));
    ASSERT_NE(image, setup->StoredImage());
    auto* heldCalc = dynamic_cast<zemCalcBlock*>(held.FindBlock(TAG_CALC));
    ASSERT_NE(nullptr, heldCalc);
    EXPECT_EQ(edited, heldCalc->GetUserCode());
    const std::vector<zemCustomCalcBlock*> heldSheets = SheetsOf(&held);
    ASSERT_EQ(2u, heldSheets.size());
    for (size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(heldSheets[i]->IsEqual(sheets[i])) << sheets[i]->name;
}

TEST_F(zemCalcBlocksEndToEnd, CompiledSheet_ItsScriptIsStoredByTheUnitAndCompilesUnderLua51)
{
    const std::vector<uint8_t> image =
        DefaultSetupImage([](zemFlowComputer& unit) { AddSheet(unit, "Flow sheet", ""); });
    ReadSetupOf(image);
    ASSERT_NE(nullptr, setupWnd);
    zemFlowComputer* unit = setupWnd->GetUnit();
    const std::vector<zemCustomCalcBlock*> sheets = SheetsOf(unit->GetSetupData());
    ASSERT_EQ(1u, sheets.size());
    zemCustomCalcBlock* block = sheets[0];
    ASSERT_TRUE(block->script.empty());

    // The compile thread's road: an off-screen sheet of the block's cells,
    // validated, compiled from the block, its statements and the program built.
    zemCustomCalcSheet sheet;
    sheet.SetEmulationMode(true);
    sheet.SetCheckInvalidValues(block->checkInvalids != 0);
    for (const zemCustomCalcCell& cell : block->cells)
        ASSERT_TRUE(sheet.PutCell(cell));
    zemCustomCalcTestMode compiler;
    compiler.SetSheet(&sheet);
    compiler.SetUnit(unit);
    zemCustomCalcValidation validation(&compiler);
    validation.SetUnit(unit);
    compiler.SetValidation(&validation);
    std::vector<zemCustomCalcCell*> cells;
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
        cells.push_back(&sheet.GetUsedCell(i));
    EXPECT_TRUE(compiler.ValidateCells(cells));
    std::vector<zemCustomCalcCell> compiled(block->cells.size());
    for (size_t i = 0; i < cells.size(); ++i)
        compiled[i] = *cells[i];
    compiler.CompileBlockCells(compiled, block->logBlocks, block->rwBufBlocks);
    EXPECT_EQ(2, compiler.RegenerateCellCode());
    EXPECT_TRUE(compiler.CheckCellReferences(cells));
    for (const auto& error : compiler.GetCellErrors())
        ADD_FAILURE() << error.cellName << ": " << error.message;
    wxString script;
    compiler.BuildScript(&script);
    ASSERT_NE(wxString::npos, script.find("_lua_entry")) << script;
    // Regression: a cell compiled from the block read its neighbour as an
    // invalid value, as the sheet's record never learnt it was compiled.
    EXPECT_NE(wxString::npos, script.find("cc_tab[2] = cc_tab[1] *2")) << script;
    block->script = script;

    zemSetupData held(unit);
    ASSERT_TRUE(UploadAndReadBack(held));
    const std::vector<zemCustomCalcBlock*> heldSheets = SheetsOf(&held);
    ASSERT_EQ(1u, heldSheets.size());
    EXPECT_EQ(script, heldSheets[0]->script);
    EXPECT_EQ("", zemLuacCheck(heldSheets[0]->script, dir)) << heldSheets[0]->script;
}

TEST_F(zemCalcBlocksEndToEnd, FatCheckItem_TheUploadedCodeCarriesItsTableAndCompilesUnderLua51)
{
    ReadSetupOf(DefaultSetupImage());
    ASSERT_NE(nullptr, setupWnd);
    zemFlowComputer* unit = setupWnd->GetUnit();
    zemSetupData* read = unit->GetSetupData();
    ASSERT_NE(nullptr, dynamic_cast<zemCalcBlock*>(read->FindBlock(TAG_CALC)));
    zemIdType* streams = unit->GetIdManager()->FindByName("id_tpv_num_streams", true);
    ASSERT_FALSE(zemIdType::IsEmptyId(streams));

    // What the FAT page stores for one item: at 12:30:05 set the id to 2, then resume.
    zemFatItemList items;
    auto item = std::make_unique<zemFatCheckItem>();
    item->timeDate = {5, 30, 12, 0, 24, 6, 7, 0};
    item->resume = true;
    auto pair = std::make_unique<zemIdValuePair>();
    pair->id = zemIdReference(streams);
    pair->value.SetDouble(2);
    item->values.push_back(std::move(pair));
    items.push_back(std::move(item));
    zemStoreFatItems(*read, items);

    zemSetupData held(unit);
    ASSERT_TRUE(UploadAndReadBack(held));
    auto* heldCalc = dynamic_cast<zemCalcBlock*>(held.FindBlock(TAG_CALC));
    ASSERT_NE(nullptr, heldCalc);
    const wxString script = heldCalc->GetScript();
    EXPECT_NE(wxNOT_FOUND, script.Find("\nFAT_CHECK = {\n")) << script;
    EXPECT_NE(wxNOT_FOUND, script.Find("id = ids.id_tpv_num_streams")) << script;
    EXPECT_EQ("", zemLuacCheck(script, dir)) << script;
}
