// Every binding of the sheet editor's windows, fired as the toolkit would
// and checked by its effect: the Custom Calculations page, the sheet grid on
// it, the equation helper and Format Cells. Rows run in order and build on
// the sheet the rows before them left.
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/clrpicker.h>
#include <wx/combobox.h>
#include <wx/dataobj.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/laywin.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "common/threads/zemMessageSeam.h"
#include "customcalc/sheet/zemCustomCalc.h"
#include "customcalc/sheet/zemCustomCalcEquationDlg.h"
#include "customcalc/sheet/zemCustomCalcFormatDlg.h"
#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/sheet/zemCustomCalcGridTable.h"
#include "customcalc/sheet/zemCustomCalcRWBufSetupDlg.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/idwidgets/zemIdDragEvent.h"
#include "ui/idwidgets/zemLogTree.h"
#include "ui/statusbits/zemStatusBitTree.h"
#include "ui/statusbits/zemStatusDragEvent.h"
#include "zemCalcSheetCells.h"
#include "zemCalcTestUnit.h"
#include "zemSheetPageDriver.h"
#include "zemTestSupport.h"

namespace
{
constexpr uint32_t TAG_CCAL = zemMakeTag("CCAL");

// Plays the user of every modal dialog through `answer`; without one, Cancel.
class User : public wxModalDialogHook
{
public:
    // Registering puts this object in the toolkit's chain of modal hooks for as long as it exists.
    // As a member of the fixture it is in place before SetUp runs and stays until after TearDown.
    User() { Register(); }
    ~User() override { Unregister(); }
    std::function<int(wxDialog&)> answer;
    std::vector<wxString> titles;

protected:
    // Called by the toolkit before a modal dialog is shown. Any result other than wxID_NONE
    // becomes the result of ShowModal and the dialog does not appear, so a test cannot hang
    // waiting for a user. An `answer` must therefore do its work on the dialog here and return a
    // real button id.
    int Enter(wxDialog* dialog) override
    {
        // A file dialog shows its message as its title.
        auto* files = dynamic_cast<wxFileDialog*>(dialog);
        titles.push_back(files ? files->GetMessage() : dialog->GetTitle());
        return answer ? answer(*dialog) : int(wxID_CANCEL);
    }
    void Exit(wxDialog*) override {}
};

// One binding under test. The two strings only name the row in a failure's trace; the lambda both
// fires the event and checks what it did.
struct Row
{
    const char* window;
    const char* event;
    std::function<void()> fireAndCheck;
};

// Builds a page on a small stored sheet and gives the tests ways to fire events at it. Most
// helpers set the control's state first, hand a matching event to the window's handler, and pump
// the event loop where the effect may come later. Message boxes and modal dialogs are answered by
// the handler set in SetUp and by `user`, so nothing blocks.
class zemCustomCalcEventTablesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        // Stands in for message boxes: a question with Yes and No gets Yes, anything else gets OK.
        // Each text is kept in `messages`, which the table test requires to be empty at its end,
        // so a row that expects a message must clear the list itself.
        previous = zemSetMessageHandler([this](const wxString& message, const wxString&, long style) {
            messages.push_back(message);
            return (style & wxYES_NO) ? int(wxYES) : int(wxOK);
        });
        frame = new wxFrame(nullptr, wxID_ANY, "events", wxPoint(0, 0), wxSize(1100, 750));
        zemSetupData* setup = unit.Get()->GetSetupData();
        auto* sheet = dynamic_cast<zemCustomCalcBlock*>(setup->CreateBlock(TAG_CCAL));
        sheet->name = "Events";
        // The starting sheet is A1 = 5, B1 = A1*2 and C1 a text with a real line break in it. Rows
        // and columns count from 0, so (0, 1) is B1. Later checks rely on these three cells.
        sheet->cells = {zemSheetCell(0, 0, "5", zemCustomCalcCell::KIND_NUMBER),
                        zemSheetCell(0, 1, "=A1*2", zemCustomCalcCell::KIND_FORMULA),
                        zemSheetCell(0, 2, "a\nb", zemCustomCalcCell::KIND_TEXT)};
        ASSERT_TRUE(setup->AddBlock(sheet));
        calc = zemSheetPageDriver::BuildPage<zemCustomCalc>(unit.Get(), frame);
        ASSERT_NE(nullptr, calc);
        frame->Show();
        page = calc->GetSheetPage();
        ASSERT_NE(nullptr, page);
        // The sheet may still be waiting to open when the page is built. Pumping here waits for
        // that, so the cells created below go onto the opened sheet.
        Pump();
        grid = page->GetGrid();
        ASSERT_TRUE(page->IsSheetShown());
        // A Log Data access cell, put on the open sheet (a stored one would go to the reference check).
        zemCustomCalcCell* log = grid->GetSheet().CreateCell(9, 0);
        log->text = "Log";
        log->kind = zemCustomCalcCell::KIND_LOG_DATA;
        // A second access cell, B12, of another kind. Together with A10 it lets the key row check
        // that Ctrl+E opens no helper on either kind.
        zemCustomCalcCell* buffer = grid->GetSheet().CreateCell(11, 1);
        buffer->text = "Buf";
        buffer->kind = zemCustomCalcCell::KIND_RW_BUFFER;
        // Receives the menu the grid would pop up and keeps just its labels. A real popup would
        // run its own loop and wait for a click. The list is replaced each time, so it describes
        // the last menu shown.
        grid->SetMenuShower([this](wxMenu& menu) {
            menuLabels.clear();
            for (wxMenuItem* item : menu.GetMenuItems())
                menuLabels.push_back(item->GetItemLabel());
        });
    }
    void TearDown() override
    {
        // The handler set in SetUp captures this fixture, so the former one goes back before
        // anything is taken down.
        zemSetMessageHandler(previous);
        // The page is destroyed before the frame that holds it. Both pointers are tested because
        // SetUp can end early, before either was made.
        if (calc)
            calc->DestroyPage();
        if (frame)
            frame->Destroy();
        // Destroy on a frame only queues it; the deletion happens in idle processing. The loop
        // runs idle rounds until no more are asked for, with 20 as the limit, so the windows are
        // gone before the members they use are destroyed.
        for (int i = 0; i < 20 && wxTheApp->ProcessIdle(); ++i)
        {
        }
    }
    // Lets queued work take effect before a check. Five rounds deliver posted events, window
    // events and idle work, since one handler may queue work for the next round. After that it
    // waits for a sheet that is still opening, at most 400 times 5 ms, about two seconds. Running
    // out of time is not reported here; the caller's next check has to show it.
    void Pump()
    {
        for (int i = 0; i < 5; ++i)
        {
            wxTheApp->ProcessPendingEvents();
            wxYield();
            wxTheApp->ProcessIdle();
        }
        for (int i = 0; i < 400 && page && page->IsOpeningPending(); ++i)
        {
            wxMilliSleep(5);
            wxYield();
        }
    }
    zemCustomCalcSheet& Sheet() { return grid->GetSheet(); }
    wxString TextAt(int row, int column)
    {
        // A missing cell and a cell with empty text both read as an empty string. Where the
        // difference matters, the caller has to ask for the cell itself.
        const zemCustomCalcCell* cell = Sheet().GetCell(row, column);
        return cell ? cell->text : wxString();
    }
    // Ticks or unticks a box of the page as a click does.
    void Tick(int id, bool on)
    {
        wxCheckBox* box = calc->GetOptionBox(id);
        // SetValue on a check box sends no event, so the event is built by hand. The box is
        // changed first, as in a real click, so a handler sees the new state whether it reads the
        // box or the event.
        box->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, id);
        event.SetEventObject(box);
        event.SetInt(on);
        calc->GetEventHandler()->ProcessEvent(event);
    }
    void Orient(int id, int selection)
    {
        wxComboBox* box = calc->GetOrientationBox(id);
        // As with the check boxes, setting the selection from code sends no event. The index goes
        // into both the box and the event so that they agree.
        box->SetSelection(selection);
        wxCommandEvent event(wxEVT_COMBOBOX, id);
        event.SetEventObject(box);
        event.SetInt(selection);
        calc->GetEventHandler()->ProcessEvent(event);
    }
    void Menu(int id)
    {
        // Gives the command straight to the grid without opening a menu, then pumps so that work
        // the command queued is finished when the caller checks.
        wxCommandEvent command(wxEVT_MENU, id);
        grid->ProcessWindowEvent(command);
        Pump();
    }
    // Returns whether the grid used the key. A handler that does not want a key calls Skip on the
    // event, so a skipped event gives false. The handler is called directly, which makes the
    // result independent of where the keyboard focus is.
    bool Key(int code, int modifiers)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
        event.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
        event.SetEventObject(grid);
        grid->OnKeyDown(event);
        Pump();
        return !event.GetSkipped();
    }
    // Presses a dialog button by its id. The pump afterwards lets a dialog that closes itself be
    // deleted, so the caller must treat its pointer as dead once the button closes the dialog.
    void Press(wxDialog* dialog, int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(dialog->FindWindow(id));
        dialog->GetEventHandler()->ProcessEvent(event);
        Pump();
    }
    wxPoint InsideCell(int row, int column)
    {
        // CellToRect measures from the corner of the cell area and ignores scrolling. The label
        // sizes are added to reach the grid window's own coordinates, then the scroll offset is
        // taken off and the result turned into screen coordinates. The extra 5 pixels keep the
        // point off the cell's border: with row labels 50 wide and a cell at x = 100, an
        // unscrolled grid gives client x = 155.
        const wxRect cell = grid->CellToRect(row, column);
        const wxPoint at(grid->GetRowLabelSize() + cell.x + 5, grid->GetColLabelSize() + cell.y + 5);
        return grid->ClientToScreen(grid->CalcScrolledPosition(at));
    }
    // From the Variables tree unless another tree is named.
    template <class E> void Drag(wxEventType type, const wxPoint& screen, E& event, wxWindow* from = nullptr)
    {
        // One event object serves a whole drag: each call stamps the next phase and position on
        // it, while the dragged items stay as the caller set them.
        event.SetEventType(type);
        event.SetPosition(screen);
        event.SetEventObject(from ? from : static_cast<wxWindow*>(calc->GetIdTree()));
        // The grid must accept each drag itself.
        event.Veto();
        grid->ProcessWindowEvent(event);
    }
    // Brings the book page that holds the window to the front, as a user
    // does before dragging from it.
    static void Reveal(wxWindow* window)
    {
        // Climbs from the window to the top. FindPage knows only a book's direct pages, so the
        // child just below the book is looked up rather than the window itself. The climb goes on
        // after a match, so nested books are each turned to the right page.
        for (wxWindow* child = window; child && child->GetParent(); child = child->GetParent())
            if (auto* book = dynamic_cast<wxBookCtrlBase*>(child->GetParent()))
            {
                const int page = book->FindPage(child);
                if (page != wxNOT_FOUND)
                    book->SetSelection(size_t(page));
            }
        wxTheApp->ProcessPendingEvents();
        wxYield();
    }
    // Whether the keyboard focus is on the window or inside it.
    static bool FocusWithin(wxWindow* window)
    {
        // Focus changes may still be queued, so they are delivered first. The climb starts at the
        // focused window because a tree can be made of inner windows, and the focus may rest on
        // one of those.
        wxTheApp->ProcessPendingEvents();
        for (wxWindow* focus = wxWindow::FindFocus(); focus; focus = focus->GetParent())
            if (focus == window)
                return true;
        return false;
    }
    wxString ClipboardText()
    {
        wxString text;
        // The clipboard must be closed again after a successful Open, or other users of it are
        // shut out. If it cannot be opened or holds no text, the result is an empty string.
        if (wxTheClipboard->Open())
        {
            wxTextDataObject data;
            if (wxTheClipboard->GetData(data))
                text = data.GetText();
            wxTheClipboard->Close();
        }
        return text;
    }

    // Declared first and so destroyed last: the page and frame use its setup data, and TearDown
    // has removed them by then.
    zemCalcTestUnit unit;
    wxFrame* frame = nullptr;
    zemCustomCalc* calc = nullptr;
    zemCustomCalcSetupPage* page = nullptr;
    zemCustomCalcGrid* grid = nullptr;
    zemMessageHandler previous;
    std::vector<wxString> messages;
    std::vector<wxString> menuLabels;
    User user;
};
} // namespace

