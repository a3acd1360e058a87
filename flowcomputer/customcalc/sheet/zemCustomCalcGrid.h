#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/cursor.h>
#include <wx/grid.h>
#include <wx/timer.h>

#include "customcalc/sheet/rules/zemCustomCalcGridRules.h"
#include "customcalc/zemCustomCalcCell.h"
#include "customcalc/zemCustomCalcSelection.h"
#include "customcalc/zemCustomCalcSheetView.h"
#include "ui/statusbits/zemStatusDragEvent.h"

class wxMenu;
class wxTextCtrl;
class zemCustomCalcCellRenderer;
class zemCustomCalcEngine;
class zemCustomCalcEquationDlg;
class zemCustomCalcGridCommands;
class zemCustomCalcGridHost;
class zemCustomCalcGridSheetCommands;
class zemCustomCalcGridTable;
class zemCustomCalcSheet;
class zemCustomCalcSheetQuestions;
class zemCustomCalcTestMode;
class zemCustomCalcValidation;
class zemFlowComputer;
class zemIdDragEvent;
struct zemCustomCalcEmuRWBuffer;

// True for a selection block made only of whole selected rows or columns,
// which the toolkit lists among the blocks as well.
bool IsWholeLineBlock(int top, int left, int bottom, int right, const std::vector<int>& rows,
                      const std::vector<int>& columns, int rowCount, int columnCount);

// The visible calculation sheet: a wxGrid over one sheet model, whose
// cells its renderer draws straight from the records. It owns the sheet,
// its test mode and its validator, and reaches the page beside it through
// zemCustomCalcGridHost. It is its commands' view. GUI thread only.
class zemCustomCalcGrid : public wxGrid, public zemStatusReciever, public zemCustomCalcSheetView
{
public:
    static constexpr int ID_GRID = 6009;
    static constexpr int ID_TIMER = 6000;
    static constexpr int TIMER_MS = 66;
    static constexpr int ROW_LABEL_WIDTH = 40;
    static constexpr int COLUMN_LABEL_HEIGHT = 24;
    static constexpr int START_ROWS = 100;
    static constexpr int START_COLUMNS = 26;
    // Commands of the cell menu and the label menu.
    enum
    {
        ID_CUT = 6001,
        ID_COPY = 6002,
        // Bound to nothing: no menu uses it.
        ID_UNUSED = 6003,
        ID_IMPORT_TSV = 6004,
        ID_EXPORT_TSV = 6005,
        ID_PASTE = 6006,
        ID_DELETE_CONTENTS_AND_FORMATTING = 6007,
        ID_DELETE_CONTENTS = 6008,
        ID_DELETE_FORMATTING = 6009,
        ID_EQUATION = 6010,
        ID_FORMAT = 6011,
        ID_LOG_SETUP = 6012,
        ID_INSERT_RW_BUFFER = 6013,
        ID_EDIT_RW_BUFFER = 6014,
        ID_INSERT_ROWS_OR_COLUMNS = 6015,
        ID_DELETE_ROWS_OR_COLUMNS = 6016,
    };

    // The page creates the grid with id 6009, sunken border and all keys
    // wanted, then gives it 100 rows and 26 columns (CreateSheet). The grid
    // shows and edits the engine's sheet; the engine outlives it.
    zemCustomCalcGrid(wxWindow* parent, zemCustomCalcGridHost* host, zemFlowComputer* unit, zemCustomCalcEngine& engine,
                      wxWindowID id = ID_GRID, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = wxBORDER_SUNKEN | wxWANTS_CHARS,
                      const wxString& name = "zemCustomCalcGrid");
    ~zemCustomCalcGrid() override;

    // 100 rows by 26 columns, editing on.
    void CreateSheet(int rows = START_ROWS, int columns = START_COLUMNS);

    zemCustomCalcEngine& GetEngine() { return m_engine; }
    zemCustomCalcSheet& GetSheet() { return *m_sheet; }
    zemCustomCalcTestMode& GetTestMode() { return *m_testMode; }
    zemCustomCalcValidation& GetValidation() { return *m_validation; }
    zemCustomCalcGridHost* GetHost() const { return m_host; }
    zemFlowComputer* GetUnit() const { return m_unit; }
    zemCustomCalcGridTable& GetSheetTable() { return *m_table; }
    zemCustomCalcCellRenderer& GetRenderer() { return *m_renderer; }

