// The real program with the real plug-in against the simulated unit over
// TCP, as a user with only the Custom Calculations and Edit Setups rights:
// a new sheet typed into the grid's own editor and the formula box, checked,
// run on the PC with its id stepping by one, uploaded, run as the unit runs
// its program, and read back.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/calctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "common/plugin/zemUserRights.h"
#include "customcalc/sheet/rules/zemCustomCalcGridRules.h"
#include "customcalc/sheet/zemCustomCalc.h"
#include "customcalc/sheet/zemCustomCalcEmuConfig.h"
#include "customcalc/sheet/zemCustomCalcErrorsDlg.h"
#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/sheet/zemCustomCalcLogSetupDlg.h"
#include "customcalc/sheet/zemCustomCalcRWBufSetupDlg.h"
#include "customcalc/sheet/zemCustomCalcRWSelectDlg.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/idwidgets/zemLogTree.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"
#include "zemCalcSheetCells.h"
#include "zemDialogAnswer.h"
#include "zemLuacCheck.h"
#include "zemProgramFixture.h"
#include "zemSetupWindowDriver.h"
#include "zemSheetEndToEndFixture.h"
#include "zemSheetPageDriver.h"

namespace
{
using namespace zemSetupWindowDriver;
using namespace zemSheetPageDriver;
constexpr unsigned int kRights = ZEM_RIGHT_CUSTOM_CALCULATIONS | ZEM_RIGHT_EDIT_SETUPS | ZEM_RIGHT_CONNECT;
const char kId[] = "id_tpv_cycle_time";

struct Typed
{
    int row, column;
    const char* text;
};
// The sheet as the user leaves it.
const Typed kSheet[] = {
    {0, 0, "5"}, {0, 1, "=A1*2"}, {0, 2, "=GETIDVAL(id_tpv_cycle_time)+B1"}, {0, 3, "=SUM(A1:C1)"}, {0, 4, "=A1*3"},
};

// The uploaded program run as the unit runs it: every cell starts invalid,
// the id reads `idValue`, the few library calls it makes are stood in for,
// and reading any other global fails. The cell's value at `slot` (1-based),
// or the error text.
std::string RunUnitProgram(const wxString& script, size_t cells, double idValue, int slot, double& value)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::string frame =
        "CCALC = { SUM = function(...) local s = 0 for _, v in ipairs({...}) do s = s + v end return s end,\n"
        "  HasInvalidVal = function(...) for _, v in ipairs({...}) do if v >= 1e37 then return true end end "
        "return false end }\n"
        "gl_cc_tab = {} for i = 1, " +
        std::to_string(cells) +
        " do gl_cc_tab[i] = 1e38 end\n"
        "gl_ccidval = { " +
        std::string(wxString::FromCDouble(idValue, 12).utf8_str()) +
        " }\n"
        "gl_ccalarmval = {}\n"
        "setmetatable(_G, { __index = function(_, k) error('unknown global ' .. tostring(k), 2) end })\n";
    std::string error;
    const std::string program(script.utf8_str());
    if (luaL_loadbuffer(L, frame.data(), frame.size(), "frame") != 0 || lua_pcall(L, 0, 0, 0) != 0 ||
        luaL_loadbuffer(L, program.data(), program.size(), "sheet") != 0 || lua_pcall(L, 0, 0, 0) != 0)
        error = lua_tostring(L, -1);
    else
    {
        lua_pushstring(L, "_lua_entry");
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (lua_pcall(L, 0, 0, 0) != 0)
            error = lua_tostring(L, -1);
        else
        {
            lua_pushstring(L, "gl_cc_tab");
            lua_rawget(L, LUA_GLOBALSINDEX);
            lua_rawgeti(L, -1, slot);
            if (lua_isnumber(L, -1))
                value = lua_tonumber(L, -1);
            else
                error = "no value";
        }
    }
    lua_close(L);
    return error;
}

// A setup whose only R/W buffer has 3 rows of 5 number columns, with a log
// of the id that logs daily at 06:00 and holds 3 records.
const char kDailyLog[] = "Daily Log";
constexpr uint32_t kBufferRows = 3, kBufferColumns = 5;
std::vector<uint8_t> ImageWithBufferAndDailyLog()
{
    return DefaultSetupImage([](zemFlowComputer& unit) {
        zemSetupData* data = unit.GetSetupData();
        for (zemSetupBlock* old : data->FindBlocks({zemMakeTag("RWBF")}))
        {
            data->RemoveBlock(old);
            delete old;
        }
        std::vector<zemBufferColumn> columns(kBufferColumns);
        for (size_t c = 0; c < columns.size(); ++c)
        {
            columns[c].name = wxString::Format("Value %zu", c);
            columns[c].type = 1; // a number of 8 bytes
            columns[c].size = 8;
        }
        zemAddTypedSetupBuffer(*data, "Tank Buffer", 0, kBufferRows, columns);
        zemAddDailyLog(*data, unit, kDailyLog, 3, kId);
    });
}