// The rows run as one test because each builds on the sheet, options and cursor left by the
// earlier ones; moving or dropping a row can break later rows. An ASSERT inside a row leaves only
// that row's lambda, so the following rows still run.
TEST_F(zemCustomCalcEventTablesTest, EveryRowReachesItsBehaviour)
{
    using G = zemCustomCalcGrid;
    using C = zemCustomCalc;
    // Shared by the helper rows. It is set when a helper opens and put back to null when the
    // helper closes, so that a later row stops at its own ASSERT instead of using a deleted
    // window.
    zemCustomCalcEquationDlg* helper = nullptr;
    int entries = 0;
    // The sizes before the resize row changed them; the undo row after it compares against them.
    int widthBefore = 0, heightBefore = 0;
    const Row rows[] = {
        // ---- The Custom Calculations page ----
        {"page", "check box 6002 Write ID Value",
         [&] {
             // The options are a bit mask. The page starts with name 0x01, read value 0x02 and
             // unit 0x08, which is 0x0B; write value adds 0x04 and gives 0x0F.
             Tick(C::ID_WRITE_VALUE, true);
             EXPECT_EQ(0x0Fu, calc->GetIdDropOptions());
             EXPECT_EQ(0x0Fu, page->GetIdDropOptions()) << "the grid's drops follow";
             Tick(C::ID_WRITE_VALUE, false);
             EXPECT_EQ(0x0Bu, calc->GetIdDropOptions());
         }},
        {"page", "check boxes 6000, 6001, 6003 (ID Name, Read ID Value, ID Unit)",
         [&] {
             const struct
             {
                 int id;
                 uint32_t bit;
             } boxes[] = {{C::ID_ID_NAME, 0x01}, {C::ID_READ_VALUE, 0x02}, {C::ID_ID_UNIT, 0x08}};
             for (const auto& b : boxes)
             {
                 // Each bit is taken out and put back before the next is tried, so every pass
                 // starts from 0x0B. For the read value that is 0x0B without 0x02, or 0x09, then
                 // 0x0B again.
                 Tick(b.id, false);
                 EXPECT_EQ(0x0Bu & ~b.bit, calc->GetIdDropOptions()) << b.id;
                 Tick(b.id, true);
                 EXPECT_EQ(0x0Bu, calc->GetIdDropOptions()) << b.id;
             }
         }},
        {"page", "list selection 6006 and the last ticked option",
         [&] {
             // Horizontal adds bit 0x10, so 0x0B becomes 0x1B. Unticking the value and the unit
             // leaves 0x11, and unticking the name is refused because no content option would
             // remain. The orientation bit does not count as one.
             Orient(C::ID_ID_ORIENTATION, 1); // "Horizontal"
             EXPECT_EQ(0x1Bu, calc->GetIdDropOptions());
             Tick(C::ID_READ_VALUE, false);
             Tick(C::ID_ID_UNIT, false);
             Tick(C::ID_ID_NAME, false);
             EXPECT_TRUE(calc->GetOptionBox(C::ID_ID_NAME)->GetValue()) << "the only option is ticked again";
             EXPECT_EQ(0x11u, calc->GetIdDropOptions());
             Orient(C::ID_ID_ORIENTATION, 0); // "Vertical"
             EXPECT_EQ(0x01u, calc->GetIdDropOptions());
             // Restores 0x0B with vertical orientation. The id drag row further down expects three
             // cells per id because of these three ticked options.
             Tick(C::ID_READ_VALUE, true);
             Tick(C::ID_ID_UNIT, true);
             EXPECT_EQ(0x0Bu, page->GetIdDropOptions());
         }},
        {"page", "check boxes 6004, 6005 and list selection 6007 (Status Bits)",
         [&] {
             // The same rules with a mask of its own: name 0x01, value 0x02, horizontal 0x10. Both
             // options ticked and horizontal give 0x13. The row ends at 0x03, which the status
             // drag row needs for its two columns.
             Tick(C::ID_STATUS_VALUE, false);
             EXPECT_EQ(0x01u, calc->GetStatusDropOptions());
             Tick(C::ID_STATUS_NAME, false);
             EXPECT_TRUE(calc->GetOptionBox(C::ID_STATUS_NAME)->GetValue());
             Tick(C::ID_STATUS_VALUE, true);
             Orient(C::ID_STATUS_ORIENTATION, 1);
             EXPECT_EQ(0x13u, page->GetStatusDropOptions());
             Orient(C::ID_STATUS_ORIENTATION, 0);
             EXPECT_EQ(0x03u, page->GetStatusDropOptions());
         }},
        {"page", "sash dragged 6002",
         [&] {
             // A sash drag ends with one event that carries the new rectangle and a status. Only
             // the width differs between calls, and the status says whether the toolkit found the
             // drag to be within its limits.
             auto drag = [&](int width, wxSashDragStatus status) {
                 wxSashEvent event(C::ID_SASH, wxSASH_RIGHT);
                 event.SetEventObject(calc->GetSashPane());
                 event.SetDragRect(wxRect(0, 0, width, 500));
                 event.SetDragStatus(status);
                 calc->GetEventHandler()->ProcessEvent(event);
                 Pump();
             };
             drag(260, wxSASH_STATUS_OK);
             EXPECT_EQ(260, calc->GetSashPane()->GetSize().x);
             drag(40, wxSASH_STATUS_OUT_OF_RANGE);
             EXPECT_EQ(260, calc->GetSashPane()->GetSize().x) << "out of range changes nothing";
         }},
        {"page", "size",
         [&] {
             calc->SetSize(wxSize(1000, 700));
             // The size event is also sent by hand, so the page lays itself out now and not
             // whenever the window system reports the new size. The pane must keep the 260 pixels
             // the sash row gave it.
             wxSizeEvent size(wxSize(1000, 700));
             size.SetEventObject(calc);
             calc->GetEventHandler()->ProcessEvent(size);
             Pump();
             EXPECT_EQ(260, calc->GetSashPane()->GetSize().x);
             // Positions within the page, summed up the parents: screen positions
             // follow the X server later than the layout.
             auto leftIn = [&](wxWindow* window) {
                 int x = 0;
                 for (; window && window != calc; window = window->GetParent())
                     x += window->GetPosition().x;
                 return x;
             };
             // One pixel of overlap is allowed between the pane's right edge and the hosted page.
             EXPECT_GE(leftIn(page), leftIn(calc->GetSashPane()) + calc->GetSashPane()->GetSize().x - 1)
                 << "the hosted page lies beside the pane";
         }},

        // ---- The grid ----
        {"grid", "window scroll to the end and back",
         [&] {
             auto scroll = [&](wxEventType type, int orientation) {
                 wxScrollWinEvent event(type, 0, orientation);
                 event.SetEventObject(grid);
                 grid->GetEventHandler()->ProcessEvent(event);
                 Pump();
             };
             const int columns = grid->GetNumberCols();
             // With a horizontal orientation, BOTTOM means the right end and TOP the left end.
             // Reaching the right end adds 13 columns, and going back to the start takes them away
             // again.
             scroll(wxEVT_SCROLLWIN_BOTTOM, wxHORIZONTAL);
             EXPECT_EQ(columns + 13, grid->GetNumberCols());
             scroll(wxEVT_SCROLLWIN_TOP, wxHORIZONTAL);
             EXPECT_EQ(columns, grid->GetNumberCols());
             // Growth stops at 1000 rows.
             grid->AppendRows(995 - grid->GetNumberRows());
             // From 995 rows only five more can be added before the limit. Going back to the top
             // then leaves 100 rows, so rows the test appended itself are trimmed as well.
             scroll(wxEVT_SCROLLWIN_BOTTOM, wxVERTICAL);
             EXPECT_EQ(1000, grid->GetNumberRows());
             scroll(wxEVT_SCROLLWIN_TOP, wxVERTICAL);
             EXPECT_EQ(100, grid->GetNumberRows());
         }},
        {"grid", "cell selected",
         [&] {
             // The formula box shows the cell's text, not its result. The button's label follows
             // the kind of the cursor cell: Log Setup on the access cell in A10, and Equation
             // again on the number in A1.
             grid->SetGridCursor(0, 1);
             Pump();
             EXPECT_EQ("=A1*2", page->GetFormulaEditBox()->GetValue());
             grid->SetGridCursor(9, 0);
             Pump();
             EXPECT_EQ("Log Setup", page->GetButton(zemCustomCalcSetupPage::ID_EQUATION)->GetLabel());
             grid->SetGridCursor(0, 0);
             Pump();
             EXPECT_EQ("Equation", page->GetButton(zemCustomCalcSetupPage::ID_EQUATION)->GetLabel());
         }},
        {"grid", "editor shown and cell changed",
         [&] {
             grid->SetGridCursor(0, 2);
             grid->EnableCellEditControl();
             Pump();
             ASSERT_TRUE(grid->IsCellEditControlShown());
             wxTextCtrl* text = zemSheetPageDriver::CellEditorText(grid, 0, 2);
             ASSERT_NE(nullptr, text);
             EXPECT_EQ("a\\nb", text->GetValue()) << "the stored text, line break escaped";
             // Typed text is checked as the cursor cell's formula.
             text->SetValue("=1+");
             Pump();
             EXPECT_FALSE(page->GetStatusTextCtrl()->GetLabel().empty()) << "the message shows";
             // Unlike a check box, a text control sends its change event when SetValue is called,
             // so no event is built here.
             text->SetValue("=A1+1");
             Pump();
             EXPECT_TRUE(page->GetStatusTextCtrl()->GetLabel().empty()) << "fixed, the message goes";
             EXPECT_EQ("=A1+1", page->GetFormulaEditBox()->GetValue()) << "mirrored into the formula box";
             // Taken while the editor is still open. Closing it commits the text, and the two
             // texts set in between must count as a single undo entry.
             const int before = Sheet().GetUndoPosition();
             grid->DisableCellEditControl();
             Pump();
             EXPECT_EQ("=A1+1", TextAt(0, 2));
             EXPECT_EQ(before + 1, Sheet().GetUndoPosition());
         }},
        {"grid", "column resized and row resized",
         [&] {
             const int before = Sheet().GetUndoPosition();
             widthBefore = grid->GetColSize(4);
             heightBefore = grid->GetRowSize(3);
             ASSERT_GT(widthBefore, 0);
             ASSERT_GT(heightBefore, 0);
             // Setting the size from code sends no event, so the grid event follows by hand. It
             // names just the column's index; the new width has to be read from the grid, which is
             // why the size is set first.
             grid->SetColSize(4, 150);
             wxGridSizeEvent column(grid->GetId(), wxEVT_GRID_COL_SIZE, grid, 4);
             grid->ProcessWindowEvent(column);
             grid->SetRowSize(3, 44);
             wxGridSizeEvent row(grid->GetId(), wxEVT_GRID_ROW_SIZE, grid, 3);
             grid->ProcessWindowEvent(row);
             EXPECT_EQ(150u, Sheet().ColumnWidths()[4]);
             EXPECT_EQ(44u, Sheet().RowHeights()[3]);
             EXPECT_EQ(before + 2, Sheet().GetUndoPosition());
         }},
        {"grid", "key Ctrl+Z and Ctrl+Y",
         [&] {
             // Undo runs backwards through three entries left by the two rows before: the row
             // height, the column width, then the text edit in C1. The single redo brings back
             // only the oldest of them, the text, and leaves both sizes as they were. The redo
             // uses a lower-case key code, so both cases are covered.
             EXPECT_TRUE(Key('Z', wxMOD_CONTROL));
             EXPECT_EQ(uint32_t(heightBefore), Sheet().RowHeights()[3])
                 << "the first resize goes back to the size before";
             EXPECT_EQ(heightBefore, grid->GetRowSize(3));
             EXPECT_TRUE(Key('Z', wxMOD_CONTROL));
             EXPECT_EQ(uint32_t(widthBefore), Sheet().ColumnWidths()[4]);
             EXPECT_EQ(widthBefore, grid->GetColSize(4));
             EXPECT_TRUE(Key('Z', wxMOD_CONTROL));
             EXPECT_EQ("a\nb", TextAt(0, 2));
             EXPECT_TRUE(Key('y', wxMOD_CONTROL));
             EXPECT_EQ("=A1+1", TextAt(0, 2));
         }},
        {"grid", "key Ctrl+R passes on; Ctrl+E on a Log Data cell and Ctrl+L on a plain cell open nothing",
         [&] {
             // False means the grid skipped the key and left it for other handlers. The Ctrl+E and
             // Ctrl+L calls below return true: those keys are used up even where nothing opens.
             EXPECT_FALSE(Key('R', wxMOD_CONTROL));
             for (const zemCustomCalcCell* access : {Sheet().GetCell(9, 0), Sheet().GetCell(11, 1)})
             {
                 ASSERT_NE(nullptr, access);
                 grid->SetGridCursor(access->row, access->column);
                 EXPECT_TRUE(Key('E', wxMOD_CONTROL));
                 EXPECT_EQ(nullptr, page->GetEquationDialog()) << access->text;
             }
             grid->SetGridCursor(0, 0);
             // Each modal dialog adds a title on entry, so an unchanged count proves that none was
             // started.
             const size_t shown = user.titles.size();
             EXPECT_TRUE(Key('L', wxMOD_CONTROL));
             EXPECT_EQ(shown, user.titles.size());
             for (const wxString& message : messages)
                 ADD_FAILURE() << message.utf8_string();
         }},
        {"grid", "menu 6002 Copy, 6001 Cut, 6006 Paste",
         [&] {
             grid->SetGridCursor(0, 0);
             // The block is A1 to B1. Cells are joined by a tab and the row ends with a carriage
             // return and line feed. B1 is copied as its formula text, not as its result 10.
             grid->SelectBlock(0, 0, 0, 1);
             Menu(G::ID_COPY);
             EXPECT_EQ("5\t=A1*2\r\n", ClipboardText());
             Menu(G::ID_CUT);
             EXPECT_EQ(wxString(), TextAt(0, 0));
             EXPECT_EQ("5\t=A1*2\r\n", ClipboardText());
             // With the selection gone, the paste has only the cursor cell as its starting point,
             // yet it must fill both cells.
             grid->ClearSelection();
             grid->SetGridCursor(0, 0);
             Menu(G::ID_PASTE);
             EXPECT_EQ("5", TextAt(0, 0));
             EXPECT_EQ("=A1*2", TextAt(0, 1));
         }},
        {"grid", "menus 6008, 6009, 6007 (the Delete submenu) and key Delete",
         [&] {
             // The cell is made directly on the sheet, so it needs no editor. With nothing
             // selected, each delete command works on the cursor cell.
             zemCustomCalcCell* cell = Sheet().CreateCell(4, 0);
             cell->text = "x";
             cell->borderEdges = 0x0F;
             grid->ClearSelection();
             grid->SetGridCursor(4, 0);
             Menu(G::ID_DELETE_FORMATTING);
             // TextAt cannot tell a removed cell from an empty one, so the cell's existence is
             // asserted before its border is read.
             ASSERT_NE(nullptr, Sheet().GetCell(4, 0));
             EXPECT_EQ("x", TextAt(4, 0));
             EXPECT_EQ(0, Sheet().GetCell(4, 0)->borderEdges);
             Menu(G::ID_DELETE_CONTENTS);
             EXPECT_EQ(wxString(), TextAt(4, 0));
             Sheet().CreateCell(4, 1)->text = "y";
             grid->SetGridCursor(4, 1);
             Menu(G::ID_DELETE_CONTENTS_AND_FORMATTING);
             EXPECT_EQ(wxString(), TextAt(4, 1));
             Sheet().CreateCell(4, 2)->text = "z";
             grid->SetGridCursor(4, 2);
             EXPECT_TRUE(Key(WXK_DELETE, 0));
             EXPECT_EQ(wxString(), TextAt(4, 2));
         }},
        {"grid", "menu 6003 does nothing",
         [&] {
             const int before = Sheet().GetUndoPosition();
             const size_t shown = user.titles.size();
             // Sent without the Menu helper because its return value is needed: true shows that
             // the command is bound and handled, although it changes nothing and opens no dialog.
             wxCommandEvent nothing(wxEVT_MENU, G::ID_UNUSED);
             EXPECT_TRUE(grid->ProcessWindowEvent(nothing));
             EXPECT_EQ(before, Sheet().GetUndoPosition());
             EXPECT_EQ(shown, user.titles.size());
         }},
        {"grid", "label right click and menus 6015, 6016",
         [&] {
             // Row and column -1 stand for the corner between the labels, which has no menu. A row
             // label is given as its row with column -1.
             wxGridEvent corner(grid->GetId(), wxEVT_GRID_LABEL_RIGHT_CLICK, grid, -1, -1);
             menuLabels.clear();
             grid->ProcessWindowEvent(corner);
             EXPECT_TRUE(menuLabels.empty());
             wxGridEvent rowLabel(grid->GetId(), wxEVT_GRID_LABEL_RIGHT_CLICK, grid, 0, -1);
             grid->ProcessWindowEvent(rowLabel);
             EXPECT_EQ((std::vector<wxString>{"Insert Row...", "Delete Row..."}), menuLabels);
             // Types 1 into the text entry dialog and confirms it. Any other dialog is still
             // cancelled.
             user.answer = [](wxDialog& dialog) {
                 auto* entry = dynamic_cast<wxTextEntryDialog*>(&dialog);
                 if (!entry)
                     return int(wxID_CANCEL);
                 entry->SetValue("1");
                 return int(wxID_OK);
             };
             // The cursor was left on row 4, so it is the right click on the first row's label
             // that makes both commands work there. One inserted row pushes A1 and B1 down, and
             // the formula's reference moves along, from A1 to A2. Deleting that row restores
             // both.
             Menu(G::ID_INSERT_ROWS_OR_COLUMNS);
             EXPECT_EQ("Insert Rows...", user.titles.back());
             EXPECT_EQ("5", TextAt(1, 0));
             EXPECT_EQ("=A2*2", TextAt(1, 1));
             Menu(G::ID_DELETE_ROWS_OR_COLUMNS);
             EXPECT_EQ("Delete Rows...", user.titles.back());
             EXPECT_EQ("5", TextAt(0, 0));
             EXPECT_EQ("=A1*2", TextAt(0, 1));
             user.answer = nullptr;
         }},
        {"grid", "menus 6004 and 6005: the file dialogs",
         [&] {
             std::vector<wxString> wildcards;
             // Refers to a local of this row, so `answer` is cleared before the row ends.
             // Cancelling leaves the sheet and the disk untouched.
             user.answer = [&](wxDialog& dialog) {
                 if (auto* files = dynamic_cast<wxFileDialog*>(&dialog))
                     wildcards.push_back(files->GetWildcard());
                 return int(wxID_CANCEL);
             };
             Menu(G::ID_IMPORT_TSV);
             EXPECT_EQ("Import Tab Seperated Values file...", user.titles.back());
             Menu(G::ID_EXPORT_TSV);
             EXPECT_EQ("Export Entire Page", user.titles.back()) << "after Yes to the whole page";
             // Export first asks whether to take the whole page. The message handler says Yes,
             // which leads to the title checked above. The question is an expected message, so it
             // is cleared to keep the check at the end of the test from failing.
             ASSERT_FALSE(messages.empty());
             EXPECT_EQ("Export Entire Page as Tab seperated file?\n(No = Export current selection).", messages.back());
             messages.clear();
             EXPECT_EQ((std::vector<wxString>(2, "TSV File (*.tsv)|*.tsv|All Files (*.*)|*.*")), wildcards);
             user.answer = nullptr;
         }},
        {"grid", "menu 6011 Format, and Format Cells: check boxes 6000-6002, list 6003, OK",
         [&] {
             int formats = 0;
             // Runs in place of the modal loop, on a dialog that is fully built but not shown. It
             // returns a number, and ASSERT macros need a function returning void, so missing
             // controls are reported with ADD_FAILURE or EXPECT and then skipped.
             user.answer = [&](wxDialog& dialog) {
                 auto* format = dynamic_cast<zemCustomCalcFormatDlg*>(&dialog);
                 if (!format)
                     return int(wxID_CANCEL);
                 ++formats;
                 for (int id :
                      {zemCustomCalcFormatDlg::ID_TEXT_COLOUR_OPTION, zemCustomCalcFormatDlg::ID_CELL_COLOUR_OPTION,
                       zemCustomCalcFormatDlg::ID_BORDER_COLOUR_OPTION})
                 {
                     auto* box = wxDynamicCast(format->FindWindow(id), wxCheckBox);
                     if (!box)
                     {
                         ADD_FAILURE() << "no box " << id;
                         continue;
                     }
                     // Each box is ticked and then unticked, so the row ends with the three colour
                     // options off.
                     for (bool on : {true, false})
                     {
                         box->SetValue(on);
                         wxCommandEvent tick(wxEVT_CHECKBOX, id);
                         tick.SetEventObject(box);
                         tick.SetInt(on);
                         format->GetEventHandler()->ProcessEvent(tick);
                         if (id == zemCustomCalcFormatDlg::ID_TEXT_COLOUR_OPTION)
                         {
                             EXPECT_EQ(on, format->GetTextColour()->IsEnabled());
                         }
                     }
                 }
                 using E = zemCustomCalcFormatDlg;
                 // The order matters at the end: the last preset, Outline, is still chosen when
                 // the dialog is confirmed, and that is what the block gets.
                 const struct
                 {
                     const char* preset;
                     bool edges[E::BOX_COUNT]; // left, right, top, bottom, vertical, horizontal
                 } presets[] = {
                     {"None", {false, false, false, false, false, false}},
                     {"All", {true, true, true, true, true, true}},
                     {"Outline + Horizontal", {true, true, true, true, false, true}},
                     {"Outline + Vertical", {true, true, true, true, true, false}},
                     {"Horizontal", {false, false, false, false, false, true}},
                     {"Vertical", {false, false, false, false, true, false}},
                     {"Outline", {true, true, true, true, false, false}},
                 };
                 for (const auto& p : presets)
                 {
                     const int at = format->GetPresets()->FindString(p.preset);
                     EXPECT_NE(wxNOT_FOUND, at) << p.preset;
                     if (at == wxNOT_FOUND)
                         continue;
                     format->GetPresets()->SetSelection(at);
                     wxCommandEvent choose(wxEVT_COMBOBOX, E::ID_PRESETS);
                     choose.SetEventObject(format->GetPresets());
                     choose.SetInt(at);
                     format->GetEventHandler()->ProcessEvent(choose);
                     // The edge boxes have a third, undetermined state. Here it counts as not
                     // ticked, so a preset that sets an edge must tick it outright.
                     for (int e = 0; e < E::BOX_COUNT; ++e)
                         EXPECT_EQ(p.edges[e], format->GetEdgeBox(E::Edge(e))->Get3StateValue() == wxCHK_CHECKED)
                             << p.preset << " edge " << e;
                 }
                 // OK as the button gives it.
                 return format->Validate() && format->TransferDataFromWindow() ? int(wxID_OK) : int(wxID_CANCEL);
             };
             grid->SetGridCursor(0, 0);
             // A block of two by two cells. The whole block must give one undo entry, not one for
             // each cell.
             grid->SelectBlock(0, 0, 1, 1);
             const int before = Sheet().GetUndoPosition();
             Menu(G::ID_FORMAT);
             EXPECT_EQ(1, formats);
             EXPECT_EQ(before + 1, Sheet().GetUndoPosition()) << "OK outlined the block, one entry";
             user.answer = nullptr;
         }},
        {"grid", "menu 6010 Equation twice: one helper",
         [&] {
             // Drops the block from the row before, so the helper opens for the single cell C7.
             // The helper is modeless: the command returns while it is shown, and the same window
             // must serve the second command.
             grid->ClearSelection();
             grid->SetGridCursor(6, 2);
             Menu(G::ID_EQUATION);
             helper = page->GetEquationDialog();
             ASSERT_NE(nullptr, helper);
             EXPECT_TRUE(helper->IsShown());
             Menu(G::ID_EQUATION);
             EXPECT_EQ(helper, page->GetEquationDialog());
         }},

        // ---- The equation helper ----
        {"helper", "list selection 6001 Catagory:",
         [&] {
             ASSERT_NE(nullptr, helper);
             wxComboBox* category = helper->GetCategoryChoice();
             const int logical = category->FindString("Logical");
             ASSERT_NE(wxNOT_FOUND, logical);
             category->SetSelection(logical);
             wxCommandEvent choose(wxEVT_COMBOBOX, zemCustomCalcEquationDlg::ID_CATEGORY);
             choose.SetEventObject(category);
             choose.SetInt(logical);
             helper->GetEventHandler()->ProcessEvent(choose);
             std::vector<wxString> names;
             for (long i = 0; i < helper->GetFunctionList()->GetItemCount(); ++i)
                 names.push_back(helper->GetFunctionList()->GetItemText(i));
             EXPECT_EQ((std::vector<wxString>{"IF", "ELSE", "THEN", "AND", "OR", "NOT"}), names);
         }},
        {"helper", "item selected 6002 Function:",
         [&] {
             ASSERT_NE(nullptr, helper);
             // Blanked first, so that any text found afterwards must come from the selection.
             // Selecting a list item from code does send an event, so none is built here.
             helper->GetSyntax()->SetLabel(wxString());
             helper->GetFunctionList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
             Pump();
             EXPECT_FALSE(helper->GetSyntax()->GetLabel().empty());
         }},
        {"helper", "check box 6003 Lock Editor to this Cell",
         [&] {
             ASSERT_NE(nullptr, helper);
             auto lock = [&](bool on) {
                 helper->GetLockBox()->SetValue(on);
                 wxCommandEvent tick(wxEVT_CHECKBOX, zemCustomCalcEquationDlg::ID_LOCK);
                 tick.SetEventObject(helper->GetLockBox());
                 tick.SetInt(on);
                 helper->GetEventHandler()->ProcessEvent(tick);
             };
             // The helper still edits C7 here. Moving the cursor to row 7, column 3, which is D8,
             // makes the unlocked helper store =5 in C7 and follow. Once locked it stays on D8
             // while the cursor goes on to E9.
             lock(false);
             EXPECT_FALSE(helper->IsLocked());
             helper->GetEquationBox()->SetValue("=5");
             grid->SetGridCursor(7, 3);
             Pump();
             EXPECT_EQ("D8", helper->GetCurrentCell()->GetLabel()) << "unlocked, it follows the cursor";
             EXPECT_EQ("=5", TextAt(6, 2)) << "the cell it left took its equation";
             lock(true);
             EXPECT_TRUE(helper->IsLocked());
             grid->SetGridCursor(8, 4);
             Pump();
             EXPECT_EQ("D8", helper->GetCurrentCell()->GetLabel()) << "locked, it stays";
         }},
        {"helper", "text changed 6004 Equation:",
         [&] {
             ASSERT_NE(nullptr, helper);
             helper->GetEquationBox()->SetValue("=A1+1");
             Pump();
             EXPECT_FALSE(helper->GetStatus()->GetLabel().empty());
             EXPECT_EQ(wxString(), TextAt(7, 3)) << "nothing applied before OK";
         }},
        {"helper", "button 5100 OK",
         [&] {
             ASSERT_NE(nullptr, helper);
             // The helper is still locked to D8 while the grid's cursor is on E9, so OK must write
             // to the helper's cell and not to the cursor's. The text goes in as one undo entry.
             entries = Sheet().GetUndoPosition();
             Press(helper, wxID_OK);
             EXPECT_EQ("=A1+1", TextAt(7, 3));
             EXPECT_EQ(entries + 1, Sheet().GetUndoPosition());
             EXPECT_EQ(nullptr, page->GetEquationDialog()) << "the helper closed";
             helper = nullptr;
         }},
        {"helper", "button 5101 Cancel",
         [&] {
             // An empty cell, so text found there after Cancel could only have come from the
             // helper.
             grid->SetGridCursor(8, 2);
             Pump();
             EXPECT_TRUE(Key('E', wxMOD_CONTROL));
             helper = page->GetEquationDialog();
             ASSERT_NE(nullptr, helper);
             helper->GetEquationBox()->SetValue("=99");
             Press(helper, wxID_CANCEL);
             EXPECT_EQ(wxString(), TextAt(8, 2));
             EXPECT_EQ(nullptr, page->GetEquationDialog());
             helper = nullptr;
         }},
        {"helper", "close window",
         [&] {
             Menu(G::ID_EQUATION);
             helper = page->GetEquationDialog();
             ASSERT_NE(nullptr, helper);
             // Closes the helper as its title bar button would. The page must drop its pointer on
             // this path too, or the next Equation command would find a deleted window.
             wxCloseEvent close(wxEVT_CLOSE_WINDOW, helper->GetId());
             close.SetEventObject(helper);
             helper->GetEventHandler()->ProcessEvent(close);
             Pump();
             EXPECT_EQ(nullptr, page->GetEquationDialog());
             helper = nullptr;
         }},

        // ---- Drags from the trees, scrolling and the timer ----
        {"grid", "id drag begin, over, leave, cancel",
         [&] {
             Reveal(calc->GetIdTree());
             zemIdDragEvent drag;
             // Null entries are enough because no drop is fired; only their number matters to the
             // preview. Two ids with three ticked options give a highlight of 2 rows by 3 columns.
             drag.SetIds(std::vector<zemIdType*>(2, nullptr));
             Drag(zemEVT_ID_DRAG_BEGIN, InsideCell(2, 1), drag);
             EXPECT_TRUE(drag.IsAllowed());
             Drag(zemEVT_ID_DRAG_OVER, InsideCell(2, 1), drag);
             EXPECT_TRUE(drag.IsAllowed());
             EXPECT_EQ(2, grid->GetHighlightBlock().rows) << "one line per id";
             EXPECT_EQ(3, grid->GetHighlightBlock().columns) << "one cell per ticked option";
             Drag(zemEVT_ID_DRAG_OUTSIDE, grid->ClientToScreen(wxPoint(-30, -30)), drag);
             EXPECT_EQ(0, grid->GetHighlightBlock().rows) << "left the grid: highlight removed";
             EXPECT_TRUE(FocusWithin(calc->GetIdTree())) << "the keyboard goes back to the tree";
             // Leaving the grid already removed the highlight, so the drag comes back over it
             // first. That way Cancel has something to remove.
             Drag(zemEVT_ID_DRAG_OVER, InsideCell(2, 1), drag);
             Drag(zemEVT_ID_DRAG_CANCEL, InsideCell(2, 1), drag);
             EXPECT_EQ(0, grid->GetHighlightBlock().rows);
             EXPECT_EQ(zemCustomCalcGridRules::DROP_NONE, grid->GetDropMode());
         }},
        {"grid", "status drag begin, over, leave, cancel",
         [&] {
             Reveal(calc->GetStatusTree());
             zemStatusDragEvent drag;
             // Three bits with both options ticked give 3 rows by 2 columns, by the same rule as
             // for the ids.
             drag.SetBits(std::vector<zemStatusMask*>(3, nullptr));
             Drag(zemEVT_STATUS_DRAG_BEGIN, InsideCell(2, 1), drag);
             Drag(zemEVT_STATUS_DRAG_OVER, InsideCell(2, 1), drag);
             EXPECT_TRUE(drag.IsAllowed());
             EXPECT_EQ(3, grid->GetHighlightBlock().rows);
             EXPECT_EQ(2, grid->GetHighlightBlock().columns) << "Name and Value";
             Drag(zemEVT_STATUS_DRAG_OUTSIDE, grid->ClientToScreen(wxPoint(-30, -30)), drag);
             EXPECT_EQ(0, grid->GetHighlightBlock().rows);
             EXPECT_TRUE(FocusWithin(calc->GetStatusTree())) << "the keyboard goes back to the tree";
             Drag(zemEVT_STATUS_DRAG_CANCEL, InsideCell(2, 1), drag);
             EXPECT_EQ(zemCustomCalcGridRules::DROP_NONE, grid->GetDropMode());
         }},
        {"grid", "timer 6000 opens a pending sheet",
         [&] {
             page->SetOpeningPending(true);
             // This timer is not started; it only gives the event its id. The event goes straight
             // to the grid without a pump, so the handler itself has to open the sheet before it
             // returns.
             wxTimer timer(grid, G::ID_TIMER);
             wxTimerEvent tick(timer);
             grid->GetEventHandler()->ProcessEvent(tick);
             EXPECT_FALSE(page->IsOpeningPending());
             EXPECT_TRUE(page->IsSheetShown());
             EXPECT_EQ("5", TextAt(0, 0)) << "the sheet loaded again";
         }},
    };
    for (const Row& row : rows)
    {
        // Names the row in each failure reported while it runs. The trace ends with the loop pass,
        // so it does not leak into the next row.
        SCOPED_TRACE(std::string(row.window) + ": " + row.event);
        row.fireAndCheck();
    }
    // Rows that expect a message have cleared it, so whatever is left was shown without being
    // expected.
    for (const wxString& message : messages)
        ADD_FAILURE() << message.utf8_string();
}

