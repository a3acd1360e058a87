#pragma once

#include <wx/frame.h>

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

    // The read-SD switch of the command line starts the SD-card road at once.
    void SetReadSdOnStart(bool readSd) { m_readSd = readSd; }

private:
    void CreateControls();
    void OnEraseBackground(wxEraseEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnNotBuilt(wxCommandEvent& event);

    bool m_readSd = false;

    wxDECLARE_DYNAMIC_CLASS(zemConfigDialog);
};