    // The grid's own commands over the sheet's command code.
    zemCustomCalcGridSheetCommands& GetSheetCommands() { return *m_ownCommands; }
    // Seams: not owned; the commands default to the grid's own. The
    // questions may stay null: then the grid has no equation or format
    // dialog and its commands ask the stock questions.
    void SetCommands(zemCustomCalcGridCommands* commands) { m_commands = commands; }
    zemCustomCalcGridCommands* GetCommands() const { return m_commands; }
    void SetQuestions(zemCustomCalcSheetQuestions* questions);
    zemCustomCalcSheetQuestions* GetQuestions() const { return m_questions; }
    // The test mode's emulated RW buffers, which access cells show in emulation.
    void SetEmulatedRWBuffers(const std::vector<zemCustomCalcEmuRWBuffer>* buffers) { m_emuBuffers = buffers; }
    const std::vector<zemCustomCalcEmuRWBuffer>* GetEmulatedRWBuffers() const { return m_emuBuffers; }

    // Flags the renderer and the page read.
    bool IsSheetLocked() const { return m_locked; }
    void SetSheetLocked(bool locked) { m_locked = locked; }
    // A sheet shown read-only is looked at, copied and exported, never
    // changed: read-only when set here or when the page holding the grid is.
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const;
    // Every command that would change the sheet (edits, paste, cut, fill,
    // moves, inserts, deletes, formats, the equation helper, undo, imports
    // and drops) asks this first and does nothing when it is false.
    bool CanChangeSheet() const { return !IsReadOnly(); }
    bool IsEmulationMode() const;
    void SetEmulationMode(bool on);
    bool HasRWBuffers() const { return m_rwBuffersAvailable; }
    bool IsUpdatingEditBox() const { return m_updatingEditBox; }
    bool IsMoveDragging() const { return m_moveDrag; }
    bool IsFillHandleArmed() const { return m_fillArmed; }
    bool IsNested() const { return m_nested; }
    void SetNested(bool nested) { m_nested = nested; }
    // Set by the renderer whenever it draws the cursor cell, once asked for.
    void RequestCursorDrawnNotice()
    {
        m_cursorNoticeWanted = true;
        m_cursorDrawn = false;
    }
    bool WasCursorDrawn() const { return m_cursorDrawn; }
    void NoteCursorDrawn()
    {
        if (m_cursorNoticeWanted)
            m_cursorDrawn = true;
    }
    int GetReferenceDisplayRow() const { return m_refRow; }
    int GetReferenceDisplayColumn() const { return m_refColumn; }
    const std::vector<wxString>& GetReferenceTexts() const { return m_referenceTexts; }
    const wxCursor& GetFillCursor() const { return m_fillCursor; }
    int GetCursorKindShown() const { return m_kindShown; }
    // After an RW-buffer block was placed or changed at the cursor.
    void ShowRWBufferPlaced();

    // Highlight block (drop and move previews, the fill extent).
    struct Block
    {
        int row = 0;
        int column = 0;
        int rows = 0;
        int columns = 0;
    };
    const Block& GetHighlightBlock() const { return m_highlight; }
    void SetHighlightBlock(int row, int column, int rows, int columns, bool repaint);
    void SetBlockHighlight(int row, int column, int rows, int columns, bool repaint)
    {
        SetHighlightBlock(row, column, rows, columns, repaint);
    }

    // Selection.
    void UpdateSelectedCells();
    // The selection as the grid's lists give it now.
    zemCustomCalcSelection GetSheetSelection() const;
    std::vector<zemCustomCalcRange> CurrentBlocks() const;
    const std::vector<zemCustomCalcRange>& GetSelectedBlocks() const { return m_selectedBlocks; }
    wxString GetSelectionText() const;
    // The page's cell name box shows the selection once the events of a
    // change are done.
    void ShowSelectionTextLater();
    void ExtendMouseSelection(int x, int y);

    // Edit box and the cell info line.
    void UpdateEditBox() override;
    void ShowCellInfo(const wxString& text) override;
    void ShowCellInEditBox(wxTextCtrl* box, int row, int column);
    void ColourEditBoxText(wxTextCtrl* box, const wxString& text);
    wxString MarkUpReferences(const wxString& text);
    void NoteUsedExtent(int row, int column);
    // Validates, checks and compiles every used cell and runs the sheet once
    // (emulation mode), or repaints the visible cells.
    void RecheckSheet();

    // Repaints through the window's own paint (Refresh and Update).
    void RedrawCell(int row, int column) override;
    void RedrawVisibleCells() override;
    // The view's sizes and selection, on the grid's own rows and columns.
    void SetColumnWidth(int column, int width) override;
    void SetRowHeight(int row, int height) override;
    void ClearSelection() override { wxGrid::ClearSelection(); }
    void AddToSelection(int row, int column) override;
    void SetCursorCell(int row, int column) override;
    // The grid's own block lists follow the emulated logs and buffers.
    void SyncBlocks() override;