// The mend: the page shown read-only takes no change through the grid.
TEST_F(zemCustomCalcEventTablesTest, ReadOnlyPage_GridRefusesChanges)
{
    page->SetReadOnly(true);
    EXPECT_TRUE(grid->IsReadOnly());
    EXPECT_FALSE(grid->CanChangeSheet());
    const int before = Sheet().GetUndoPosition();
    grid->SetGridCursor(0, 0);
    // The key counts as used even though nothing may change. The text and the undo position below
    // show that the refusal left no trace on the sheet.
    EXPECT_TRUE(Key(WXK_DELETE, 0));
    Menu(zemCustomCalcGrid::ID_EQUATION);
    EXPECT_EQ(nullptr, page->GetEquationDialog());
    EXPECT_EQ("5", TextAt(0, 0));
    EXPECT_EQ(before, Sheet().GetUndoPosition());
    EXPECT_FALSE(grid->IsEditable());

    // The trees still drag over it: the preview shows, only the drop is refused.
    zemIdDragEvent drag;
    drag.SetIds(std::vector<zemIdType*>(1, nullptr));
    Drag(zemEVT_ID_DRAG_BEGIN, InsideCell(3, 1), drag);
    Drag(zemEVT_ID_DRAG_OVER, InsideCell(3, 1), drag);
    EXPECT_TRUE(drag.IsAllowed());
    EXPECT_EQ(1, grid->GetHighlightBlock().rows);
    Drag(zemEVT_ID_DRAG_CANCEL, InsideCell(3, 1), drag);
}

