#include "host/zemConfigDialog.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "common/zemCommon.h"
#include "common/zemMainCallback.h"
#include "common/zemMessageSeam.h"
#include "common/zemUserRights.h"

wxIMPLEMENT_DYNAMIC_CLASS(zemConfigDialog, wxFrame);

zemConfigDialog::zemConfigDialog()
    : zemConfigDialog(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
                      "DialogBox")
{
}

zemConfigDialog::zemConfigDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                 const wxSize&, long style, const wxString& name)
    : wxFrame(parent, id, title, pos, wxSize(240, 340), style, name)
{
    Bind(wxEVT_ERASE_BACKGROUND, &zemConfigDialog::OnEraseBackground, this);
    Bind(wxEVT_CLOSE_WINDOW, &zemConfigDialog::OnClose, this);
    Bind(wxEVT_BUTTON, &zemConfigDialog::OnExit, this, ID_EXIT);
    Bind(wxEVT_BUTTON, &zemConfigDialog::OnHelp, this, ID_HELP);
    for (int id : {ID_EDIT_OFFLINE, ID_CONNECT, ID_LOAD_SETUP, ID_READ_SD, ID_SETTINGS, ID_ABOUT})
        Bind(wxEVT_BUTTON, &zemConfigDialog::OnNotBuilt, this, id);
    CreateControls();
}

void zemConfigDialog::CreateControls()
{
    auto* box = new wxBoxSizer(wxHORIZONTAL);
    auto* grid = new wxGridSizer(1, 5, 5);
    struct Entry
    {
        const char* label;
        int id;
    } const entries[] = {{"Edit offline", ID_EDIT_OFFLINE},
                         {"Connect", ID_CONNECT},
                         {"Load setup", ID_LOAD_SETUP},
                         {"Read data from SD card", ID_READ_SD},
                         {"Settings", ID_SETTINGS},
                         {"Help", ID_HELP},
                         {"About", ID_ABOUT},
                         {"Exit", ID_EXIT}};
    for (const Entry& e : entries)
    {
        // The SD-card action needs elevated rights; its label is set off by two blanks.
        const wxString label = e.id == ID_READ_SD ? "  " + zemTranslate(e.label) : zemTranslate(e.label);
        grid->Add(new wxButton(this, e.id, label), 1, wxEXPAND);
    }
    box->Add(grid, 1, wxEXPAND | wxALL, 10);
    SetSizer(box);
    Layout();

    if (m_readSd)
    {
        wxCommandEvent read(wxEVT_BUTTON, ID_READ_SD);
        read.SetEventObject(FindWindow(ID_READ_SD));
        wxPostEvent(GetEventHandler(), read);
    }

    zemMainCallback* host = zemGetMainCallback();
    const unsigned int rights = host ? host->GetUserRights() : 0;
    FindWindow(ID_LOAD_SETUP)->Enable((rights & ZEM_RIGHT_EDIT_OFFLINE) != 0);
    FindWindow(ID_CONNECT)->Enable((rights & ZEM_RIGHT_CONNECT) != 0);
    FindWindow(ID_EDIT_OFFLINE)->Enable((rights & ZEM_RIGHT_LOAD_SETUPS) != 0);
    FindWindow(ID_SETTINGS)->Enable((rights & (ZEM_RIGHT_EDIT_PROGRAM_SETTINGS | ZEM_RIGHT_EDIT_USERS)) != 0);
}

wxPoint zemConfigDialog::CentreOnMouseDisplay(int width, int height)
{
    int index = wxDisplay::GetFromPoint(wxGetMousePosition());
    if (index == wxNOT_FOUND)
        index = 0; // pointer on no display: use the primary one
    const wxRect area = wxDisplay((unsigned)index).GetGeometry();
    return wxPoint(area.x + area.width / 2 - width / 2, area.y + area.height / 2 - height / 2);
}

void zemConfigDialog::OnEraseBackground(wxEraseEvent& event)
{
    wxDC* dc = event.GetDC();
    std::unique_ptr<wxClientDC> own;
    if (!dc)
    {
        own.reset(new wxClientDC(this));
        dc = own.get();
    }
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxSize size = GetClientSize();
    dc->SetBrush(wxBrush(face));
    dc->SetPen(wxPen(face, 1));
    dc->SetTextBackground(face);
    dc->DrawRectangle(0, 0, size.x, size.y);
    dc->SetBrush(wxNullBrush);
    dc->SetPen(wxNullPen);
}

void zemConfigDialog::OnClose(wxCloseEvent& event)
{
    // Withdraw what this program put on the clipboard; others' data stays.
    if (wxTheClipboard->IsOpened() || wxTheClipboard->Open())
    {
        wxTheClipboard->Clear();
        wxTheClipboard->Close();
    }
    event.Skip();
}

void zemConfigDialog::OnExit(wxCommandEvent&)
{
    if (zemMessageBox("Are you sure you want to exit?", "Confirm Exit", wxYES_NO | wxICON_QUESTION) == wxYES)
        Close(true);
}

void zemConfigDialog::OnHelp(wxCommandEvent&)
{
    zemMainCallback* host = zemGetMainCallback();
    if (host)
        host->HelpDisplayContents();
}

void zemConfigDialog::OnNotBuilt(wxCommandEvent&)
{
    zemMessageBox(zemTranslate("This function is not available in this version."), wxMessageBoxCaptionStr,
                  wxOK | wxCENTRE, this);
}
