/*
 * Runs openbox on the test's display for as long as the object lives. Start() forks it and waits
 * for a mark, a file that openbox's start-up command creates in a temporary directory. Stop() ends
 * the process and removes that directory; the destructor and every failed start go through it too.
 * m_pid above zero means there is a child still to be reaped.
 */
#include "zemWindowManager.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const char* const kProgram = "openbox";

bool IsSet(const char* name)
{
    // Unset, empty, "0" and "false" count as off; anything else, "FALSE" included, counts as on.
    const char* value = std::getenv(name);
    return value && *value && std::strcmp(value, "0") != 0 && std::strcmp(value, "false") != 0;
}

bool Exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}
} // namespace

zemWindowManager::~zemWindowManager()
{
    Stop();
}

bool zemWindowManager::Installed()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // With "/usr/bin:/bin" the parts start at 0 and 9; from then becomes 14, past the size of 13,
    // and the loop ends. Empty parts are skipped.
    for (size_t from = 0; from <= dirs.size();)
    {
        size_t to = dirs.find(':', from);
        if (to == std::string::npos)
            to = dirs.size();
        const std::string dir = dirs.substr(from, to - from);
        if (!dir.empty() && ::access((dir + "/" + kProgram).c_str(), X_OK) == 0)
            return true;
        from = to + 1;
    }
    return false;
}

bool zemWindowManager::Required()
{
    return IsSet("ZEM_REQUIRE_WM") || IsSet("CI");
}

bool zemWindowManager::Start(std::string* why)
{
    // Stop() clears up whatever the start had reached, so a later Start() begins afresh.
    auto fail = [&](const std::string& reason) {
        if (why)
            *why = reason;
        Stop();
        return false;
    };
    if (m_pid > 0)
        return true;
    if (!std::getenv("DISPLAY"))
        return fail("no DISPLAY to manage");
    const char* base = std::getenv("TMPDIR");
    std::string dir = std::string(base && *base ? base : "/tmp") + "/zem-wm-XXXXXX";
    if (!::mkdtemp(dir.data()))
        return fail("no directory for the start-up mark");
    m_dir = dir;
    // openbox runs this once it manages the screen.
    const std::string started = m_dir + "/started";
    const std::string startup = "touch " + started;
    // Taken before the fork: if the test dies before the child's prctl(), no signal comes, and the
    // child notices by its changed parent.
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid < 0)
        return fail("fork failed");
    if (m_pid == 0)
    {
        // It ends with the test, also when the test does not end well.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0)
        {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execlp(kProgram, kProgram, "--sm-disable", "--startup", startup.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Exists(started))
    {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
        {
            // waitpid() has already reaped the child, so its number may be given to another
            // process; Stop() must not signal it.
            m_pid = -1;
            return fail("openbox ended before it managed the screen (another window manager?)");
        }
        if (std::chrono::steady_clock::now() > until)
            return fail("openbox did not manage the screen within 10 s");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void zemWindowManager::Stop()
{
    if (m_pid > 0)
    {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Zero means still running. SIGTERM gets 5 s, then SIGKILL, which cannot be ignored, so
        // the waitpid() after it may block.
        while (::waitpid(m_pid, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > until)
            {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_pid = -1;
    }
    // Done after the process has ended, and the mark goes first, as rmdir() removes only an empty
    // directory.
    if (!m_dir.empty())
    {
        ::unlink((m_dir + "/started").c_str());
        ::rmdir(m_dir.c_str());
        m_dir.clear();
    }
}