// An RW buffer inserted from the cell menu leaves the cursor on
// its block: the page's button offers the block's setup at once.
TEST_F(zemCustomCalcEventTablesTest, RWBufferPlaced_ButtonReadsRWBufSetup)
{
    ASSERT_NE(nullptr, zemAddSetupBuffer(*unit.Get()->GetSetupData(), "Batch", 0, 3, {"Col0", "Col1"}));
    wxButton* button = page->GetButton(zemCustomCalcSetupPage::ID_EQUATION);
    ASSERT_NE(nullptr, button);
    // Confirms the setup dialog with the values it opens with, storing them through its own check
    // as OK would. If that check fails, or another dialog turns up, the answer is Cancel and no
    // block is inserted.
    user.answer = [](wxDialog& dialog) {
        auto* setupDialog = dynamic_cast<zemCustomCalcRWBufSetupDlg*>(&dialog);
        return setupDialog && setupDialog->ValidateAndStore() ? int(wxID_OK) : int(wxID_CANCEL);
    };
    {
        // Starts on an empty cell and checks the plain label first, so the later change must come
        // from the insertion. The test does not move the cursor in between; the button has to
        // follow the new cell by itself.
        grid->SetGridCursor(20, 3);
        Pump();
        ASSERT_EQ("Equation", button->GetLabel());
        Menu(zemCustomCalcGrid::ID_INSERT_RW_BUFFER);
        const zemCustomCalcCell* anchor = Sheet().GetCell(20, 3);
        ASSERT_NE(nullptr, anchor);
        EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_RW_BUFFER), anchor->kind);
        EXPECT_EQ("RW Buf Setup", button->GetLabel());
        EXPECT_EQ(6, grid->GetCursorKindShown());
    }
}