// Picks the entry of that text in the choice, as a user's pick does.
void Choose(wxWindow* in, int id, const wxString& entry)
{
    auto* choice = static_cast<wxChoice*>(in->FindWindow(id));
    ASSERT_NE(nullptr, choice) << id;
    ASSERT_TRUE(choice->SetStringSelection(entry)) << entry;
    wxCommandEvent chosen(wxEVT_CHOICE, id);
    chosen.SetEventObject(choice);
    chosen.SetInt(choice->GetSelection());
    choice->GetEventHandler()->ProcessEvent(chosen);
    Settle();
}

class zemCustomCalcPageEndToEnd : public zemSheetEndToEnd
{
protected:
    // Uploads without a word from the program; the sheets the unit then
    // holds, read into `held`.
    std::vector<zemCustomCalcBlock*> UploadAndReadSheets(zemSetupData& held)
    {
        Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
        EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
        EXPECT_TRUE(answers.messagesShown.empty()) << answers.messagesShown[0].utf8_string();
        const std::vector<uint8_t> stored = setup->StoredImage();
        held.ReadTheSetup(stored.data(), stored.size(), false);
        return SheetsOf(held);
    }
    // Logs on, connects to the unit holding the image, opens the Custom
    // Calculations tab and makes a new sheet of that name.
    void StartWithNewSheet(const std::vector<uint8_t>& image, const wxString& name)
    {
        ASSERT_FALSE(image.empty());
        zemWriteTestUsers(dir.File("users.lst"), "admin", kRights);
        setup->StoreImage(image);
        window = StartAndConnect();
        ASSERT_NE(nullptr, window);
        page = ReadAndOpen();
        ASSERT_NE(nullptr, page) << (Texts().empty() ? "" : Texts().back().utf8_string());
        EXPECT_FALSE(page->IsReadOnly());
        zemDialogAnswer<wxTextEntryDialog> names([&](wxTextEntryDialog& d) {
            d.SetValue(name);
            return wxID_OK;
        });
        Click(page, zemCustomCalcSetupPage::ID_NEW);
        WaitOpened(page);
        ASSERT_EQ((std::vector<wxString>{"New Custom Calculation..."}), names.titles);
        ASSERT_TRUE(page->IsSheetShown());
    }
    static void Tick(wxWindow* in, int id, bool on)
    {
        auto* box = static_cast<wxCheckBox*>(in->FindWindow(id));
        ASSERT_NE(nullptr, box) << id;
        box->SetValue(on);
        wxCommandEvent tick(wxEVT_CHECKBOX, id);
        tick.SetEventObject(box);
        tick.SetInt(on);
        box->GetEventHandler()->ProcessEvent(tick);
        Settle();
    }
    // A click on the cell.
    void Pick(int row, int column)
    {
        page->GetGrid()->SetGridCursor(row, column);
        Settle();
    }
    // Picks the cell and types the text into the grid's own editor, one key
    // at a time; `commit` presses Enter.
    void TypeInCell(int row, int column, const wxString& text, bool commit = true)
    {
        zemCustomCalcGrid* grid = page->GetGrid();
        Pick(row, column);
        grid->EnableCellEditControl();
        ASSERT_TRUE(grid->IsCellEditControlShown());
        wxTextCtrl* control = zemSheetPageDriver::CellEditorText(grid, row, column);
        ASSERT_NE(nullptr, control);
        control->ChangeValue(wxString());
        for (wxUniChar c : text)
            control->AppendText(wxString(c));
        if (commit)
            grid->DisableCellEditControl();
        Settle();
    }
    // Clicks into the formula box, types at its end and leaves it.
    void TypeInFormulaBox(const wxString& text)
    {
        wxTextCtrl* box = page->GetFormulaEditBox();
        wxFocusEvent in(wxEVT_SET_FOCUS, box->GetId());
        in.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(in);
        // Key by key; the box is rewritten in colour after every key, so each
        // key puts the whole line (an insert at the caret would keep GTK's
        // iterator across that rewrite, which no keyboard does).
        for (wxUniChar c : text)
            box->SetValue(box->GetValue() + c);
        wxFocusEvent out(wxEVT_KILL_FOCUS, box->GetId());
        out.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(out);
        Settle();
    }
    wxString Status() const
    {
        wxStaticText* text = page->GetStatusTextCtrl();
        return text ? text->GetLabel() : wxString();
    }
    // What the cell renderer writes into the cell.
    wxString Shown(int row, int column) const { return zemSheetPageDriver::CellShown(page->GetGrid(), row, column); }
    static double Number(const wxString& text)
    {
        double value = 0;
        return wxString(text).Trim().ToCDouble(&value) ? value : -1e300;
    }
    // The rows of the errors dialog: "cell: message".
    std::vector<wxString> ErrorRows() const { return zemSheetPageDriver::ErrorListRows(page); }
    // The open emulation configuration window (the plug-in's own type).
    static zemCustomCalcEmuConfig* EmulationConfig()
    {
        for (wxWindow* top : wxTopLevelWindows)
            if (top->IsKindOf(wxCLASSINFO(wxDialog)) && top->GetLabel().StartsWith("Emulation Config:") &&
                !wxPendingDelete.Member(top))
                return static_cast<zemCustomCalcEmuConfig*>(top);
        return nullptr;
    }
    zemCustomCalcSetupPage* page = nullptr;
};

} // namespace

