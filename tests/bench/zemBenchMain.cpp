// Benchmark main: wxWidgets is initialised so benchmarks may use wx types
// (and windows when a display is present).
#include <cstdio>
#include <cstdlib>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

#include "common/threads/zemMessageSeam.h"

namespace
{
class zemBenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};
} // namespace

wxIMPLEMENT_APP_NO_MAIN(zemBenchApp);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    wxSetAssertHandler(nullptr);
    bool gui = std::getenv("DISPLAY") && wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    if (!gui)
        wxInitialize();
    // A box would wait for a click that never comes; it means the measured
    // path went wrong, so it is printed and fails the run.
    int boxes = 0;
    zemSetMessageHandler([&boxes](const wxString& message, const wxString& caption, long style) {
        ++boxes;
        std::fprintf(stderr, "message box during a benchmark: %s: %s\n", caption.utf8_str().data(),
                     message.utf8_str().data());
        return (style & wxCANCEL) ? wxCANCEL : (style & wxYES_NO) ? wxNO : wxOK;
    });
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gui)
    {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    else
        wxUninitialize();
    return boxes ? 1 : 0;
}
