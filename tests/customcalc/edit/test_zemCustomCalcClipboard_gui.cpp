// Copy and paste between two calculation sheets of a unit the real plug-in
// makes, through the system clipboard (under Xvfb), and an export read back
// by import.
#include <gtest/gtest.h>

#include <wx/clipbrd.h>

#include "common/threads/zemMessageSeam.h"
#include "customcalc/edit/zemCustomCalcClipboard.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/sheet/zemCustomCalcSystemClipboard.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcBlocks.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcTsv.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "zemCalcTestUnit.h"
#include "zemTestSupport.h"

namespace
{
// One sheet of the unit: its block and the editable model over it, with the
// sheet's own block code behind the commands.
struct Sheet
{
    Sheet(zemFlowComputer* unit, const wxString& name) : owner(unit)
    {
        block = dynamic_cast<zemCustomCalcBlock*>(unit->GetSetupData()->CreateBlock(zemMakeTag("CCAL")));
        block->name = name;
        unit->GetSetupData()->AddBlock(block);
        testMode.SetValidation(&validation);
        blocks.SetTestMode(&testMode);
        clipboard.SetEmulatedRWBuffers(&testMode.EmulatedRWBuffers());
        validation.SetUnit(unit);
        clipboard.SetSeam(&seam);
        clipboard.SetPort(&zemCustomCalcSystemClipboard::Instance());
        clipboard.SetTestMode(&testMode, &validation);
    }
    // Clear comes first, so the model holds what the block has and nothing from an earlier load.
    // Later changes to the block reach the model with the next call.
    void Load()
    {
        model.Clear();
        for (const zemCustomCalcCell& cell : block->cells)
            model.PutCell(cell);
        model.LogBlocks() = block->logBlocks;
        model.RWBufBlocks() = block->rwBufBlocks;
    }
    // A paste or import changes the model; the block shows it after this call. Text cells without
    // text are left out, while a cell of another kind is kept even when empty, so a log block
    // doesn't lose blank cells.
    void Store()
    {
        block->cells.clear();
        for (size_t i = 0; i < model.GetUsedCount(); ++i)
            if (!model.GetUsedCell(i).text.empty() || model.GetUsedCell(i).kind != zemCustomCalcCell::KIND_TEXT)
                block->cells.push_back(model.GetUsedCell(i));
        block->logBlocks = model.LogBlocks();
    }
    const zemCustomCalcCell* Cell(int row, int column) const { return model.GetCell(row, column); }

    // Members are initialised in declaration order: owner and model have to stand before the
    // members that take them in their initialisers, and blocks before seam.
    zemFlowComputer* owner;
    zemCustomCalcBlock* block = nullptr;
    zemCustomCalcSheet model;
    zemCustomCalcTestMode testMode{&model};
    zemCustomCalcValidation validation{&testMode};
    zemCustomCalcBlocks blocks{model, owner};
    zemCustomCalcBlocksEditSeam seam{model, blocks, owner};
    zemCustomCalcClipboard clipboard{model};
};

// For the life of the fixture, message boxes are replaced by a handler that records the text and
// answers yes, so a command that asks goes on instead of waiting for a user.
class ClipboardEndToEnd : public testing::Test
{
protected:
    ClipboardEndToEnd()
    {
        m_previous = zemSetMessageHandler([this](const wxString& message, const wxString&, long) {
            messages.push_back(message);
            return wxYES;
        });
    }
    ~ClipboardEndToEnd() override
    {
        // The system clipboard outlives a test, so its content is removed here to keep it out of
        // the next one. If it can't be opened, it is left as it is.
        if (wxTheClipboard->Open())
        {
            wxTheClipboard->Clear();
            wxTheClipboard->Close();
        }
        zemSetMessageHandler(m_previous);
    }

    // The unit stands before the sheets because their initialisers call unit.Get(); it is also
    // destroyed after them.
    zemCalcTestUnit unit;
    Sheet first{unit.Get(), "Sheet 1"};
    Sheet second{unit.Get(), "Sheet 2"};
    std::vector<wxString> messages;

private:
    zemMessageHandler m_previous;
};
} // namespace

