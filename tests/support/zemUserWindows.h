#pragma once

#include <functional>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/modalhook.h>

// The windows of a user at work in a unit: the main window as the
// application's top window and a unit window it owns, both shown. The former
// top window comes back when they go.
struct zemMainAndUnitWindow
{
    wxWindow* savedTop = wxTheApp->GetTopWindow();
    wxFrame* main = new wxFrame(nullptr, wxID_ANY, "main");
    wxFrame* unit = new wxFrame(main, wxID_ANY, "unit");

    zemMainAndUnitWindow()
    {
        wxTheApp->SetTopWindow(main);
        main->Show();
        unit->Show();
    }
    ~zemMainAndUnitWindow()
    {
        wxTheApp->SetTopWindow(savedTop);
        main->Destroy();
    }
};

// Records, for each modal dialog, its title, its parent and the window it is
// shown over, and answers it with `answer` (by default a cancel).
class zemDialogOwners : public wxModalDialogHook
{
public:
    struct Shown
    {
        wxString title;
        wxWindow* parent;
        wxWindow* over;
    };
    std::vector<Shown> shown;
    std::function<int(wxDialog*)> answer = [](wxDialog*) { return wxID_CANCEL; };

    zemDialogOwners() { Register(); }
    ~zemDialogOwners() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        shown.push_back({dialog->GetTitle(), dialog->GetParent(), dialog->GetParentForModalDialog()});
        return answer(dialog);
    }
    void Exit(wxDialog*) override {}
};
