#include "zemTestSupport.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/translation.h>

namespace
{
bool g_guiAvailable = false;
zemGtkDiagnosticsNoted* g_gtkNoted = nullptr;
} // namespace

zemGtkDiagnosticsNoted::zemGtkDiagnosticsNoted()
{
    g_gtkNoted = this;
}

zemGtkDiagnosticsNoted::~zemGtkDiagnosticsNoted()
{
    // Only the one noted last clears the pointer; an older one that goes later leaves its
    // successor in place.
    if (g_gtkNoted == this)
        g_gtkNoted = nullptr;
}

zemGtkDiagnosticsNoted* zemNotedGtkDiagnostics()
{
    return g_gtkNoted;
}

bool zemTestGuiAvailable()
{
    return g_guiAvailable;
}

void zemTestSetGuiAvailable(bool available)
{
    g_guiAvailable = available;
}

// Real time is read just once, here. After SleepMs(1500) and Advance(500), Now() is m_start plus 2
// s, MonotonicMs() is 2000 and SleptMs() is 1500, since Advance() does not count as sleep.
zemTestClock::zemTestClock() : m_start(wxDateTime::UNow())
{
    zemSetClock(this);
}

zemTestClock::~zemTestClock()
{
    // No earlier clock is remembered or put back, so these clocks do not nest.
    zemSetClock(nullptr);
}

wxDateTime zemTestClock::Now()
{
    return m_start + wxTimeSpan::Milliseconds(m_elapsed);
}

wxLongLong zemTestClock::MonotonicMs()
{
    return m_elapsed;
}

void zemTestClock::SleepMs(unsigned long ms)
{
    m_slept += ms;
    Advance(ms);
}

void zemTestClock::Advance(unsigned long ms)
{
    m_elapsed += ms;
}

zemQuickClock::zemQuickClock()
{
    zemSetClock(this);
}

zemQuickClock::~zemQuickClock()
{
    zemSetClock(nullptr);
}

wxDateTime zemQuickClock::Now()
{
    return wxDateTime::UNow() + wxTimeSpan::Milliseconds(m_skipped.load());
}

wxLongLong zemQuickClock::MonotonicMs()
{
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, and m_skipped only grows, so the
    // sum never runs backwards.
    return wxLongLong(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + m_skipped.load());
}

void zemQuickClock::SleepMs(unsigned long ms)
{
    // The millisecond really slept is taken off what is skipped, so it is not counted twice: 250
    // sleeps 1 ms and skips 249. Zero sleeps and skips nothing, and the subtraction cannot go
    // below zero.
    const unsigned long real = ms > 0 ? 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(real));
    m_skipped += static_cast<long long>(ms - real);
}

// The handler captures a pointer to this, not to the recorder. The mutex covers both the boxes and
// the answer, as a box may come from another thread than the test's.
struct zemMessageRecorder::State
{
    mutable std::mutex mutex;
    std::vector<Box> boxes;
    int answer;
};

zemMessageRecorder::zemMessageRecorder(int answer) : m_state(new State)
{
    // The answer has no initial value of its own, so it is set before the handler can be called.
    m_state->answer = answer;
    State* state = m_state;
    m_previous = zemSetMessageHandler([state](const wxString& message, const wxString& caption, long style) {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->boxes.push_back({message, caption, style});
        return state->answer;
    });
}

zemMessageRecorder::~zemMessageRecorder()
{
    // The handler goes first: it holds a bare pointer to the state deleted next.
    zemSetMessageHandler(m_previous);
    delete m_state;
}

std::vector<zemMessageRecorder::Box> zemMessageRecorder::Boxes() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // A copy, made under the lock, so the caller can walk through it while more boxes arrive.
    return m_state->boxes;
}

void zemMessageRecorder::SetAnswer(int answer)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->answer = answer;
}

struct zemQuestionRecorder::State
{
    mutable std::mutex mutex;
    std::vector<zemQuestion> asked;
    std::deque<zemQuestion> replies;
};