TEST_F(zemCustomCalcPageEndToEnd, NewSheet_TypedCheckedSteppedUploadedRunAndReadBack)
{
    ASSERT_NO_FATAL_FAILURE(StartWithNewSheet(DefaultSetupImage(), "Flow sheet"));

    for (const Typed& t : kSheet)
        if (t.column < 4)
            TypeInCell(t.row, t.column, t.text);
    for (const Typed& t : kSheet)
        if (t.column < 4)
        {
            const zemCustomCalcCell* cell = page->GetSheetModel().GetCell(t.row, t.column);
            ASSERT_NE(nullptr, cell) << t.text;
            EXPECT_EQ(t.text, cell->text);
        }

    // A mistyped formula: its message shows while it is typed, again when the
    // cell is picked, and in the error list, until it is put right.
    TypeInCell(0, 4, "=A1*", false);
    const wxString message = Status();
    EXPECT_EQ("Error: Unexpected end of equation.", message) << "the editor reports the fault as it is typed";
    page->GetGrid()->DisableCellEditControl();
    Settle();
    Pick(0, 0);
    EXPECT_EQ("Numerical Cell.", Status());
    Pick(0, 4);
    EXPECT_EQ(message, Status()) << "picked again, the cell shows its fault";
    Click(page, zemCustomCalcSetupPage::ID_VALIDATE);
    EXPECT_EQ("Validation Failed, Error(s) found.", Status());
    Click(page, zemCustomCalcSetupPage::ID_ERROR_LIST);
    ASSERT_NE(nullptr, page->GetErrorsDialog());
    ASSERT_EQ(1u, ErrorRows().size());
    EXPECT_TRUE(ErrorRows()[0].StartsWith("E1: ")) << ErrorRows()[0];
    EXPECT_NE(wxString::npos, ErrorRows()[0].find(message)) << ErrorRows()[0] << " / " << message;

    EXPECT_EQ("=A1*", page->GetFormulaEditBox()->GetValue());
    TypeInFormulaBox("3");
    EXPECT_EQ("=A1*3", page->GetSheetModel().GetCell(0, 4)->text);
    EXPECT_EQ("Valid Formula.", Status()) << "put right, the message goes";
    Click(page, zemCustomCalcSetupPage::ID_VALIDATE);
    EXPECT_EQ("Calculation sheet validated, no errors.", Status());
    EXPECT_TRUE(ErrorRows().empty());
    Click(page, zemCustomCalcSetupPage::ID_ERROR_LIST);
    EXPECT_EQ(nullptr, page->GetErrorsDialog());

    // Emulation shows the values; the id starts at its value in the unit.
    Tick(page, zemCustomCalcSetupPage::ID_EMULATION, true);
    ASSERT_TRUE(page->GetGrid()->IsEmulationMode());
    EXPECT_EQ("10.00000 ", Shown(0, 1)) << "the value with five decimals and the renderer's trailing blank";
    EXPECT_EQ("5.00000 ", Shown(0, 0));
    EXPECT_EQ("15.00000 ", Shown(0, 4));

    Click(page, zemCustomCalcSetupPage::ID_CONFIG);
    zemCustomCalcEmuConfig* config = EmulationConfig();
    ASSERT_NE(nullptr, config);
    Click(config, zemCustomCalcEmuConfig::ID_IDS);
    ASSERT_EQ(1, config->GetList()->GetItemCount());
    EXPECT_EQ(kId, config->GetList()->GetItemText(0, 0));
    const double start = Number(config->GetList()->GetItemText(0, 1));
    zemIdType* id = setupWnd->GetUnit()->GetIdManager()->FindByName(kId, false);
    ASSERT_NE(nullptr, id);
    EXPECT_DOUBLE_EQ(id->GetValue()->GetDouble(), start);
    EXPECT_DOUBLE_EQ(start + 10, Number(Shown(0, 2)));
    EXPECT_DOUBLE_EQ(start + 25, Number(Shown(0, 3)));

    // The id steps by exactly 1 on every run.
    Tick(config, zemCustomCalcEmuConfig::ID_STATIC_VALUE, false);
    for (const char* label : {"Random Maximum", "Random Minimum"})
    {
        wxTextCtrl* field = FieldBeside(config, label);
        ASSERT_NE(nullptr, field) << label;
        EXPECT_TRUE(field->IsEnabled()) << label;
        field->SetValue("1");
    }
    Click(config, zemCustomCalcEmuConfig::ID_SET_SELECTION_VALUES);
    const wxString before = page->GetTimeLabel()->GetLabel();
    Click(page, zemCustomCalcSetupPage::ID_STEP);
    EXPECT_EQ("10.00000 ", Shown(0, 1));
    EXPECT_DOUBLE_EQ(start + 11, Number(Shown(0, 2)));
    EXPECT_DOUBLE_EQ(start + 26, Number(Shown(0, 3)));
    EXPECT_NE(before, page->GetTimeLabel()->GetLabel()) << "the emulated time moves on";
    const double d1 = Number(Shown(0, 3));
    Click(page, zemCustomCalcSetupPage::ID_CONFIG);
    EXPECT_EQ(nullptr, EmulationConfig());
    Tick(page, zemCustomCalcSetupPage::ID_EMULATION, false);
    EXPECT_FALSE(page->GetGrid()->IsEmulationMode());
    EXPECT_EQ("=A1*2 ", Shown(0, 1)) << "out of emulation the formula shows";

    {
        zemSetupData held(setupWnd->GetUnit());
        const std::vector<zemCustomCalcBlock*> sheets = UploadAndReadSheets(held);
        ASSERT_EQ(1u, sheets.size());
        const zemCustomCalcBlock& sheet = *sheets[0];
        EXPECT_EQ("Flow sheet", sheet.name);
        ASSERT_EQ(5u, sheet.cells.size());
        for (const Typed& t : kSheet)
        {
            const auto at = std::find_if(sheet.cells.begin(), sheet.cells.end(), [&](const zemCustomCalcCell& c) {
                return c.row == t.row && c.column == t.column;
            });
            ASSERT_NE(sheet.cells.end(), at) << t.text;
            EXPECT_EQ(t.text, at->text);
        }
        // The id's stepping went with the sheet.
        ASSERT_EQ(1u, sheet.emuIds.size());
        EXPECT_FALSE(sheet.emuIds[0].settings.isStatic);
        EXPECT_DOUBLE_EQ(1, sheet.emuIds[0].settings.stepHigh);
        EXPECT_DOUBLE_EQ(1, sheet.emuIds[0].settings.stepLow);
        EXPECT_DOUBLE_EQ(start + 1, sheet.emuIds[0].value);

        EXPECT_EQ("", zemLuacCheck(sheet.script, dir)) << sheet.script;
        // The program's slots are the covered cells in order: D1's slot.
        ASSERT_EQ(5u, sheet.usedCells.size());
        int slot = 0;
        for (size_t k = 0; k < sheet.usedCells.size(); ++k)
        {
            ASSERT_LT(sheet.usedCells[k], sheet.cells.size());
            const zemCustomCalcCell& cell = sheet.cells[sheet.usedCells[k]];
            if (cell.row == 0 && cell.column == 3)
                slot = int(k + 1);
        }
        ASSERT_NE(0, slot);
        double value = 0;
        EXPECT_EQ("", RunUnitProgram(sheet.script, sheet.usedCells.size(), sheet.emuIds[0].value, slot, value))
            << sheet.script;
        EXPECT_DOUBLE_EQ(d1, value) << sheet.script;
    }

    // A new read of the unit shows the same cells.
    Tool(window, zemID_TOOL_CLOSE_TAB);
    ASSERT_EQ(nullptr, SetupWindow(window));
    page = ReadAndOpen();
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(page->IsSheetShown());
    EXPECT_EQ("Flow sheet", page->GetSelector()->GetStringSelection());
    EXPECT_EQ(5u, page->GetSheetModel().GetUsedCount());
    for (const Typed& t : kSheet)
    {
        const zemCustomCalcCell* cell = page->GetGrid()->CellAt(t.row, t.column);
        ASSERT_NE(nullptr, cell) << t.text;
        EXPECT_EQ(t.text, cell->text);
    }
    EXPECT_EQ("=A1*2 ", Shown(0, 1));
}

