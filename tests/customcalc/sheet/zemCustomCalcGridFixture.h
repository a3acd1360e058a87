/*
 * Puts a live grid into a shown frame, feeds it hand-made key and mouse events and leaves the
 * results in plain fields. One host object serves both as the grid's page and as the one that
 * answers its questions: a test sets the answers beforehand and reads counters, flags and texts
 * afterwards. The recording commands stand where the real editing would be, so requests end up as
 * strings in call order. SetUp wires engine, grid, commands and questions in that order; TearDown
 * must let the frame and its grid go before the engine.
 */
#pragma once

// A visible sheet grid in a frame, with a page of its own (the host) and
// recording editing commands.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/sheet/zemCustomCalcGridCommands.h"
#include "customcalc/sheet/zemCustomCalcGridHost.h"
#include "customcalc/sheet/zemCustomCalcGridSheetCommands.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcEngine.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetQuestions.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/idwidgets/zemIdDragEvent.h"
#include "zemCalcTestUnit.h"
#include "zemTestSupport.h"

class zemTestGridHost : public zemCustomCalcGridHost, public zemCustomCalcSheetQuestions
{
public:
    bool IsOpeningPending() const override { return openingPending; }
    void SetOpeningPending(bool pending) override { openingPending = pending; }
    bool IsSheetShown() const override { return sheetShown; }
    void SetSheetShown(bool shown) override { sheetShown = shown; }
    // The count goes up before the hook runs, and the answer is read after it. A hook can
    // therefore see its own call counted, change passwordAccepted for this very question, or alter
    // other state while the grid waits.
    bool CheckPassword(bool, wxWindow*) override
    {
        ++passwordAsked;
        if (onPasswordAsked)
            onPasswordAsked();
        return passwordAccepted;
    }
    // Only notes the index. Neither current nor sheet follows, so a test that needs the switch to
    // take effect sets them itself.
    void LoadSheet(int index) override { loaded.push_back(index); }
    int GetCurrentIndex() const override { return current; }
    // Hands out the member's own address, so whoever keeps it sees later changes of current
    // without being told. It is valid only as long as the host lives.
    const int32_t* GetCurrentIndexAddress() const override { return &current; }
    zemCustomCalcBlock* GetCurrentSheet() const override { return sheet; }
    const zemCustomCalcSheetNames* GetSheetNames() const override { return nullptr; }
    void EnableSheetControls(bool enable) override { controlsEnabled = enable; }
    void EnableSheetChooser(bool enable) override { chooserEnabled = enable; }
    bool IsEmulationRunning() const override { return false; }
    void HaltEmulation() override {}
    void PauseEmulation() override {}
    void ClearErrorList(zemCustomCalcTestMode&) override { ++errorsCleared; }
    void RefreshErrorList() override { ++errorListRefreshed; }
    void BeginProgress(int) override {}
    void StepProgress(int) override {}
    void SetProgress(int) override {}
    void SetProgressText(const wxString&) override {}
    void EndProgress() override {}
    bool IsProgressShown() const override { return false; }
    void SetStatusText(const wxString& text) override { status = text; }
    void ShowCellInfo(const wxString& text) override { info = text; }
    void SetSelectionText(const wxString& text) override { selection = text; }
    wxTextCtrl* GetFormulaEditBox() const override { return box; }
    void ShowFormulaEditBox(bool show) override { boxShown = show; }
    void SetEquationButtonLabel(const wxString& label) override { buttonLabel = label; }
    void FocusDragSourceTree(int) override {}

    bool openingPending = false;
    bool sheetShown = true;
    bool passwordAccepted = true;
    int passwordAsked = 0;
    std::function<void()> onPasswordAsked;
    // Not owned, and null until a test sets it.
    zemCustomCalcBlock* sheet = nullptr;
    std::vector<int> loaded;
    int32_t current = 0;
    bool controlsEnabled = true;
    bool chooserEnabled = true;
    int errorsCleared = 0;
    int errorListRefreshed = 0;
    wxString status, info, selection, buttonLabel;
    wxTextCtrl* box = nullptr;
    bool boxShown = true;
};

// Records what the grid asks of the sheet's commands.
class zemRecordingCommands : public zemCustomCalcGridCommands
{
public:
    bool CopySelection(zemCustomCalcGrid&, bool toClipboard) override
    {
        calls.push_back(toClipboard ? "copy" : "copy-list");
        return true;
    }
    // Answers false where copy, cut and paste answer true, and clears nothing; kind 2 is noted as
    // "clear 2".
    bool ClearCells(zemCustomCalcGrid&, int kind) override
    {
        calls.push_back(wxString::Format("clear %d", kind));
        return false;
    }
    bool PasteCells(zemCustomCalcGrid&, bool, bool) override
    {
        calls.push_back("paste");
        return true;
    }
    void Undo(zemCustomCalcGrid&) override { calls.push_back("undo"); }
    void Redo(zemCustomCalcGrid&) override { calls.push_back("redo"); }
    // The first, unnamed text is dropped and only the last one is noted: row 2, column 3 and text
    // "7" give "edit 2 3 7".
    void CommitEdit(zemCustomCalcGrid&, int row, int column, const wxString&, const wxString& text) override
    {
        calls.push_back(wxString::Format("edit %d %d ", row, column) + text);
    }
    // Step n of a fill repeats the text with the step behind it.
    wxString FillText(const zemCustomCalcCell& source, int step, bool, bool) override
    {
        // A source text "5" at step 2 gives "5+2", so a test can tell from a filled cell which
        // source and step made it. Fills are not noted in calls.
        return source.text + wxString::Format("+%d", step);
    }
    void SetupLogDataBlock(zemCustomCalcGrid&) override { calls.push_back("log setup"); }
    bool CutSelection(zemCustomCalcGrid&) override
    {
        calls.push_back("cut");
        return true;
    }

