#pragma once

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/string.h>

#include "common/threads/zemClock.h"
#include "common/threads/zemMessageSeam.h"

// True when the test main could open a display.
bool zemTestGuiAvailable();
void zemTestSetGuiAvailable(bool available);

// While one lives, GTK's criticals and warnings are noted in it ("Gtk-WARNING:
// ...") instead of failing the running test, for a test that checks them
// itself. One at a time.
class zemGtkDiagnosticsNoted
{
public:
    zemGtkDiagnosticsNoted();
    ~zemGtkDiagnosticsNoted();
    zemGtkDiagnosticsNoted(const zemGtkDiagnosticsNoted&) = delete;
    zemGtkDiagnosticsNoted& operator=(const zemGtkDiagnosticsNoted&) = delete;
    std::vector<std::string> texts;
};
// The one that lives, or null.
zemGtkDiagnosticsNoted* zemNotedGtkDiagnostics();

// GUI tests call this first; without a display they are skipped.
#define ZEM_REQUIRE_GUI()                                                                                              \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!zemTestGuiAvailable())                                                                                    \
            GTEST_SKIP() << "no display (run under xvfb-run)";                                                         \
    } while (0)

// A clock whose sleeps advance its own time at once.
class zemTestClock : public zemClock
{
public:
    zemTestClock();
    ~zemTestClock() override;
    wxDateTime Now() override;
    wxLongLong MonotonicMs() override;
    void SleepMs(unsigned long ms) override;
    void Advance(unsigned long ms);
    unsigned long long SleptMs() const { return m_slept; }

private:
    wxDateTime m_start;
    wxLongLong m_elapsed = 0;
    unsigned long long m_slept = 0;
};

// Real time, except that every sleep lasts a millisecond and moves the clock
// on by what was asked: end-to-end runs keep their order of events without
// waiting out the unit's one-second polls. Safe across threads.
class zemQuickClock : public zemClock
{
public:
    zemQuickClock();
    ~zemQuickClock() override;
    wxDateTime Now() override;
    wxLongLong MonotonicMs() override;
    void SleepMs(unsigned long ms) override;

private:
    std::atomic<long long> m_skipped{0};
};

// Installs itself as the message seam's handler for its lifetime, records every
// box and answers with `answer`.
class zemMessageRecorder
{
public:
    struct Box
    {
        wxString message, caption;
        long style;
    };
    explicit zemMessageRecorder(int answer = wxOK);
    ~zemMessageRecorder();
    std::vector<Box> Boxes() const;
    void SetAnswer(int answer);

private:
    struct State;
    State* m_state;
    zemMessageHandler m_previous;
};

// Installs itself as the question seam's handler for its lifetime: records
// every question as it was put and answers with the next reply given (a
// text, or a choice's row), or with Cancel once the replies have run out.
class zemQuestionRecorder
{
public:
    zemQuestionRecorder();
    ~zemQuestionRecorder();
    void Reply(const wxString& text);
    void Reply(int row);
    std::vector<zemQuestion> Asked() const;
    // What the user is shown: "caption|message|offered text", or for a
    // choice "caption|message|rows joined by commas|preselected row".
    std::vector<wxString> Shown() const;

private:
    struct State;
    State* m_state;
    zemQuestionHandler m_previous;
};

// A fresh directory under the system's temporary folder, removed at the end.
class zemTempDir
{
public:
    zemTempDir();
    ~zemTempDir();
    const wxString& Path() const { return m_path; }
    wxString File(const wxString& name) const;

private:
    wxString m_path;
};

std::vector<unsigned char> zemReadBytes(const wxString& path);
void zemWriteBytes(const wxString& path, const std::vector<unsigned char>& bytes);
// Makes path a file that this process may not open for reading: one without
// read permission or, for root, who reads every file, a link to a write-only
// kernel attribute. False when neither can be made here.
bool zemMakeUnreadableFile(const wxString& path);
// What is at a path: "link to <target>" for a symbolic link, the bytes of a
// file, "(nothing)" for neither.
std::string zemWhatIsAt(const wxString& path);
// Makes path a link to a read-only kernel attribute whose size says more than
// a read gives, as a file that cannot be read whole. False when none is here.
bool zemMakeShortReadFile(const wxString& path);
// What a shell command writes to its standard output (tools such as pdftotext).
std::string zemRunOutput(const wxString& command);

// A gettext catalogue in the binary .mo form: originals and translations.
std::vector<unsigned char> zemMoFile(std::vector<std::pair<std::string, std::string>> entries);

// Installs a catalogue of these translations as the program's own while it
// lives, and takes it away again.
class zemScopedCatalog
{
public:
    explicit zemScopedCatalog(const std::vector<std::pair<std::string, std::string>>& entries);
    ~zemScopedCatalog();
    zemScopedCatalog(const zemScopedCatalog&) = delete;
    zemScopedCatalog& operator=(const zemScopedCatalog&) = delete;
};
