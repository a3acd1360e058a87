#pragma once

#include <functional>

#include <wx/msgdlg.h>
#include <wx/string.h>

class wxWindow;

// Every message box of the system goes through here. Called on a worker
// thread, the box is shown by the GUI thread and the worker waits for the
// answer. Returns what wxMessageBox returns (wxOK, wxYES, wxNO, wxCANCEL).
// Without a parent the box opens over the window the user is in.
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