    std::vector<wxString> calls;
};

class zemCustomCalcGridFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        unit = testUnit.Get();
        // A setup without RW buffer blocks.
        zemSetupData* setup = unit->GetSetupData();
        // Blocks leave the setup while the loop walks the result of FindBlocks, so that result has
        // to be a list of its own.
        for (zemSetupBlock* block : setup->FindBlocks({zemMakeTag("RWBF")}))
            setup->RemoveBlock(block);
        frame = new wxFrame(nullptr, wxID_ANY, "sheet", wxPoint(0, 0), wxSize(900, 700));
        // Made before the grid, so the host can already name its edit box when the grid is
        // constructed. The frame is its parent and deletes it.
        host.box =
            new wxTextCtrl(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_RICH2);
        engine.reset(new zemCustomCalcEngine(unit));
        // The engine gets the address of the index, not its value, so a test that changes
        // host.current needs no second call here.
        engine->SetSheetNames(host.GetSheetNames(), host.GetCurrentIndexAddress());
        grid = new zemCustomCalcGrid(frame, &host, unit, *engine);
        grid->CreateSheet();
        grid->SetCommands(&commands);
        grid->SetQuestions(&host);
        grid->SetSheetLocked(false);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(host.box, 0, wxEXPAND);
        sizer->Add(grid, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        Settle();
    }
    void TearDown() override
    {
        // Google Test runs TearDown even when SetUp stopped early, and then there may be no frame
        // yet.
        if (frame)
        {
            // Destroy on a frame only queues it; wxWidgets deletes it during idle processing. The
            // loop runs that now, for at most 20 passes, and ends once no handler asks for more
            // idle time. Without it the grid would still be alive when the engine is reset below.
            frame->Destroy();
            for (int i = 0; i < 20 && wxTheApp->ProcessIdle(); ++i)
            {
            }
        }
        // After the grid, which shows its sheet.
        engine.reset();
    }
    static void Settle()
    {
        // Handles waiting events and then idle work, stopping early when no more idle time is
        // wanted. The limit of ten rounds keeps a handler that asks for idle time again and again
        // from hanging the test. Passing true makes a nested Yield return quietly instead of
        // raising an assertion.
        for (int i = 0; i < 10; ++i)
        {
            wxTheApp->Yield(true);
            if (!wxTheApp->ProcessIdle())
                break;
        }
    }
    // Writes straight into the sheet, past the grid's commands, so nothing is added to calls and
    // no repaint is asked for here.
    zemCustomCalcCell* Put(int row, int column, const wxString& text, uint32_t kind = 0)
    {
        zemCustomCalcCell* cell = grid->GetSheet().CreateCell(row, column);
        cell->text = text;
        cell->kind = kind;
        return cell;
    }
    // Only builds the event; the caller hands it to the grid. The modifiers are a bit mask, so
    // wxMOD_CONTROL | wxMOD_SHIFT sets both flags.
    wxKeyEvent Key(int code, int modifiers)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
        event.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
        event.m_altDown = (modifiers & wxMOD_ALT) != 0;
        event.SetEventObject(grid);
        return event;
    }
    // A mouse event of the cell window at a point of the unscrolled cell area.
    bool Mouse(wxEventType type, wxPoint unscrolled, bool leftDown = false)
    {
        // Turns a point of the whole cell area into one of the visible window: scrolled down by 40
        // pixels, y 100 becomes 60. Callers can so use CellToRect positions whatever the
        // scrolling.
        const wxPoint p = grid->CalcScrolledPosition(unscrolled);
        wxMouseEvent event(type);
        event.m_x = p.x;
        event.m_y = p.y;
        event.m_leftDown = leftDown;
        event.SetEventObject(grid->GetGridWindow());
        // Handled at once, not queued; the result says whether a handler took the event.
        return grid->GetGridWindow()->GetEventHandler()->ProcessEvent(event);
    }
    wxPoint CellCorner(int row, int column)
    {
        const wxRect r = grid->CellToRect(row, column);
        // GetRight is the last pixel inside the rectangle, x + width - 1. A cell at x 80 and 60
        // wide ends at 139, so the point lies at 138, one pixel in from the corner both ways.
        return wxPoint(r.GetRight() - 1, r.GetBottom() - 1);
    }
    wxPoint CellCentre(int row, int column)
    {
        const wxRect r = grid->CellToRect(row, column);
        return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
    }

    // Members are destroyed in reverse order, so the engine goes before the host, whose index
    // address it was given, and before the test unit it was built on.
    zemCalcTestUnit testUnit;
    zemTestGridHost host;
    zemRecordingCommands commands;
    zemFlowComputer* unit = nullptr;
    std::unique_ptr<zemCustomCalcEngine> engine;
    wxFrame* frame = nullptr;
    zemCustomCalcGrid* grid = nullptr;
};
