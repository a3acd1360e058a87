// Start-up of the real program under the display the benchmarks run on (Xvfb
// in CI), up to its main window with the plug-in loaded and a users list,
// beside a bare wxWidgets frame program started the same way.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "common/files/zemFileOut.h"
#include "common/files/zemMD5.h"
#include "common/plugin/zemUserRights.h"
#include "zemTestPaths.h"

namespace fs = std::filesystem;

namespace
{
constexpr const char* kUser = "bench";

// True once a top-level window with this title is shown.
bool WindowShown(Display* display, const char* title)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i)
    {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name)
        {
            XWindowAttributes attributes;
            found = std::string(name) == title && XGetWindowAttributes(display, children[i], &attributes) &&
                    attributes.map_state == IsViewable;
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// A copy of the program's folder (the program finds its plug-in, resources
// and users list beside itself) with a users list of one user.
struct Installation
{
    fs::path dir;
    std::string digestHex;

    Installation()
    {
        char name[] = "/tmp/zemStartXXXXXX";
        dir = mkdtemp(name) ? fs::path(name) : fs::path();
        if (dir.empty())
            return;
        const fs::path bin = fs::path(zemTestProgramFile()).parent_path();
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(bin))
        {
            const fs::path to = dir / fs::relative(entry.path(), bin);
            std::error_code ec;
            if (entry.is_directory())
                fs::create_directories(to, ec);
            else if (entry.path().filename() != "users.lst")
            {
                fs::create_hard_link(entry.path(), to, ec);
                if (ec)
                    fs::copy_file(entry.path(), to, ec);
            }
        }
        unsigned char digest[16];
        zemMD5OfString("bench", digest);
        for (unsigned char b : digest)
            digestHex += wxString::Format("%02X", b).ToStdString();
        zemFileOut* out = CFileOut::Create();
        out->Open((dir / "users.lst").string(), 1);
        out->WriteKey("U");
        out->WriteString(kUser);
        out->WriteBuffer(digest, 16);
        out->WriteUInt32(ZEM_ROLE_SUPER_USER);
        out->WriteKey("EL");
        out->Close(false);
        out->Release();
        fs::create_directories(dir / "home");
    }
    ~Installation()
    {
        std::error_code ec;
        if (!dir.empty())
            fs::remove_all(dir, ec);
    }
};

Installation& Installed()
{
    static Installation installation;
    return installation;
}

// Seconds from the start of the program until its window is shown; < 0 when
// it never is (or ends first).
double StartUntilShown(Display* display, const std::string& program, const std::vector<std::string>& args,
                       const std::string& home, const char* title)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
    {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    double seconds = -1;
    int status = 0;
    while (child > 0)
    {
        if (WindowShown(display, title))
        {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
        if (waitpid(child, &status, WNOHANG) == child ||
            std::chrono::steady_clock::now() - start > std::chrono::seconds(60))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (child > 0)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    return seconds;
}

// which: 0 the real program, 1 the bare frame. x_bare: the program's time
// over the bare frame's, both measured in each iteration (goal at most 1.5).
void BM_StartUpToMainWindow(benchmark::State& state)
{
    Display* display = getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    Installation& install = Installed();
    if (!display || install.dir.empty())
    {
        state.SkipWithError(display ? "no copy of the program" : "no display");
        if (display)
            XCloseDisplay(display);
        return;
    }
    const std::string program = (install.dir / fs::path(zemTestProgramFile()).filename()).string();
    const std::string home = (install.dir / "home").string();
    double ours = 0, bare = 0;
    for (auto _ : state)
    {
        const double b = StartUntilShown(display, zemTestBareFrameFile(), {}, home, "Bare frame");
        const double p = StartUntilShown(display, program, {"-u", kUser, "-p", install.digestHex}, home,
                                         "VELTRANOX T36 Diagnostics");
        if (b < 0 || p < 0)
        {
            state.SkipWithError(p < 0 ? "the program showed no main window" : "the bare frame was not shown");
            break;
        }
        bare += b;
        ours += p;
        state.SetIterationTime(p);
    }
    XCloseDisplay(display);
    state.counters["bare_ms"] = state.iterations() ? 1e3 * bare / double(state.iterations()) : 0;
    state.counters["x_bare"] = bare > 0 ? ours / bare : 0;
}
BENCHMARK(BM_StartUpToMainWindow)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace
