// Benchmark main: wxWidgets is initialised so benchmarks may use wx types
// (and windows when a display is present).
#include <cstdlib>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gui)
    {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    else
        wxUninitialize();
    return 0;
}
