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
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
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

#include "../../ui/zemDialogAnswer.h"
#include "../../ui/zemSetupWindowDriver.h"
#include "../../views/zemProgramFixture.h"
#include "zemSheetPageDriver.h"
#include "common/zemUserRights.h"
#include "customcalc/sheet/zemCustomCalcEmuConfig.h"
#include "customcalc/sheet/zemCustomCalcErrorsDlg.h"
#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcGridRules.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/zemSetupWindow.h"
#include "zemLuacCheck.h"

namespace
{
using namespace zemSetupWindowDriver;
using namespace zemSheetPageDriver;
constexpr uint32_t TAG_CCAL = zemMakeTag("CCAL");
constexpr unsigned int kRights = ZEM_RIGHT_CUSTOM_CALCULATIONS | ZEM_RIGHT_EDIT_SETUPS;
const char kId[] = "id_tpv_cycle_time";

struct Typed
{
    int row, column;
    const char* text;
};
// The sheet as the user leaves it.
const Typed kSheet[] = {
    {0, 0, "5"},
    {0, 1, "=A1*2"},
    {0, 2, "=GETIDVAL(id_tpv_cycle_time)+B1"},
    {0, 3, "=SUM(A1:C1)"},
    {0, 4, "=A1*3"},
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

class zemCustomCalcPageEndToEnd : public zemProgramEndToEnd
{
protected:
    // Reads the setup the unit holds and opens the Custom Calculations tab.
    zemCustomCalcSetupPage* ReadAndOpen()
    {
        Press(static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page), zemID_OPS_READ_SETUP);
        setupWnd = SetupWindow(window);
        return setupWnd ? OpenSheetTab(setupWnd) : nullptr;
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
        wxGridCellEditor* editor = grid->GetCellEditor(row, column);
        auto* control = wxDynamicCast(editor->GetControl(), wxTextCtrl);
        editor->DecRef();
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
    wxString Shown(int row, int column) const
    {
        zemCustomCalcGrid* grid = page->GetGrid();
        const zemCustomCalcCell* cell = grid->CellAt(row, column);
        if (!cell)
            return wxString();
        zemCustomCalcGridRules::CellContext context;
        context.emulation = grid->IsEmulationMode();
        return zemCustomCalcGridRules::CellContent(*cell, row, column, cell->text, context);
    }
    static double Number(const wxString& text)
    {
        double value = 0;
        return wxString(text).Trim().ToCDouble(&value) ? value : -1e300;
    }
    // The rows of the errors dialog: "cell: message".
    std::vector<wxString> ErrorRows() const
    {
        std::vector<wxString> rows;
        zemCustomCalcErrorsDlg* errors = page->GetErrorsDialog();
        if (!errors || !errors->GetList())
            return rows;
        wxListCtrl* list = errors->GetList();
        for (long i = 0; i < list->GetItemCount(); ++i)
            rows.push_back(list->GetItemText(i, 0) + ": " + list->GetItemText(i, 1));
        return rows;
    }
    // The open emulation configuration window (the plug-in's own type).
    static zemCustomCalcEmuConfig* EmulationConfig()
    {
        for (wxWindow* top : wxTopLevelWindows)
            if (top->IsKindOf(wxCLASSINFO(wxDialog)) && top->GetLabel().StartsWith("Emulation Config:") &&
                !wxPendingDelete.Member(top))
                return static_cast<zemCustomCalcEmuConfig*>(top);
        return nullptr;
    }
    // The text field beside its label in the window.
    static wxTextCtrl* FieldBeside(wxWindow* root, const wxString& label)
    {
        wxWindowList& children = root->GetChildren();
        for (auto it = children.begin(); it != children.end(); ++it)
        {
            if ((*it)->IsKindOf(wxCLASSINFO(wxStaticText)) && (*it)->GetLabel() == label)
            {
                auto next = it;
                ++next;
                return next != children.end() && (*next)->IsKindOf(wxCLASSINFO(wxTextCtrl))
                           ? static_cast<wxTextCtrl*>(*next)
                           : nullptr;
            }
            if (wxTextCtrl* found = FieldBeside(*it, label))
                return found;
        }
        return nullptr;
    }
    zemConnectedDialog* window = nullptr;
    zemSetupTabWnd* setupWnd = nullptr;
    zemCustomCalcSetupPage* page = nullptr;
};

} // namespace

TEST_F(zemCustomCalcPageEndToEnd, NewSheet_TypedCheckedSteppedUploadedRunAndReadBack)
{
    const std::vector<uint8_t> image = DefaultSetupImage();
    ASSERT_FALSE(image.empty());
    zemWriteTestUsers(dir.File("users.lst"), "admin", kRights);
    setup->StoreImage(image);
    window = StartAndConnect();
    ASSERT_NE(nullptr, window);
    page = ReadAndOpen();
    ASSERT_NE(nullptr, page) << (Texts().empty() ? "" : Texts().back().utf8_string());
    EXPECT_FALSE(page->IsReadOnly());

    zemDialogAnswer<wxTextEntryDialog> names([](wxTextEntryDialog& d) {
        d.SetValue("Flow sheet");
        return wxID_OK;
    });
    Click(page, zemCustomCalcSetupPage::ID_NEW);
    WaitOpened(page);
    ASSERT_EQ((std::vector<wxString>{"New Custom Calculation..."}), names.titles);
    ASSERT_TRUE(page->IsSheetShown());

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

    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
    EXPECT_TRUE(answers.messagesShown.empty()) << answers.messagesShown[0].utf8_string();
    {
        const std::vector<uint8_t> stored = setup->StoredImage();
        zemSetupData held(setupWnd->GetUnit());
        held.ReadTheSetup(stored.data(), stored.size(), false);
        const std::vector<zemCustomCalcBlock*> sheets = SheetsOf(held);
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
