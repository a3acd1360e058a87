/*
 * Keeps settings in two places: the in-memory copy of wxFileConfig, which answers reads, and the
 * file on disk. A write override changes the copy first, then hands WriteThrough a lambda that
 * repeats the change on a fresh parse of the file, made and saved under one lock. A file that
 * cannot be read or written ends in NotWritten, which gives the reason to the innermost
 * zemAskedSettingsWrites of the thread or else logs it. TakeFromFile goes the other way, from the
 * file into the copy.
 */
#include "host/zemSettingsFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <optional>
#include <vector>

#include <wx/msgout.h>
#include <wx/mstream.h>
#include <wx/stream.h>

#include "common/files/zemSaveFile.h"
#include "common/zemCommon.h"
#include "comms/zemEthernetConnectionMethod.h"

namespace
{
// Held while one change goes into the file: another instance's change waits.
class FileLock
{
public:
    explicit FileLock(const wxString& path)
        : m_fd(::open((path + ".lock").fn_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        // A signal can break off the wait with EINTR, so the lock is asked for again; any other
        // error ends the loop.
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR)
            {
            }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    // A copy would close the same descriptor a second time.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    // Negative when the lock file could not be opened; the destructor then has nothing to close.
    int m_fd;
};

// The file's bytes; none for a file that is not there, and no value for one
// that is there but cannot be opened or read whole (an empty file is empty).
std::optional<std::vector<char>> ReadWhole(const wxString& path)
{
    const int fd = ::open(path.fn_str(), O_RDONLY | O_CLOEXEC);
    // Only ENOENT counts as an empty file, so that the first change can create it. Any other
    // error, such as a missing permission, gives no value and stops WriteThrough.
    if (fd < 0)
        return errno == ENOENT ? std::optional<std::vector<char>>(std::vector<char>()) : std::nullopt;
    std::optional<std::vector<char>> whole;
    struct stat st;
    // A directory or a pipe has no size to check the bytes against, so it counts as unreadable.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    {
        try
        {
            // One byte more than the size: a file that reads longer or
            // shorter than it says is not read whole.
            std::vector<char> bytes(size_t(st.st_size) + 1);
            size_t got = 0;
            ssize_t n = 0;
            // For a size of 10 the buffer holds 11: the reads bring 10 bytes, then 0 at the end,
            // and the file is accepted. Had it grown to 12, got would reach 11 and the file would
            // be refused. An interrupted read adds 0 and is tried again.
            while (got < bytes.size() &&
                   ((n = ::read(fd, bytes.data() + got, bytes.size() - got)) > 0 || (n < 0 && errno == EINTR)))
                got += n > 0 ? size_t(n) : 0;
            // The test on n refuses a read that failed at the end even when the count happens to
            // fit.
            if (n >= 0 && got == size_t(st.st_size))
            {
                bytes.resize(got);
                whole = std::move(bytes);
            }
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    ::close(fd);
    return whole;
}

// Head of this thread's chain of living zemAskedSettingsWrites, linked through m_outer; null when
// there is none.
thread_local zemAskedSettingsWrites* t_asked = nullptr;

} // namespace

zemAskedSettingsWrites::zemAskedSettingsWrites() : m_outer(t_asked)
{
    t_asked = this;
}

// Puts the outer one back, so these objects have to end in reverse order and on the thread that
// made them, as local variables do.
zemAskedSettingsWrites::~zemAskedSettingsWrites()
{
    t_asked = m_outer;
}

bool zemAskedSettingsWrites::Note(const wxString& why)
{
    if (!t_asked)
        return false;
    // A later failure does not replace the first reason, but still returns true so that it is not
    // logged either.
    if (t_asked->m_failure.empty())
        t_asked->m_failure = why;
    return true;
}

// Whether the file can be read must be known before the base is built, because the base reads it
// in its constructor; hence the delegation.
zemSettingsFile::zemSettingsFile(const wxString& appName, const wxString& path, long style)
    : zemSettingsFile(appName, path, style, ReadWhole(path).has_value())
{
}

// A file that cannot be read is left out of wxFileConfig's own reading: the
// store starts on the defaults, and wxFileConfig shows no warning of its own.
zemSettingsFile::zemSettingsFile(const wxString& appName, const wxString& path, long style, bool readable)
    : wxFileConfig(appName, wxString(), readable ? path : wxString(), wxString(),
                   readable ? style : style & ~long(wxCONFIG_USE_LOCAL_FILE)),
      m_path(path), m_readAtStart(readable)
{
}

// The counting stream keeps no bytes, but a Save that succeeds clears the base's mark of unsaved
// changes.
zemSettingsFile::~zemSettingsFile()
{
    wxCountingOutputStream sink;
    wxFileConfig::Save(sink);
}

// The base's Flush would write this store's whole copy, and with it old values of keys another
// instance has changed since.
bool zemSettingsFile::Flush(bool)
{
    return true;
}

bool zemSettingsFile::NotWritten(const wxString& why)
{
    // Note comes first: a failure it takes leaves m_logged alone, so a later one that nobody asked
    // for still gets its line.
    if (!zemAskedSettingsWrites::Note(why) && !m_logged)
    {
        m_logged = true;
        wxMessageOutputStderr().Printf("Settings not saved: %s. Later failures of this session are not logged.\n", why);
    }
    return false;
}

bool zemSettingsFile::WriteThrough(const std::function<bool(wxFileConfig& file)>& change)
{
    // Held from the read to the save. Without it two instances could start from the same bytes,
    // and the later save would drop the other's key.
    FileLock lock(m_path);
    // Only a file read whole is written over: the rest of it is kept.
    const std::optional<std::vector<char>> bytes = ReadWhole(m_path);
    if (!bytes)
        return NotWritten(
            wxString::Format(zemTranslate("the settings file %s cannot be read, and it is not written over"), m_path));
    wxMemoryInputStream in(bytes->data(), bytes->size());
    wxFileConfig file(in);
    // A fresh wxFileConfig stands at the root, while the keys may be relative: with the path
    // /Main, the key Size has to land in /Main/Size here too.
    file.SetPath(GetPath());
    if (!change(file))
        return false;
    wxMemoryOutputStream out;
    if (!file.Save(out) ||
        !zemSaveBytes(m_path, out.GetOutputStreamBuffer()->GetBufferStart(), size_t(out.GetLength())))
        return NotWritten(wxString::Format(zemTranslate("the settings file %s cannot be written"), m_path));
    return true;
}

void zemSettingsFile::TakeFromFile(const wxString& key)
{
    std::optional<std::vector<char>> bytes;
    {
        // The lock covers the read alone; parsing works on the bytes already taken.
        FileLock lock(m_path);
        bytes = ReadWhole(m_path);
    }
    if (!bytes)
        return;
    wxMemoryInputStream in(bytes->data(), bytes->size());
    wxFileConfig file(in);
    file.SetPath(GetPath());
    wxString value;
    // The calls name the base class on purpose: this class's overrides would send the value
    // straight back to the file.
    if (file.Read(key, &value))
        wxFileConfig::DoWriteString(key, value);
    else
        wxFileConfig::DeleteEntry(key, false);
}

bool zemSettingsFile::DoWriteString(const wxString& key, const wxString& value)
{
    // When the copy refuses the change, the file is not touched. When the file fails, the copy
    // keeps the new value and the result is false.
    return wxFileConfig::DoWriteString(key, value) &&
           WriteThrough([&](wxFileConfig& file) { return file.Write(key, value); });
}

bool zemSettingsFile::DoWriteLong(const wxString& key, long value)
{
    return wxFileConfig::DoWriteLong(key, value) &&
           WriteThrough([&](wxFileConfig& file) { return file.Write(key, value); });
}

bool zemSettingsFile::DoWriteBinary(const wxString& key, const wxMemoryBuffer& buffer)
{
    return wxFileConfig::DoWriteBinary(key, buffer) &&
           WriteThrough([&](wxFileConfig& file) { return file.Write(key, buffer); });
}

bool zemSettingsFile::RenameEntry(const wxString& oldName, const wxString& newName)
{
    return wxFileConfig::RenameEntry(oldName, newName) &&
           WriteThrough([&](wxFileConfig& file) { return file.RenameEntry(oldName, newName); });
}

bool zemSettingsFile::RenameGroup(const wxString& oldName, const wxString& newName)
{
    return wxFileConfig::RenameGroup(oldName, newName) &&
           WriteThrough([&](wxFileConfig& file) { return file.RenameGroup(oldName, newName); });
}

bool zemSettingsFile::DeleteEntry(const wxString& key, bool groupIfEmptyAlso)
{
    // The other instance may have made the entry this one never read.
    const bool here = wxFileConfig::DeleteEntry(key, groupIfEmptyAlso);
    const bool there = WriteThrough([&](wxFileConfig& file) {
        // The result is ignored because an entry the file lacks is already gone, which is no
        // reason to give up the save.
        file.DeleteEntry(key, groupIfEmptyAlso);
        return true;
    });
    return here && there;
}

bool zemSettingsFile::DeleteGroup(const wxString& key)
{
    const bool here = wxFileConfig::DeleteGroup(key);
    const bool there = WriteThrough([&](wxFileConfig& file) {
        file.DeleteGroup(key);
        return true;
    });
    return here && there;
}

bool zemSettingsFile::DeleteAll()
{
    // The base would remove the file itself, with the other's keys.
    const wxString path = GetPath();
    SetPath("/");
    bool all = true;
    wxString name;
    long index = 0;
    // The names are collected before anything is deleted, since a deletion would shift the index
    // the enumeration goes by.
    std::vector<wxString> groups, entries;
    for (bool more = GetFirstGroup(name, index); more; more = GetNextGroup(name, index))
        groups.push_back(name);
    for (bool more = GetFirstEntry(name, index); more; more = GetNextEntry(name, index))
        entries.push_back(name);
    // The call stands left of "&& all", so one failure does not keep the remaining names from
    // being deleted.
    for (const wxString& group : groups)
        all = DeleteGroup(group) && all;
    for (const wxString& entry : entries)
        all = DeleteEntry(entry) && all;
    SetPath(path);
    return all;
}

void zemTakeSettingFromFile(wxConfigBase* config, const wxString& key)
{
    // A null pointer or another kind of store fails the cast, and nothing happens.
    if (auto* settings = dynamic_cast<zemSettingsFile*>(config))
        settings->TakeFromFile(key);
}

wxString zemUnreadSettingsText(wxConfigBase* config)
{
    const auto* settings = dynamic_cast<const zemSettingsFile*>(config);
    if (!settings || settings->ReadAtStart())
        return wxString();
    return wxString::Format(zemTranslate("The settings file %s cannot be read. The program runs on its default "
                                         "settings for this session and does not write over the file. Discovery of "
                                         "units on the network therefore sends to the default broadcast address %s."),
                            settings->GetFilePath(), zemEthernetConnectionMethod::kDefaultBroadcastAddress);
}

wxConfigBase* zemCreateSettings(const wxString& path, const wxString& appName)
{
    if (appName.empty())
        return new zemSettingsFile(wxString(), path, wxCONFIG_USE_LOCAL_FILE);
    return new zemSettingsFile(appName, path.empty() ? wxFileConfig::GetLocalFileName(appName) : path,
                               wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
}
