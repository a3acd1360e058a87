// The baseline of the start-up benchmark: a wxWidgets program that shows one
// frame and nothing else, started the same way as the real program.
#include <wx/app.h>
#include <wx/frame.h>

namespace
{
class zemBareFrameApp : public wxApp
{
public:
    bool OnInit() override
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Bare frame");
        SetTopWindow(frame);
        frame->Show();
        return true;
    }
};
} // namespace

wxIMPLEMENT_APP(zemBareFrameApp);