TEST_F(ClipboardEndToEnd, CellsWithALogBlockTravelBetweenSheets)
{
    // Sheet 1: a formula and a two-record block on the unit's "Hourly Log".
    zemCustomCalcLogBlock log;
    log.name = "Hourly Log";
    // Rows and columns count from 0, so the anchor 1,1 is B2. The three rows are the heading and
    // two records, B2 to B4.
    log.anchorRow = 1;
    log.anchorColumn = 1;
    log.recordCount = 2;
    log.rows = 3;
    log.columns = 1;
    first.block->logBlocks.push_back(log);
    for (uint16_t r = 1; r <= 3; ++r)
    {
        zemCustomCalcCell cell;
        cell.kind = zemCustomCalcCell::KIND_LOG_DATA;
        cell.row = r;
        cell.column = 1;
        cell.text = r == 1 ? "Time/Date" : "(--/--/--) --:--.--";
        first.block->cells.push_back(cell);
    }
    zemCustomCalcCell formula;
    formula.row = 0;
    formula.column = 0;
    formula.text = "=1+2";
    formula.formatFlags = 0x4F;
    first.block->cells.push_back(formula);
    first.Load();

    zemCustomCalcSelection selection;
    selection.blocks = {{0, 0, 1, 1}}; // A1:B2, one cell of the block
    ASSERT_TRUE(first.clipboard.CopySelection(selection, true));

    // Both forms are on the clipboard and read back.
    ASSERT_TRUE(wxTheClipboard->Open());
    EXPECT_TRUE(wxTheClipboard->IsSupported(zemCC_DataObject::Format()));
    ASSERT_TRUE(wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT));
    wxTextDataObject text;
    ASSERT_TRUE(wxTheClipboard->GetData(text));
    zemCC_DataObject cells;
    ASSERT_TRUE(wxTheClipboard->GetData(cells));
    wxTheClipboard->Close();
    // Four positions, row by row: A1 and an empty B1, then an empty A2 and the heading in B2. A
    // tab parts the columns and CR LF ends both rows.
    EXPECT_EQ(text.GetText(), "=1+2\t\r\n\tTime/Date\r\n");
    std::vector<zemCustomCalcCell> read;
    std::vector<zemCustomCalcLogBlock> logs;
    std::vector<zemCustomCalcRWBufBlock> rws;
    ASSERT_TRUE(cells.ReadCells(read, logs, rws));
    // A1, B1 and A2 from outside the block, plus its three cells B2 to B4: the block is copied
    // whole although the selection touches just B2.
    EXPECT_EQ(read.size(), 3u + 3u);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].name, "Hourly Log");

    // Pasted into sheet 2 at D5: a new block on the same log, the formula with its format.
    second.Load();
    // A1 lands on D5, a shift of 4 rows and 3 columns, so B2 at 1,1 goes to 5,4.
    ASSERT_TRUE(second.clipboard.PasteCells(4, 3, false, false));
    second.Store();
    EXPECT_TRUE(messages.empty()) << messages[0].utf8_string();
    ASSERT_EQ(second.block->logBlocks.size(), 1u);
    EXPECT_EQ(second.block->logBlocks[0].anchorRow, 5); // where B2 lands
    EXPECT_EQ(second.block->logBlocks[0].anchorColumn, 4);
    ASSERT_TRUE(second.Cell(4, 3));
    EXPECT_EQ(second.Cell(4, 3)->text, "=1+2");
    EXPECT_EQ(second.Cell(4, 3)->formatFlags, 0x4F);
    // Row 6 is the second row of the new block, which was B3 and outside the selection.
    ASSERT_TRUE(second.Cell(6, 4));
    EXPECT_EQ(second.Cell(6, 4)->kind, uint32_t(zemCustomCalcCell::KIND_LOG_DATA));
    EXPECT_EQ(second.Cell(6, 4)->blockIndex, 0u);

    // Plain text from another program pastes as text cells.
    ASSERT_TRUE(wxTheClipboard->Open());
    // SetData takes ownership of the object and replaces the former content, so the paste finds
    // text and no cells.
    wxTheClipboard->SetData(new wxTextDataObject("7\t8\r\n9"));
    wxTheClipboard->Close();
    ASSERT_TRUE(second.clipboard.PasteCells(20, 0, false, false));
    EXPECT_EQ(second.Cell(20, 1)->text, "8");
    EXPECT_EQ(second.Cell(21, 0)->text, "9");
}

TEST_F(ClipboardEndToEnd, ExportReadBackByImport)
{
    zemCustomCalcCell a, b;
    a.text = "=B2*3";
    b.row = 1;
    b.column = 1;
    // Given as UTF-8 bytes, so the expected text doesn't depend on the encoding of the source. The
    // character is outside ASCII and has to survive both the export and the import.
    b.text = wxString::FromUTF8("2 \xE2\x82\xAC");
    first.block->cells = {a, b};
    first.Load();
    zemTempDir dir;
    const wxString path = dir.File("sheet.tsv");
    ASSERT_TRUE(first.clipboard.ExportTsv(path, zemCustomCalcTsv::GetTsvText(first.model)));
    second.Load();
    ASSERT_TRUE(second.clipboard.ImportTsv(path, 0, 0));
    second.Store();
    // B1 and A2 lie inside the exported area but hold no text, so two cells are what remains after
    // Store.
    ASSERT_EQ(second.block->cells.size(), 2u);
    EXPECT_EQ(second.Cell(0, 0)->text, "=B2*3");
    EXPECT_EQ(second.Cell(1, 1)->text, b.text);
}