zemQuestionRecorder::zemQuestionRecorder() : m_state(new State)
{
    State* state = m_state;
    m_previous = zemSetQuestionHandler([state](zemQuestion& question) {
        std::lock_guard<std::mutex> lock(state->mutex);
        // Recorded before the reply overwrites text and selection, so Asked() shows what was
        // offered, not what was answered.
        state->asked.push_back(question);
        if (state->replies.empty())
            return false;
        // Both fields are overwritten, whichever Reply() queued the answer; the one it did not set
        // has the value of a new zemQuestion.
        question.text = state->replies.front().text;
        question.selection = state->replies.front().selection;
        state->replies.pop_front();
        return true;
    });
}

zemQuestionRecorder::~zemQuestionRecorder()
{
    zemSetQuestionHandler(m_previous);
    delete m_state;
}

void zemQuestionRecorder::Reply(const wxString& text)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    zemQuestion reply;
    reply.text = text;
    m_state->replies.push_back(reply);
}

void zemQuestionRecorder::Reply(int row)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    zemQuestion reply;
    reply.selection = row;
    m_state->replies.push_back(reply);
}

std::vector<zemQuestion> zemQuestionRecorder::Asked() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->asked;
}

std::vector<wxString> zemQuestionRecorder::Shown() const
{
    std::vector<wxString> shown;
    // Works on the copy from Asked(), so the lock is not held while the texts are built. A choice
    // of a and b with row 1 preselected gives "caption|message|a,b|1"; wxJoin puts a backslash
    // before a comma inside a row.
    for (const zemQuestion& q : Asked())
        shown.push_back(
            q.caption + "|" + q.message + "|" +
            (q.kind == zemQuestion::TEXT ? q.text : wxJoin(q.choices, ',') + wxString::Format("|%d", q.selection)));
    return shown;
}

zemTempDir::zemTempDir()
{
    // This creates an empty file to find an unused name; the file must go before a directory can
    // take that name.
    wxString base = wxFileName::CreateTempFileName("zemtest");
    wxRemoveFile(base);
    wxFileName::Mkdir(base, 0700, wxPATH_MKDIR_FULL);
    m_path = base;
}

zemTempDir::~zemTempDir()
{
    wxFileName::Rmdir(m_path, wxPATH_RMDIR_RECURSIVE);
}

wxString zemTempDir::File(const wxString& name) const
{
    return wxFileName(m_path, name).GetFullPath();
}

std::vector<unsigned char> zemReadBytes(const wxString& path)
{
    // One read of the whole file: a character at a time is slow for the
    // sanitized plug-in (about 100 MB).
    std::ifstream in(path.utf8_string(), std::ios::binary | std::ios::ate);
    // A file that cannot be opened gives the same empty result as an empty one.
    if (!in)
        return {};
    // The stream was opened at its end, so its position is the size. A failed tellg() gives -1,
    // which becomes an empty vector.
    const std::streamoff size = in.tellg();
    std::vector<unsigned char> bytes(size > 0 ? size_t(size) : 0);
    in.seekg(0);
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        return {};
    return bytes;
}