// A sheet typed into the grid that subtracts negative numbers, sums a list
// of 300 cells, writes an emulated R/W buffer of 3 rows x 5 columns with
// SETRWBUFCELL and reads it back, and sums a daily log's records: checked,
// stepped, uploaded, read from the unit again and stepped once more, run by
// run with the same values.
TEST_F(zemCustomCalcPageEndToEnd, SheetOfSubtractionsAListCallABufferAndADailyLog_SameValuesReadBack)
{
    ASSERT_NO_FATAL_FAILURE(StartWithNewSheet(ImageWithBufferAndDailyLog(), "Checks"));
    zemCustomCalcGrid* grid = page->GetGrid();
    zemCustomCalcSheet& sheet = page->GetSheetModel();
    // The emulated clock set off the daily log's hour before the log is
    // placed: a log placed on one of its own moments records it at once,
    // while one read back from the unit does not, so the runs compared
    // below would differ by a record with the hour the test ran at.
    {
        Tick(page, zemCustomCalcSetupPage::ID_EMULATION, true);
        Click(page, zemCustomCalcSetupPage::ID_CONFIG);
        zemCustomCalcEmuConfig* config = EmulationConfig();
        ASSERT_NE(nullptr, config);
        Click(config, zemCustomCalcEmuConfig::ID_MISC);
        ASSERT_NE(nullptr, config->GetCalendar());
        config->GetCalendar()->SetDate(wxDateTime(5, wxDateTime::Mar, 2026));
        config->GetTimeChoice(0)->SetSelection(14);
        config->GetTimeChoice(1)->SetSelection(37);
        config->GetTimeChoice(2)->SetSelection(0);
        Click(config, zemCustomCalcEmuConfig::ID_SET_TIME);
        Click(page, zemCustomCalcSetupPage::ID_CONFIG);
        ASSERT_EQ(nullptr, EmulationConfig());
        Tick(page, zemCustomCalcSetupPage::ID_EMULATION, false);
    }

    // The buffer from the free cell's menu at F1: its name, the column
    // index row and the buffer's rows below, the row index column and its
    // five columns beside; buffer column 4, row 2 is K5.
    {
        // Regression: cancelled, the dialog left its dashed outline on the grid.
        zemDialogAnswer<zemCustomCalcRWBufSetupDlg> cancelled([&](zemCustomCalcRWBufSetupDlg&) {
            EXPECT_GT(grid->GetHighlightBlock().rows, 0) << "the dialog outlines the block's place";
            return wxID_CANCEL;
        });
        ChooseFromCellMenu(grid, 0, 5, "Insert RW Buffer");
        ASSERT_EQ(1u, cancelled.titles.size());
        EXPECT_TRUE(sheet.RWBufBlocks().empty());
        EXPECT_EQ(0, grid->GetHighlightBlock().rows);
        EXPECT_EQ(0, grid->GetHighlightBlock().columns);
    }
    zemDialogAnswer<zemCustomCalcRWSelectDlg> rwSelect([](zemCustomCalcRWSelectDlg&) { return wxID_OK; });
    zemDialogAnswer<zemCustomCalcRWBufSetupDlg> rwSetup(
        [](zemCustomCalcRWBufSetupDlg& d) { return d.ValidateAndStore() ? wxID_OK : wxID_CANCEL; });
    ChooseFromCellMenu(grid, 0, 5, "Insert RW Buffer");
    ASSERT_EQ(1u, rwSetup.titles.size());
    ASSERT_EQ(1u, sheet.RWBufBlocks().size());
    const zemCustomCalcRWBufBlock& rw = sheet.RWBufBlocks()[0];
    EXPECT_EQ(zemCustomCalcRWBufBlock::LAYOUT_HORIZONTAL, rw.layout);
    EXPECT_EQ(kBufferRows, rw.rowCount);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 4}), rw.columnList);
    for (int row = 0; row <= 5; ++row)
        for (int column = 5; column <= 11; ++column)
        {
            const zemCustomCalcCell* cell = sheet.GetCell(row, column);
            const bool inside = row <= 4 && column <= 10;
            EXPECT_EQ(inside, cell && cell->kind == zemCustomCalcCell::KIND_RW_BUFFER) << row << "," << column;
        }

    // The log's id dragged from the Log Data tree onto F8: the date column
    // and the id's column, the header and the log's 3 records below.
    zemDialogAnswer<zemCustomCalcLogSetupDlg> logSetup(
        [](zemCustomCalcLogSetupDlg& d) { return d.ValidateAndStore() ? wxID_OK : wxID_CANCEL; });
    auto* calc = static_cast<zemCustomCalc*>(setupWnd->GetCurrentPage());
    ASSERT_NE(nullptr, calc);
    zemLogTree* logTree = calc->GetLogTree();
    ASSERT_NE(nullptr, logTree);
    const zemIdType* logged = setupWnd->GetUnit()->GetIdManager()->FindByName(kId, false);
    ASSERT_NE(nullptr, logged);
    const wxTreeItemId row = LogRow(logTree, logTree->GetRootItem(), kDailyLog, logged);
    ASSERT_TRUE(row.IsOk());
    logTree->SelectItem(row);
    Drag(logTree, grid, 7, 5);
    ASSERT_EQ(1u, logSetup.titles.size());
    ASSERT_EQ(1u, sheet.LogBlocks().size());
    EXPECT_EQ(7, sheet.LogBlocks()[0].anchorRow);
    EXPECT_EQ(5, sheet.LogBlocks()[0].anchorColumn);
    EXPECT_EQ(3u, sheet.LogBlocks()[0].recordCount);
    EXPECT_EQ(0u, sheet.LogBlocks()[0].retrievalMode) << "the last records";
    for (int r = 7; r <= 10; ++r)
        for (int c = 5; c <= 6; ++c)
        {
            const zemCustomCalcCell* cell = sheet.GetCell(r, c);
            EXPECT_TRUE(cell && cell->kind == zemCustomCalcCell::KIND_LOG_DATA) << r << "," << c;
        }

    const Typed typed[] = {
        {0, 0, "10"},
        {0, 1, "=A1 - -5"},
        {0, 2, "=5--3"},
        {1, 0, "=B1+C1"},
        {0, 3, "=SUM(A1:A300)"}, // 10 + 23 + 298 ones
        {0, 4, "SETRWBUFCELL(1, 4, 2, A2)"},
        {1, 4, "=K5 * 2"},
        {2, 4, "=SUM(G9:G11)"},
        {3, 4, "=J4 + 1"},
    };
    for (const Typed& t : typed)
        TypeInCell(t.row, t.column, t.text);
    // The range may name no blank cell: ones down to A300, from a file of
    // tab-separated text (UTF-16 little-endian, no byte-order mark)
    // imported at A3 from the cell's menu.
    const wxString ones = dir.File("ones.tsv");
    {
        std::string bytes;
        for (int r = 2; r < 300; ++r)
            bytes += std::string("1\0\n\0", 4);
        wxFile file(ones, wxFile::write);
        ASSERT_TRUE(file.IsOpened());
        ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
    }
    zemDialogAnswer<wxFileDialog> files([&](wxFileDialog& d) {
        d.SetPath(ones);
        // GTK takes the path on its own time.
        for (int i = 0; i < 50 && d.GetPath() != ones; ++i)
        {
            wxYield();
            wxMilliSleep(10);
        }
        return wxID_OK;
    });
    Pick(2, 0);
    ChooseFromCellMenu(grid, 2, 0, "Import TSV File");
    ASSERT_EQ(1u, files.titles.size());
    for (const Typed& t : typed)
    {
        const zemCustomCalcCell* cell = sheet.GetCell(t.row, t.column);
        ASSERT_NE(nullptr, cell) << t.text;
        EXPECT_EQ(t.text, cell->text);
    }
    ASSERT_NE(nullptr, sheet.GetCell(299, 0));
    EXPECT_EQ("1", sheet.GetCell(299, 0)->text);
    Click(page, zemCustomCalcSetupPage::ID_VALIDATE);
    EXPECT_EQ("Calculation sheet validated, no errors.", Status());
    Click(page, zemCustomCalcSetupPage::ID_ERROR_LIST);
    for (const wxString& e : ErrorRows())
        ADD_FAILURE() << e.utf8_string();

    // What a run shows: the values of the formulas, the written buffer cell
    // as drawn, and the records the log holds.
    const std::pair<int, int> read[] = {{0, 1}, {0, 2}, {1, 0}, {0, 3}, {1, 4}, {2, 4}, {3, 4}};
    auto shown = [&] {
        std::vector<wxString> values;
        for (const auto& [r, c] : read)
            values.push_back(Shown(r, c));
        values.push_back(Shown(4, 10));
        const std::vector<zemCustomCalcEmuLog>& logs = page->GetGrid()->GetTestMode().EmulatedLogs();
        values.push_back(wxString::Format("%zu", logs.empty() ? size_t(0) : logs[0].records.size()));
        return values;
    };
    // Emulation on; each run moves the clock a day on and makes the log's records.
    auto emulateDays = [&](int days) {
        std::vector<std::vector<wxString>> runs;
        Tick(page, zemCustomCalcSetupPage::ID_EMULATION, true);
        EXPECT_TRUE(page->GetGrid()->IsEmulationMode());
        runs.push_back(shown());
        for (int day = 0; day < days; ++day)
        {
            Click(page, zemCustomCalcSetupPage::ID_STEP);
            runs.push_back(shown());
        }
        return runs;
    };
    Tick(page, zemCustomCalcSetupPage::ID_EMULATION, true);
    Click(page, zemCustomCalcSetupPage::ID_CONFIG);
    zemCustomCalcEmuConfig* config = EmulationConfig();
    ASSERT_NE(nullptr, config);
    Click(config, zemCustomCalcEmuConfig::ID_MISC);
    Tick(config, zemCustomCalcEmuConfig::ID_SPECIFIC_FREQUENCY, true);
    Choose(config, zemCustomCalcEmuConfig::ID_FREQUENCY, "1 Day");
    Tick(config, zemCustomCalcEmuConfig::ID_AUTO_GENERATE, true);
    // An initial value typed into the buffer's grid: row 1, column 3 is J4.
    Click(config, zemCustomCalcEmuConfig::ID_RW_BUFFERS);
    ASSERT_NE(nullptr, config->GetGrid());
    config->GetGrid()->SetCellValue(1, 3, "7");
    Click(config, zemCustomCalcEmuConfig::ID_RW_SET_USED);
    Click(page, zemCustomCalcSetupPage::ID_CONFIG);
    ASSERT_EQ(nullptr, EmulationConfig());
    Tick(page, zemCustomCalcSetupPage::ID_EMULATION, false);

    const std::vector<std::vector<wxString>> before = emulateDays(3);
    const std::vector<wxString>& last = before.back();
    EXPECT_EQ("15.00000 ", last[0]) << "=A1 - -5";
    EXPECT_EQ("8.00000 ", last[1]) << "=5--3";
    EXPECT_EQ("23.00000 ", last[2]);
    EXPECT_EQ("331.00000 ", last[3]) << "the list call over A1:A300";
    EXPECT_EQ("46.00000 ", last[4]) << "the buffer cell SETRWBUFCELL wrote, read by a formula";
    EXPECT_EQ("3.00000 ", last[5]) << "a record a day, each of the id's value 1";
    EXPECT_EQ("8.00000 ", last[6]) << "the initial value typed into the emulation window, read by a formula";
    EXPECT_EQ("23.00000", last[7]) << "the buffer cell as drawn";
    EXPECT_EQ("3", last[8]);
    // The emulation window shows the buffer as the program writes it: row 2, column 4.
    Click(page, zemCustomCalcSetupPage::ID_CONFIG);
    config = EmulationConfig();
    ASSERT_NE(nullptr, config);
    Click(config, zemCustomCalcEmuConfig::ID_RW_BUFFERS);
    Choose(config, zemCustomCalcEmuConfig::ID_RW_VIEW, "Used Values");
    wxGridTableBase* table = config->GetGrid() ? config->GetGrid()->GetTable() : nullptr;
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(int(kBufferRows), table->GetNumberRows());
    EXPECT_EQ(int(kBufferColumns), table->GetNumberCols());
    EXPECT_EQ("23.00000", table->GetValue(2, 4));
    EXPECT_EQ("7.00000", table->GetValue(1, 3));
    EXPECT_EQ("0.00000", table->GetValue(2, 3));
    Click(page, zemCustomCalcSetupPage::ID_CONFIG);
    Tick(page, zemCustomCalcSetupPage::ID_EMULATION, false);

    {
        zemSetupData held(setupWnd->GetUnit());
        const std::vector<zemCustomCalcBlock*> sheets = UploadAndReadSheets(held);
        ASSERT_EQ(1u, sheets.size());
        EXPECT_EQ("", zemLuacCheck(sheets[0]->script, dir)) << sheets[0]->script;
        EXPECT_EQ(1u, sheets[0]->rwBufBlocks.size());
        EXPECT_EQ(1u, sheets[0]->logBlocks.size());
    }

    // Read from the unit again: the same cells, and the same values run by run.
    Tool(window, zemID_TOOL_CLOSE_TAB);
    ASSERT_EQ(nullptr, SetupWindow(window));
    page = ReadAndOpen();
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(page->IsSheetShown());
    EXPECT_EQ("Checks", page->GetSelector()->GetStringSelection());
    for (const Typed& t : typed)
    {
        const zemCustomCalcCell* cell = page->GetGrid()->CellAt(t.row, t.column);
        ASSERT_NE(nullptr, cell) << t.text;
        EXPECT_EQ(t.text, cell->text);
    }
    const std::vector<std::vector<wxString>> after = emulateDays(3);
    ASSERT_EQ(before.size(), after.size());
    for (size_t run = 0; run < before.size(); ++run)
        EXPECT_EQ(before[run], after[run]) << "run " << run;
    EXPECT_TRUE(answers.messagesShown.empty()) << answers.messagesShown[0].utf8_string();
}

