#pragma once

#include <functional>

#include <wx/arrstr.h>
#include <wx/string.h>

class wxWindow;

// The toolkit's default caption, declared as <wx/msgdlg.h> declares it: that
// header brings the dialog and window classes into every user of the seam.
// The styles (wxOK, wxICON_*, ...) come with <wx/string.h> from <wx/defs.h>.
extern WXDLLIMPEXP_DATA_CORE(const char) wxMessageBoxCaptionStr[];

// Every message box of the system goes through here. Called on a worker
// thread, the box is shown by the GUI thread and the worker waits for the
// answer. Returns what wxMessageBox returns (wxOK, wxYES, wxNO, wxCANCEL).
// Without a parent the box opens over the window the user is in
// (zemWindowUserIsIn).
int zemMessageBox(const wxString& message, const wxString& caption = wxMessageBoxCaptionStr,
                  long style = wxOK | wxCENTRE, wxWindow* parent = nullptr);

// Runs `step` on the GUI thread: at once when called there (or without an
// application), otherwise through the GUI thread's event loop while the
// calling worker waits until it is done. Workers reach windows only this way.
void zemCallOnGuiThread(const std::function<void()>& step);

// Answers boxes without showing them (tests); an empty handler restores the
// real boxes. Returns the handler that was installed before.
using zemMessageHandler = std::function<int(const wxString& message, const wxString& caption, long style)>;
zemMessageHandler zemSetMessageHandler(zemMessageHandler handler);

// Questions go the same way as message boxes: a worker's question is shown
// by the GUI thread, without a parent over the window the user is in.
// Asks for a line of text with `value` offered; on OK `value` holds the
// answer. False on Cancel, with `value` unchanged.
bool zemAskText(const wxString& message, const wxString& caption, wxString& value, wxWindow* parent = nullptr);
// Asks for one of `choices` with row `selection` preselected: the row
// chosen, or -1 on Cancel.
int zemAskChoice(const wxString& message, const wxString& caption, const wxArrayString& choices, int selection = 0,
                 wxWindow* parent = nullptr);

// A question as a handler sees it. A handler that answers fills in `text`
// (a text question) or `selection` (a choice) and returns true for OK.
struct zemQuestion
{
    enum Kind
    {
        TEXT,
        CHOICE
    };
    Kind kind = TEXT;
    wxString message, caption;
    wxString text;         // offered, then answered
    wxArrayString choices; // a choice's rows
    int selection = 0;     // preselected, then answered
};

// Answers questions without showing them (tests); an empty handler restores
// the real dialogs. Returns the handler that was installed before.
using zemQuestionHandler = std::function<bool(zemQuestion& question)>;
zemQuestionHandler zemSetQuestionHandler(zemQuestionHandler handler);

// The top-level window the user works in: the given window's, else the one
// holding the focus, else the active one, else the newest one shown; null
// when none is shown. Every progress window, message box, question, print
// dialog and preview opens over it, so that it never brings another window
// (such as the application's top window) to the front.
wxWindow* zemWindowUserIsIn(wxWindow* given = nullptr);
// A parent for windows made before they are handed over, not shown there:
// the application's top window, which outlives every dialog, else the window
// the user is in.
wxWindow* zemHoldingWindow();