void zemWriteBytes(const wxString& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path.utf8_string(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

std::string zemRunOutput(const wxString& command)
{
    std::string out;
    FILE* p = popen(command.utf8_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    // Appends by count, so zero bytes in the output are kept. The command's exit status is
    // dropped, and a failed popen() looks like no output.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}
// Its originals sorted, as readers of the form expect.
std::vector<unsigned char> zemMoFile(std::vector<std::pair<std::string, std::string>> entries)
{
    // The entry with the empty original is the catalogue's header and names the charset. It sorts
    // before every other original.
    entries.insert(entries.begin(), {"", "Content-Type: text/plain; charset=UTF-8\n"});
    std::sort(entries.begin(), entries.end());
    const uint32_t n = uint32_t(entries.size());
    // The header is 7 words, 28 bytes, and each table takes 8 bytes a string. One entry passed in
    // makes n = 2: originals at 28, translations at 44, strings at 60.
    const uint32_t originals = 28, translations = originals + 8 * n;
    uint32_t at = translations + 8 * n;
    std::vector<uint32_t> words = {0x950412de, 0, n, originals, translations, 0, at};
    std::string strings;
    // The first pass writes the table of originals, the second that of translations, in the same
    // order, so row i of one belongs to row i of the other. The length leaves out the closing zero
    // byte, and the offset is taken before the text is appended.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& entry : entries)
        {
            const std::string& text = pass == 0 ? entry.first : entry.second;
            words.push_back(uint32_t(text.size()));
            words.push_back(at + uint32_t(strings.size()));
            strings += text;
            strings += '\0';
        }
    std::vector<unsigned char> out;
    // Low byte first on any host: the first word comes out as de 12 04 95.
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(w >> (8 * i)));
    out.insert(out.end(), strings.begin(), strings.end());
    return out;
}

namespace
{
class MemoryCatalogLoader : public wxTranslationsLoader
{
public:
    explicit MemoryCatalogLoader(std::vector<unsigned char> mo) : m_mo(std::move(mo)) {}
    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString&) override
    {
        // The buffer does not own the bytes; they belong to m_mo, which has to stay unchanged
        // while the catalogue is in use.
        return wxMsgCatalog::CreateFromData(
            wxScopedCharBuffer::CreateNonOwned(reinterpret_cast<const char*>(m_mo.data()), m_mo.size()), domain);
    }
    // Has to name the language that zemScopedCatalog sets.
    wxArrayString GetAvailableTranslations(const wxString&) const override { return wxArrayString(1, "xx"); }

private:
    std::vector<unsigned char> m_mo;
};
} // namespace

zemScopedCatalog::zemScopedCatalog(const std::vector<std::pair<std::string, std::string>>& entries)
{
    auto* translations = new wxTranslations();
    // Loader and language come before AddCatalog(), which loads through them. Set() then takes
    // ownership, and the destructor's Set(nullptr) deletes the object.
    translations->SetLoader(new MemoryCatalogLoader(zemMoFile(entries)));
    translations->SetLanguage("xx");
    translations->AddCatalog("zemTest");
    wxTranslations::Set(translations);
}

zemScopedCatalog::~zemScopedCatalog()
{
    wxTranslations::Set(nullptr);
}

bool zemMakeUnreadableFile(const wxString& path)
{
    // Tries a real open, since mode bits say nothing about root. Only EACCES counts; a missing
    // file does not pass as unreadable.
    auto refused = [&path] {
        const int fd = ::open(path.fn_str(), O_RDONLY);
        if (fd >= 0)
            ::close(fd);
        return fd < 0 && errno == EACCES;
    };
    zemWriteBytes(path, std::vector<unsigned char>(512, 0));
    if (::chmod(path.fn_str(), 0200) == 0 && refused())
        return true;
    for (const char* attribute : {"/sys/bus/pci/rescan", "/sys/bus/cpu/uevent", "/sys/bus/platform/uevent"})
    {
        // symlink() fails on a name that exists, so the file or the link of the previous try is
        // cleared first.
        wxRemoveFile(path);
        if (::symlink(attribute, path.fn_str()) == 0 && refused())
            return true;
    }
    return false;
}

std::string zemWhatIsAt(const wxString& path)
{
    char target[1024];
    // Asked first, because the other calls follow links; a link to nowhere is thus reported as a
    // link. readlink() adds no closing zero, hence the length.
    const ssize_t n = ::readlink(path.fn_str(), target, sizeof target);
    if (n >= 0)
        return "link to " + std::string(target, size_t(n));
    if (!wxFileExists(path))
        return "(nothing)";
    const std::vector<unsigned char> bytes = zemReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

bool zemMakeShortReadFile(const wxString& path)
{
    for (const char* attribute : {"/sys/devices/system/cpu/online", "/sys/kernel/uevent_seqnum"})
    {
        struct stat st;
        // Skips an attribute that is missing, has any write bit or claims no size.
        if (::stat(attribute, &st) != 0 || (st.st_mode & 0222) || st.st_size <= 0)
            continue;
        const int fd = ::open(attribute, O_RDONLY);
        if (fd < 0)
            continue;
        std::vector<char> bytes(size_t(st.st_size));
        const ssize_t got = ::read(fd, bytes.data(), bytes.size());
        ::close(fd);
        // Keeps only a read that falls short: a size of 4096 with 4 bytes read passes, an error or
        // a full read does not.
        if (got < 0 || got >= st.st_size)
            continue;
        ::unlink(path.fn_str());
        if (::symlink(attribute, path.fn_str()) == 0)
            return true;
    }
    return false;
}