namespace
{
// The id trees under the window, in window order.
void IdTreesOf(wxWindow* window, std::vector<zemIDTree*>& trees)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* tree = dynamic_cast<zemIDTree*>(child))
            trees.push_back(tree);
        IdTreesOf(child, trees);
    }
}
// The first item under `parent` that has items of its own, or none.
wxTreeItemId FirstFolder(zemIDTree* tree, const wxTreeItemId& parent)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk();
         item = tree->GetNextChild(parent, cookie))
        if (tree->HasChildren(item))
            return item;
    return wxTreeItemId();
}
// The item under `parent` of that text, or none.
wxTreeItemId ChildNamed(zemIDTree* tree, const wxTreeItemId& parent, const wxString& text)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk();
         item = tree->GetNextChild(parent, cookie))
        if (tree->GetItemText(item) == text)
            return item;
    return wxTreeItemId();
}
} // namespace

// Regression: another tab and back put the selector on the first sheet, the
// cursor on its cell and the Variables tree's folders shut.
TEST_F(zemCustomCalcPageEndToEnd, AnotherTabAndBack_TheSheetItsCursorAndTheOpenFoldersStay)
{
    ASSERT_NO_FATAL_FAILURE(StartWithNewSheet(DefaultSetupImage(), "First"));
    {
        zemDialogAnswer<wxTextEntryDialog> names([&](wxTextEntryDialog& d) {
            d.SetValue("Second");
            return wxID_OK;
        });
        Click(page, zemCustomCalcSetupPage::ID_NEW);
        WaitOpened(page);
    }
    ASSERT_EQ("Second", page->GetSelector()->GetStringSelection());
    TypeInCell(1, 1, "7");
    Pick(4, 3);
    auto* calc = static_cast<zemCustomCalc*>(setupWnd->GetCurrentPage());
    zemIDTree* tree = calc->GetIdTree();
    ASSERT_NE(nullptr, tree);
    // The first folder under the first folder, opened with its parent.
    const wxTreeItemId root = tree->GetRootItem();
    ASSERT_TRUE(root.IsOk());
    const wxTreeItemId folder = FirstFolder(tree, root);
    ASSERT_TRUE(folder.IsOk());
    tree->Expand(folder);
    const wxTreeItemId nested = FirstFolder(tree, folder);
    ASSERT_TRUE(nested.IsOk());
    tree->Expand(nested);
    const wxString outerName = tree->GetItemText(folder), innerName = tree->GetItemText(nested);

    for (const char* other : {"General", "Logging"})
    {
        SCOPED_TRACE(other);
        auto* book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
        ASSERT_NE(nullptr, book);
        ASSERT_TRUE(ClickTab(book, other));
        Settle();
        page = OpenSheetTab(setupWnd);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ("Second", page->GetSelector()->GetStringSelection());
        ASSERT_TRUE(page->IsSheetShown());
        EXPECT_EQ("7", page->GetSheetModel().GetCell(1, 1) ? page->GetSheetModel().GetCell(1, 1)->text : "");
        EXPECT_EQ(4, page->GetGrid()->GetGridCursorRow());
        EXPECT_EQ(3, page->GetGrid()->GetGridCursorCol());
        calc = static_cast<zemCustomCalc*>(setupWnd->GetCurrentPage());
        tree = calc->GetIdTree();
        const wxTreeItemId outer = ChildNamed(tree, tree->GetRootItem(), outerName);
        ASSERT_TRUE(outer.IsOk());
        EXPECT_TRUE(tree->IsExpanded(outer));
        const wxTreeItemId in = ChildNamed(tree, outer, innerName);
        ASSERT_TRUE(in.IsOk());
        EXPECT_TRUE(tree->IsExpanded(in));
    }
    EXPECT_TRUE(answers.messagesShown.empty()) << answers.messagesShown[0].utf8_string();
}

