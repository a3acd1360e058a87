#pragma once

#include <functional>

#include <wx/string.h>

class wxWindow;

// The one way a name to save to is picked: the save dialog, which asks
// before an existing file is replaced, then the name resolved to where it is
// written (zemSaveTargetOf: a symbolic link is written where it points).

// Completes the name typed by the file type chosen (the index of its entry
// in the filter); the name as typed when there is nothing to add.
using zemSaveNameCompleter = std::function<wxString(const wxString& typed, int filterIndex)>;

// Asks for the name with the save dialog. A completed name that exists is
// asked about here, as the dialog asked about the one typed. Empty when the
// user cancels or keeps the file, or when the name leads to no file (the
// user is told).
wxString zemAskSaveTarget(wxWindow* parent, const wxString& title, const wxString& filter,
                          const wxString& defaultName = wxString(), const zemSaveNameCompleter& complete = {});

// Where a name picked some other way is written; empty, the user told, when
// it leads to no file.
wxString zemSaveTargetFor(wxWindow* parent, const wxString& picked);