    // The sheet's records as the grid shows them, nothing when hidden.
    const zemCustomCalcCell* CellAt(int row, int column) const;
    // The grid's own clear hides the cells (a refused password); Reveal shows them again.
    void HideCells();
    void RevealCells();

    // Fills from the fill source over the fill extent (the fill handle's release).
    void FillCells();
    // For tests and the page: arm a fill from a source cell with an extent.
    void SetFill(int sourceRow, int sourceColumn, const zemCustomCalcGridRules::FillExtent& extent);

    // Drop previews.
    void UpdateDropPreview(int x, int y);
    int GetDropMode() const { return m_dropMode; }
    void SetDropOptions(uint32_t idOptions, uint32_t statusOptions)
    {
        m_idOptions = idOptions;
        m_statusOptions = statusOptions;
    }

    // Copy list bounds as the copy command leaves them (the move reads them).
    void SetSelectionBounds(int top, int left, int bottom, int right)
    {
        m_boundsTop = top;
        m_boundsLeft = left;
        m_boundsBottom = bottom;
        m_boundsRight = right;
    }
    void SetSkipNextSelection(bool skip) { m_skipNextSelection = skip; }

    // What the grid passes on to its page. Without a page (the off-screen
    // sheet) the progress bar does nothing and is never shown, and the test
    // mode empties its own error list.
    void RefreshErrorList() override;
    void ClearErrorList(zemCustomCalcTestMode& testMode) override;
    bool IsEmulationRunning() const;
    void SetStatusText(const wxString& text);
    void HaltEmulation() override;
    // From the shown sheet's settings: on an event, `onFrequency` is false
    // and the interval is left as it was.
    void GetRunFrequency(bool& onFrequency, uint8_t& intervalType, uint8_t& intervalOption) const;
    void BeginProgress(int range) override;
    void StepProgress(int count) override;
    void SetProgressText(const wxString& text) override;
    void EndProgress() override;
    bool IsProgressShown() const override;
    // Status bits reach the sheet by dragging; those handed over otherwise are taken and dropped.
    bool ReceiveStatusBits(std::vector<zemStatusMask*> bits, wxWindow* source) override;

    // The cell menu by the cursor cell's kind, and the label menu of a row
    // (column -1) or a column (row -1); null for the corner label. Items
    // that would change the sheet are disabled on a read-only sheet. The
    // caller owns the menu.
    wxMenu* BuildCellMenu();
    wxMenu* BuildLabelMenu(int row, int column) const;
    // Pops the cell menu up at the pointer (the right button's release).
    void ShowCellMenu();
    // While set, a menu about to pop up is handed to it instead (tests
    // read it and send the command the user would choose).
    using MenuShower = std::function<void(wxMenu& menu)>;
    void SetMenuShower(MenuShower shower) { m_menuShower = std::move(shower); }
    // The label the label menu was last opened for (-1 where none).
    int GetClickedLabelRow() const { return m_labelRow; }
    int GetClickedLabelColumn() const { return m_labelColumn; }
    // The equation helper (Ctrl+E, "Equation") and Format Cells (Ctrl+F,
    // "Format"), through the questions.
    void OpenEquationDialog();
    void ShowFormatDialog();
    // The open equation helper of the page holding the grid, null when none.
    zemCustomCalcEquationDlg* FindEquationDialog() const;
    // After a paste (at its origin) or a fill (at the cursor cell): an open
    // helper that is not locked attaches there.
    void AttachUnlockedHelper(int row, int column);
    // "Import TSV File" and "Export as *.tsv", with their file dialogs.
    void ImportTsvFile();
    void ExportTsvFile();