// Regression: Logging's Select Id tree came back shut after another tab.
TEST_F(zemCustomCalcPageEndToEnd, AnotherTabAndBack_LoggingsIdTreeKeepsItsOpenFolder)
{
    ASSERT_NO_FATAL_FAILURE(StartWithNewSheet(DefaultSetupImage(), "First"));
    auto* book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    ASSERT_NE(nullptr, book);
    ASSERT_TRUE(ClickTab(book, "Logging"));
    Settle();
    std::vector<zemIDTree*> trees;
    IdTreesOf(setupWnd->GetCurrentPage(), trees);
    ASSERT_FALSE(trees.empty());
    const wxTreeItemId folder = FirstFolder(trees[0], trees[0]->GetRootItem());
    ASSERT_TRUE(folder.IsOk());
    trees[0]->Expand(folder);
    const wxString name = trees[0]->GetItemText(folder);
    ASSERT_TRUE(ClickTab(book, "General"));
    Settle();
    ASSERT_TRUE(ClickTab(book, "Logging"));
    Settle();
    trees.clear();
    IdTreesOf(setupWnd->GetCurrentPage(), trees);
    ASSERT_FALSE(trees.empty());
    const wxTreeItemId again = ChildNamed(trees[0], trees[0]->GetRootItem(), name);
    ASSERT_TRUE(again.IsOk());
    EXPECT_TRUE(trees[0]->IsExpanded(again));
}

// Regression: Upload of a sheet whose cells fail their checks sent nothing
// and said so only in the page's status line.
TEST_F(zemCustomCalcPageEndToEnd, UploadOfASheetWithErrors_SaysNothingWasSent)
{
    ASSERT_NO_FATAL_FAILURE(StartWithNewSheet(DefaultSetupImage(), "Faulty"));
    TypeInCell(0, 0, "=A2*", false);
    page->GetGrid()->DisableCellEditControl();
    Settle();
    const std::vector<uint8_t> before = setup->StoredImage();
    // The plug-in's own boxes.
    const size_t boxes = answers.messagesShown.size();
    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    ASSERT_EQ(boxes + 1, answers.messagesShown.size()) << "one message, the upload's";
    EXPECT_EQ(zemSetupTabWnd::UploadRefusedMessage("Custom Calculations"), answers.messagesShown.back());
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ("Validation Failed, Error(s) found.", Status()) << "the page still says why";
    EXPECT_TRUE(before == setup->StoredImage()) << "nothing reached the unit";
}
