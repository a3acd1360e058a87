#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxWindow;
class zemTabPageWnd;
class zemUnit;

// What the options dialog of the SD-card road hands back after OK.
struct zemSDCardEntry
{
    wxString rootPath;     // the drive's name, which the read finds it by
    int row = -1;          // in the dialog's card list
    uint32_t firmware = 0; // the card's first four bytes, big-endian on the card
    bool readable = false; // its first four bytes were read
    wxString sizeText = "(0MB)";
    wxString versionText; // "major.minor.x.x" once read
};

struct zemSDCardOptions
{
    bool fromCard = true;
    int selectedRow = -1;
    std::vector<zemSDCardEntry> cards;
    wxString backupToRead;
    wxString referenceSetup; // empty: none
    bool saveBackup = false;
    wxString backupToWrite;
    bool auditLog = false, powerLog = false, logData = false, rwBuffers = false, alarmDetails = false;
};

// The windows that take a filled unit over belong to the unit-window
// subsystem. The main window reaches them only through this interface; while
// none is installed it names the unit, says that its window is missing and
// releases the unit.
class zemUnitWindowProvider
{
public:
    virtual ~zemUnitWindowProvider() {}
    // Each Open takes the unit over, also when it fails.
    virtual void OpenConnected(zemUnit* unit, wxWindow* parent, const wxString& title, const wxRect& workArea) = 0;
    // Makes the unit's offline setup window and shows it in a frame of its
    // own of this size, centred on the display under the mouse or not.
    virtual void OpenOffline(zemUnit* unit, wxWindow* parent, const wxString& title, const wxSize& size,
                             bool centred) = 0;
    // One tab per view, in order, the first one active.
    virtual void OpenViews(zemUnit* unit, wxWindow* parent, const std::vector<zemTabPageWnd*>& views) = 0;
    // The SD-card options dialog; false when it did not end with OK. At OK
    // `accept` gets the options and the dialog (to show its messages over);
    // the dialog ends only when it returns true.
    using AcceptSDCardOptions = std::function<bool(const zemSDCardOptions& options, wxWindow* over)>;
    virtual bool AskSDCardOptions(wxWindow* parent, zemSDCardOptions& options, const AcceptSDCardOptions& accept) = 0;
    // Asks for every open unit window that holds unsent or unsaved changes
    // whether to drop them; false as soon as the user keeps one.
    virtual bool ConfirmDiscardAll() = 0;
    // Closes every unit window and every page undocked from one with force,
    // as the main window goes: each page's close step runs while its unit is
    // there, asking nothing.
    virtual void CloseAll() = 0;
};

// Not owned; null removes it.
void zemSetUnitWindowProvider(zemUnitWindowProvider* provider);
zemUnitWindowProvider* zemGetUnitWindowProvider();
