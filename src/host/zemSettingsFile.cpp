#include "host/zemSettingsFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <new>
#include <optional>
#include <vector>

#include <wx/ffile.h>
#include <wx/mstream.h>
#include <wx/stream.h>

#include "common/files/zemSaveFile.h"

namespace
{
// Held while one change goes into the file: another instance's change waits.
class FileLock
{
public:
    explicit FileLock(const wxString& path)
        : m_fd(::open((path + ".lock").fn_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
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
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd;
};

std::vector<char> FileBytes(const wxString& path)
{
    std::vector<char> bytes;
    if (!wxFileExists(path))
        return bytes;
    wxFFile in(path, "rb");
    const wxFileOffset length = in.IsOpened() ? in.Length() : 0;
    if (length > 0)
    {
        bytes.resize(size_t(length));
        if (in.Read(bytes.data(), bytes.size()) != bytes.size())
            bytes.clear();
    }
    return bytes;
}
// The file's bytes; none for a file that is not there, and no value for one
// that is there but cannot be opened or read whole (an empty file is empty).
std::optional<std::vector<char>> ReadWhole(const wxString& path)
{
    const int fd = ::open(path.fn_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::optional<std::vector<char>>(std::vector<char>()) : std::nullopt;
    std::optional<std::vector<char>> whole;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    {
        try
        {
            // One byte more than the size: a file that reads longer or
            // shorter than it says is not read whole.
            std::vector<char> bytes(size_t(st.st_size) + 1);
            size_t got = 0;
            ssize_t n = 0;
            while (got < bytes.size() &&
                   ((n = ::read(fd, bytes.data() + got, bytes.size() - got)) > 0 || (n < 0 && errno == EINTR)))
                got += n > 0 ? size_t(n) : 0;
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

} // namespace

zemSettingsFile::zemSettingsFile(const wxString& appName, const wxString& path, long style)
    : wxFileConfig(appName, wxString(), path, wxString(), style), m_path(path)
{
}

zemSettingsFile::~zemSettingsFile()
{
    wxCountingOutputStream sink;
    wxFileConfig::Save(sink);
}

bool zemSettingsFile::Flush(bool)
{
    return true;
}

bool zemSettingsFile::WriteThrough(const std::function<bool(wxFileConfig& file)>& change)
{
    bool written = false;
    {
        FileLock lock(m_path);
        const std::vector<char> bytes = FileBytes(m_path);
        wxMemoryInputStream in(bytes.data(), bytes.size());
        wxFileConfig file(in);
        file.SetPath(GetPath());
        if (change(file))
        {
            wxMemoryOutputStream out;
            if (file.Save(out))
            {
                const wxStreamBuffer* buffer = out.GetOutputStreamBuffer();
                written = zemSaveBytes(m_path, buffer->GetBufferStart(), size_t(out.GetLength()));
            }
        }
    }
    return written;
}

void zemSettingsFile::TakeFromFile(const wxString& key)
{
    std::optional<std::vector<char>> bytes;
    {
        FileLock lock(m_path);
        bytes = ReadWhole(m_path);
    }
    if (!bytes)
        return;
    wxMemoryInputStream in(bytes->data(), bytes->size());
    wxFileConfig file(in);
    file.SetPath(GetPath());
    wxString value;
    if (file.Read(key, &value))
        wxFileConfig::DoWriteString(key, value);
    else
        wxFileConfig::DeleteEntry(key, false);
}

bool zemSettingsFile::DoWriteString(const wxString& key, const wxString& value)
{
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
    std::vector<wxString> groups, entries;
    for (bool more = GetFirstGroup(name, index); more; more = GetNextGroup(name, index))
        groups.push_back(name);
    for (bool more = GetFirstEntry(name, index); more; more = GetNextEntry(name, index))
        entries.push_back(name);
    for (const wxString& group : groups)
        all = DeleteGroup(group) && all;
    for (const wxString& entry : entries)
        all = DeleteEntry(entry) && all;
    SetPath(path);
    return all;
}

void zemTakeSettingFromFile(wxConfigBase* config, const wxString& key)
{
    if (auto* settings = dynamic_cast<zemSettingsFile*>(config))
        settings->TakeFromFile(key);
}

wxConfigBase* zemCreateSettings(const wxString& path, const wxString& appName)
{
    if (appName.empty())
        return new zemSettingsFile(wxString(), path, wxCONFIG_USE_LOCAL_FILE);
    return new zemSettingsFile(appName, path.empty() ? wxFileConfig::GetLocalFileName(appName) : path,
                               wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
}
