#pragma once

#include <cstddef>

#include <wx/string.h>

class wxWindow;
class zemCustomCalcBlock;
class zemLogBlock;
struct zemCustomCalcLogBlock;
struct zemCustomCalcRWBufBlock;

// What the sheet's commands ask the user. The defaults ask through the
// question and message seams (which tests answer), or refuse where only a
// dialog of the page can answer, so the off-screen sheet and tests use this
// class as it is; the sheet page answers with its own dialogs.
class zemCustomCalcSheetQuestions
{
public:
    virtual ~zemCustomCalcSheetQuestions() = default;
    // The questions given, or these stock ones when none were.
    static zemCustomCalcSheetQuestions& Of(zemCustomCalcSheetQuestions* questions);

    // The parent of the questions' dialogs; null for the top window.
    virtual wxWindow* GetDialogParent() { return nullptr; }
    // Asks for a number as a line of text (default "1"); false on Cancel.
    virtual bool AskCount(const wxString& title, const wxString& prompt, wxString& answer);
    // Whether access cells may be overwritten (their blocks go): the
    // question in a "Confirm..." box of that style, true on Yes.
    virtual bool ConfirmOverwrite(const wxString& question, long style);

    // The missing-reference dialogs of the reference check: 0 deletes; for
    // logs n >= 1 names the log setup n - 1 of the list the check was given;
    // for buffers 1 replaces. Here: 0.
    virtual int AskMissingLog(const wxString&) { return 0; }
    virtual int AskMissingBuffer(const wxString&, bool) { return 0; }

    // The two block configuration dialogs ("Log Data Block Configuration",
    // "RW Buffer Block Configuration"). Both edit the record in place and
    // return true when the user accepted it (OK); here: false. `index` is
    // the block's position in its list on the sheet, -1 for a block not
    // placed yet. Before accepting, the dialogs refuse a block that does
    // not fit on the sheet, and the RW-buffer dialog one without columns
    // and asks the overwrite confirmation itself. `logSetup` is the 'LOGS'
    // setup block named by the record.
    virtual bool EditLogBlock(const zemLogBlock&, zemCustomCalcLogBlock&, int) { return false; }
    virtual bool EditRWBufBlock(zemCustomCalcRWBufBlock&, int) { return false; }

    // The equation helper, shown without blocking, for the cursor cell, and
    // the modal "Format Cells" dialog for the selection; here none.
    virtual void OpenEquationDialog() {}
    virtual void OpenFormatDialog() {}

    // True when the current sheet has no password or the user enters it
    // (here: true). `windowToClose` is hidden while the question shows.
    virtual bool CheckPassword(bool, wxWindow*) { return true; }
    // True when the cells of sheets[index] may be printed (here: true).
    // `progress` is the caller's progress window, handed with the first
    // question of a report only: it is hidden while the question shows and
    // shown again afterwards, because the print run still updates it.
    virtual bool AllowPrinting(size_t, const zemCustomCalcBlock&, wxWindow*) { return true; }
};
