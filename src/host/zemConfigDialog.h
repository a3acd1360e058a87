#pragma once

#include <vector>

#include <wx/frame.h>

#include "common/plugin/zemVersionNumber.h"

class zemUnit;
class zemUnitCreator;
class zemUnitInfo;
class zemUnitType;
class zemTabPageWnd;
struct zemSDCardOptions;

// The main window: one column of eight buttons from which the logged-on user
// starts every kind of work. Buttons are enabled once, by the user's rights.
class zemConfigDialog : public wxFrame
{
public:
    enum
    {
        ID_EDIT_OFFLINE = 6000,
        ID_CONNECT = 6001,
        ID_LOAD_SETUP = 5000,
        ID_READ_SD = 6020,
        ID_SETTINGS = 5110,
        ID_HELP = 5009,
        ID_ABOUT = 5014,
        ID_EXIT = 5101
    };

    zemConfigDialog();
    // The size argument is ignored: the window is always 240 x 340.
    zemConfigDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE,
                    const wxString& name = "DialogBox");

    // Top-left position that centres a window of this size on the display
    // under the mouse pointer.
    static wxPoint CentreOnMouseDisplay(int width, int height);

    // The read-SD switch of the command line starts the SD-card road as soon
    // as the event loop runs. The window takes the switch from the application
    // when it is built; this sets it for a window built without one.
    void SetReadSdOnStart(bool readSd);

    // The registered unit types; none without the application's unit manager.
    static std::vector<zemUnitType*> GetUnitTypes();
    // Tests list their own unit types; null returns to the registered ones.
    static void SetUnitTypesForTests(const std::vector<zemUnitType*>* types);

    // The one unit type, or the user's choice; null when there is none or the
    // user cancels.
    static zemUnitType* SelectUnitType(wxWindow* parent);
    // True when a version was chosen; creator, when given, receives its creator.
    static bool SelectVersion(wxWindow* parent, zemUnitType* unitType, zemVersionNumber& version,
                              zemUnitCreator** creator = nullptr);

    // The roads into a unit after their first dialog. Each fills a new unit of
    // the plug-in and hands it to its window, or releases it on failure.
    // OpenConnectedUnit takes the unit information over; workArea is that of
    // the display the connection dialog was on.
    void OpenConnectedUnit(zemUnitInfo* chosen, const wxRect& workArea);
    void EditOffline();
    void LoadSetupFile(const wxString& path);
    void ReadSDCard(const zemSDCardOptions& options);

private:
    void CreateControls();
    void PostReadSd();
    void OnEraseBackground(wxEraseEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnConnect(wxCommandEvent& event);
    void OnEditOffline(wxCommandEvent& event);
    void OnLoadSetup(wxCommandEvent& event);
    void OnReadSDCard(wxCommandEvent& event);
    void OnSettings(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);

    // Hands an offline unit to its frame (or says that there is none).
    void ShowOfflineUnit(zemUnit* unit, const wxSize& size, bool centred, const wxString& state);
    // The SD-card road up to the data read: messages go over `over`. True
    // with the filled unit (the caller's) and its views; false, with nothing
    // left, when the road stopped.
    bool ReadSDCardData(const zemSDCardOptions& options, wxWindow* over, zemUnit*& unit,
                        std::vector<zemTabPageWnd*>& views);
    // Hands the views and their unit to one tab window; takes the unit over.
    void ShowSDCardViews(zemUnit* unit, const std::vector<zemTabPageWnd*>& views);

    bool m_readSd = false;

    wxDECLARE_DYNAMIC_CLASS(zemConfigDialog);
};
