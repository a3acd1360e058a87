#include <wx/app.h>
#include <wx/frame.h>
#include <wx/socket.h>

#include "common/zemCommon.h"

// The program's entry. Start-up grows here as the host shell is built.
class zemConfigApp : public wxApp
{
public:
    bool OnInit() override
    {
        SetAppName("VELTRANOX T36 Diagnostics");
        SetVendorName("QUELMA");
        if (!wxSocketBase::IsInitialized())
            wxSocketBase::Initialize();
        auto* frame = new wxFrame(nullptr, wxID_ANY, GetAppName(), wxDefaultPosition, wxSize(480, 320));
        frame->Show();
        return true;
    }

    int OnExit() override
    {
        if (wxSocketBase::IsInitialized())
            wxSocketBase::Shutdown();
        return wxApp::OnExit();
    }
};

wxIMPLEMENT_APP(zemConfigApp);
