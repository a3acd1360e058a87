#pragma once

#include <vector>

#include <wx/string.h>

class wxWindow;
class zemConnectionMethod;

// connections.lst: a typed binary file holding, for every method with a class
// name, "_CONN" + class name and the method's block, then "_END_LIST".

// The file in the program directory.
wxString zemConnectionListPath();

// Written through a temporary file and a rename. When the file is no longer
// the one this program last loaded or saved at that path (another instance
// wrote it), it is kept and the user told; a file that cannot be written is
// reported with "Error saving connections list: " and the path. False when
// nothing was written.
bool zemSaveConnectionList(const wxString& path, const std::vector<zemConnectionMethod*>& methods,
                           wxWindow* parent = nullptr);
// Forgets what every list file held when it was last loaded or saved (tests).
void zemForgetConnectionListFiles();

// Each method named in the file replaces its saved connections with the
// file's. A missing file loads nothing; a damaged one reports "Error loading
// connections list (error in file" after loading what came before the damage
// (a file that is there but does not open as a typed file gives it too).
// Returns false only for a damaged file.
bool zemLoadConnectionList(const wxString& path, const std::vector<zemConnectionMethod*>& methods,
                           wxWindow* parent = nullptr);

// Who shows the saved connections (the connection list dialog). A change of
// them is made on connections.lst as it is now: a method whose own dialog
// was answered has the holder read the file again before it applies the
// entry, so the entry lands on what another program instance left there.
class zemConnectionListHolder
{
public:
    virtual ~zemConnectionListHolder() = default;
    virtual void ReadListNow() = 0;
};

// Has the holder at or above `window` read the list now; nothing without one.
void zemReadConnectionListNow(wxWindow* window);