    // The events, public for tests that feed them.
    void OnKeyDown(wxKeyEvent& event);
    // Cut, Paste, the three deletes, Log Setup and the RW-buffer entries of the cell menu.
    void OnMenuCommand(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnSelectCell(wxGridEvent& event);
    void OnEditorShown(wxGridEvent& event);
    void OnEditorCreated(wxGridEditorCreatedEvent& event);
    void OnEditorText(wxCommandEvent& event);
    void OnCellChanged(wxGridEvent& event);
    void OnColSize(wxGridSizeEvent& event);
    void OnRowSize(wxGridSizeEvent& event);
    void OnLabelRightClick(wxGridEvent& event);
    void OnIdDragBegin(zemIdDragEvent& event);
    void OnIdDragOutside(zemIdDragEvent& event);
    void OnIdDragOver(zemIdDragEvent& event);
    void OnIdDragEnd(zemIdDragEvent& event);
    // Ids from the Variables tree write their cells, ids from the Log Data
    // tree place a Log Data block; both end the drag.
    void OnIdDrop(zemIdDragEvent& event);
    void OnStatusBitDragBegin(zemStatusDragEvent& event);
    void OnStatusBitDragOutside(zemStatusDragEvent& event);
    void OnStatusBitDragOver(zemStatusDragEvent& event);
    void OnStatusBitDragEnd(zemStatusDragEvent& event);
    void OnStatusBitDrop(zemStatusDragEvent& event);
    // Handler for the cell window's 19 mouse events; finds its grid in the user data.
    static void OnGridWindowMouse(wxMouseEvent& event);
    void HandleMouse(wxMouseEvent& event);

private:
    void ConnectGridWindowMouse();
    // While locked, paints the cells in the update as one cover.
    void OnGridWindowPaint(wxPaintEvent& event);
    void PopUp(wxMenu* menu);
    bool IsVisibleCell(int row, int column);
    wxRect CellClientRect(int row, int column);
    void MoveRelease(int row, int column);
    // The cells a move took, selected at their new place.
    void SelectMovedCells(const zemCustomCalcSelection& selected, int byRows, int byColumns, int rows, int columns);
    void DragOutside(const wxPoint& screen, int dropMode, bool setMode);
    bool DragOver(const wxPoint& screen, int dropMode);
    void DragBegin(const wxPoint& screen, int count);
    void DragEnd();

    zemCustomCalcGridHost* m_host = nullptr;
    zemFlowComputer* m_unit = nullptr;
    zemCustomCalcEngine& m_engine;
    // The engine's.
    zemCustomCalcSheet* m_sheet;
    zemCustomCalcTestMode* m_testMode;
    zemCustomCalcValidation* m_validation;
    std::unique_ptr<zemCustomCalcGridSheetCommands> m_ownCommands;
    zemCustomCalcGridTable* m_table = nullptr;       // owned by wxGrid
    zemCustomCalcCellRenderer* m_renderer = nullptr; // owned by wxGrid
    zemCustomCalcGridCommands* m_commands = nullptr;
    zemCustomCalcSheetQuestions* m_questions = nullptr;
    const std::vector<zemCustomCalcEmuRWBuffer>* m_emuBuffers = nullptr;
    wxCursor m_fillCursor;
    wxTimer m_timer;

    bool m_locked = true;
    bool m_readOnly = false;
    bool m_rwBuffersAvailable = false;
    bool m_openingInProgress = false;
    bool m_cursorNoticeWanted = false;
    bool m_cursorDrawn = false;
    bool m_updatingEditBox = false;
    bool m_skipNextSelection = false;
    bool m_nested = false;
    int m_kindShown = 0;
    bool m_selectionTextPending = false;
    int m_refRow = -1;
    int m_refColumn = -1;
    std::vector<wxString> m_referenceTexts;
    std::vector<zemCustomCalcRange> m_selectedBlocks;
    int m_lastEditRow = -1;
    int m_lastEditColumn = -1;
    wxString m_textBeforeEditing;
    Block m_highlight;

    // Mouse: selection, move and fill.
    bool m_selectionDrag = false;
    bool m_selectionDragged = false;
    bool m_captured = false;
    zemCustomCalcRange m_lastBlock{-1, -1, -1, -1};
    // Selects the block from the cursor to (row, column) while a selection drag
    // goes on; with Ctrl it is added to the selection as it stood.
    void SelectDragBlock(int row, int column, bool ctrl);
    struct Touched
    {
        int row;
        int column;
        int state; // 1 selected by the drag, 2 already selected
    };
    std::vector<Touched> m_touched;
    bool m_moveDrag = false;
    int m_grabRow = 0;
    int m_grabColumn = 0;
    int m_boundsTop = -1;
    int m_boundsLeft = -1;
    int m_boundsBottom = -1;
    int m_boundsRight = -1;
    bool m_fillArmed = false;
    bool m_fillDrag = false;
    zemCustomCalcGridRules::FillSource m_fillSource;
    zemCustomCalcGridRules::FillExtent m_fillExtent;
    wxPoint m_lastPos{0, 0};
    int m_dirX = 0;
    int m_dirY = 0;
    int m_scrollX = 0;
    int m_scrollY = 0;

    // Drags from the trees.
    int m_dropMode = zemCustomCalcGridRules::DROP_NONE;
    bool m_dragActive = false;
    bool m_pointerInside = false;
    int m_draggedCount = 0;
    int m_savedCount = 0;
    uint32_t m_idOptions = 0x0B;
    uint32_t m_statusOptions = 0x03;
    int m_previewRow = -1;
    int m_previewColumn = -1;

    // Menus.
    MenuShower m_menuShower;
    int m_labelRow = -1;
    int m_labelColumn = -1;
};
