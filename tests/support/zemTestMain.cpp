// Test main: runs GoogleTest inside an initialised wxWidgets application, so
// GUI tests create real windows (under Xvfb in CI).
#include <fcntl.h>
#include <sys/file.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <glib.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "zemTestSupport.h"

namespace
{
// A failed wx assertion fails the running test instead of opening a dialog
// that nobody answers.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE() << "wxWidgets assertion " << cond << " failed in " << func << " (" << file << ":" << line
                  << "): " << msg;
}

// GTK's criticals and warnings come from layouts it cannot honour (a widget
// given a negative size, or less than its minimum): they fail the running
// test too.
GLogWriterOutput FailOnGtkDiagnostic(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data)
{
    if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING))
    {
        const char* domain = "";
        const char* message = "";
        for (gsize i = 0; i < count; ++i)
        {
            if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].length < 0)
                domain = static_cast<const char*>(fields[i].value);
            else if (std::strcmp(fields[i].key, "MESSAGE") == 0 && fields[i].length < 0)
                message = static_cast<const char*>(fields[i].value);
        }
        if (std::strcmp(domain, "Gtk") == 0)
        {
            const std::string text =
                std::string((level & G_LOG_LEVEL_CRITICAL) ? "Gtk-CRITICAL: " : "Gtk-WARNING: ") + message;
            if (zemGtkDiagnosticsNoted* noted = zemNotedGtkDiagnostics())
                noted->texts.push_back(text);
            else
                ADD_FAILURE() << text;
        }
    }
    return g_log_writer_default(level, fields, count, data);
}
} // namespace

// Outside the unnamed namespace, so that the wxGetApp() which
// wxIMPLEMENT_APP_NO_MAIN defines for it may go unused.
class zemTestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

wxIMPLEMENT_APP_NO_MAIN(zemTestApp);

// The test command runs GUI programs side by side, each on a virtual display
// of its own that ctest hands out as resource "display" ("id:<number>,...").
// Without them (ctest run by hand under one xvfb-run) the GUI programs take
// turns on the one display, so that no window takes another's focus.
void UseDisplayFromCtest()
{
    const char* count = std::getenv("CTEST_RESOURCE_GROUP_COUNT");
    const char* display = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAY");
    if (count && display && std::strncmp(display, "id:", 3) == 0)
    {
        std::string number(display + 3);
        number = number.substr(0, number.find(','));
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return;
    }
#ifdef ZEM_TEST_WINDOWS
    if (const char* shared = std::getenv("DISPLAY"))
    {
        const std::string lock = "/tmp/zem-tests-display" + std::string(shared) + ".lock";
        const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0)
            flock(fd, LOCK_EX); // held until the process ends
    }
#endif
}

// Programs of the test command run side by side and several checkouts may test
// at once: each process writes its temporary files in a directory of its own,
// so that two runs of one test never share a file name.
std::string UseTemporaryDirectoryOfOurOwn()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zem-tests-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return {};
    setenv("TMPDIR", pattern.c_str(), 1);
    return pattern;
}

int main(int argc, char** argv)
{
    UseDisplayFromCtest();
    const std::string temporary = UseTemporaryDirectoryOfOurOwn();
    testing::InitGoogleTest(&argc, argv);
    wxSetAssertHandler(FailOnAssert);
    const bool listing = GTEST_FLAG_GET(list_tests);
    bool guiReady = false;
    if (!listing && std::getenv("DISPLAY"))
    {
        guiReady = wxEntryStart(argc, argv) && wxTheApp && wxTheApp->CallOnInit();
        if (guiReady)
            g_log_set_writer_func(FailOnGtkDiagnostic, nullptr, nullptr);
    }
    if (!guiReady && !listing)
        wxInitialize();
    zemTestSetGuiAvailable(guiReady);
    // Tests read texts, not log pop-ups.
    wxLog::SetActiveTarget(new wxLogStderr);

    const int rc = RUN_ALL_TESTS();

    if (guiReady)
    {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    else if (!listing)
        wxUninitialize();
    if (!temporary.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all(temporary, ignored);
    }
    return rc;
}
