/*
 * Writes a file by filling a temporary one next to the destination and renaming it into place. A
 * stream from zemOpenSaveFile must end in exactly one of zemCommitSaveFile and zemAbandonSaveFile,
 * as both close it; zemSaveBytes walks that whole path for a block of memory. zemSaveTargetOf is a
 * separate step for a caller to take beforehand, because the rename would replace a symbolic link
 * itself.
 */
#include "common/files/zemSaveFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <wx/filename.h>

namespace
{
// The process's umask without changing it (umask() would, for a moment, for
// every thread).
mode_t CurrentUmask()
{
    if (FILE* status = fopen("/proc/self/status", "r"))
    {
        char line[128];
        unsigned mask = 0;
        bool found = false;
        while (!found && fgets(line, sizeof line, status))
            found = sscanf(line, "Umask: %o", &mask) == 1;
        fclose(status);
        if (found)
            return (mode_t)mask;
    }
    // Used when /proc cannot be read or has no Umask line.
    return 022;
}

mode_t FinalMode(const wxString& dest, bool ownerOnly)
{
    if (ownerOnly)
        return 0600;
    struct stat st;
    if (::stat(dest.fn_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    // With a umask of 022 a new file gets 0644.
    return 0666 & ~CurrentUmask();
}

// The folder entry of the rename reaches the disk as well.
void SyncFolder(const wxString& dest)
{
    wxString folder = wxFileName(dest).GetPath();
    if (folder.empty())
        folder = ".";
    // A folder that cannot be opened is passed over: the rename has been done by now, so the save
    // still counts.
    const int fd = ::open(folder.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

FILE* zemOpenSaveFile(const wxString& dest, wxString* tempPath)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // Process id and counter keep processes and threads apart; a name left over from before
        // gives EEXIST, and the next attempt takes a new one.
        const wxString candidate = wxString::Format("%s.~zem%d_%u_%d", dest, (int)getpid(), ++counter, attempt);
        const int fd = ::open(candidate.fn_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return nullptr;
        }
        FILE* stream = fdopen(fd, "w+b");
        if (!stream)
        {
            ::close(fd);
            ::unlink(candidate.fn_str());
            return nullptr;
        }
        *tempPath = candidate;
        return stream;
    }
    return nullptr;
}

bool zemCommitSaveFile(FILE* stream, const wxString& tempPath, const wxString& dest, bool ownerOnly)
{
    if (!stream)
        return false;
    // The stream's own buffer must be written out before fsync can reach those bytes, and all of
    // this must be done before the rename shows the file under its final name.
    bool ok = fflush(stream) == 0 && ::fchmod(fileno(stream), FinalMode(dest, ownerOnly)) == 0 &&
              ::fsync(fileno(stream)) == 0;
    // fclose stands first so that it runs even after a failure.
    ok = fclose(stream) == 0 && ok;
    ok = ok && ::rename(tempPath.fn_str(), dest.fn_str()) == 0;
    if (!ok)
    {
        ::unlink(tempPath.fn_str());
        return false;
    }
    SyncFolder(dest);
    return true;
}

void zemAbandonSaveFile(FILE* stream, const wxString& tempPath)
{
    if (stream)
        fclose(stream);
    if (!tempPath.empty())
        ::unlink(tempPath.fn_str());
}

bool zemSaveBytes(const wxString& dest, const void* bytes, size_t length, bool ownerOnly)
{
    wxString temp;
    FILE* stream = zemOpenSaveFile(dest, &temp);
    if (!stream)
        return false;
    // A zero length skips the write and saves an empty file.
    if (length && fwrite(bytes, 1, length, stream) != length)
    {
        zemAbandonSaveFile(stream, temp);
        return false;
    }
    return zemCommitSaveFile(stream, temp, dest, ownerOnly);
}

bool zemSaveTargetOf(const wxString& picked, wxString& target)
{
    // As many links as the system follows in one path.
    constexpr int kMostLinks = 40;
    wxString name = picked;
    for (int links = 0;; ++links)
    {
        struct stat st;
        if (::lstat(name.fn_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        {
            // Not there (the save makes it), or no link: written here.
            target = name;
            return true;
        }
        if (links == kMostLinks)
            break;
        // One byte more than the link's stated size: a readlink that fills the buffer may have
        // been cut short, and is refused below. Some file systems state zero, hence the 255.
        std::vector<char> held(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t length = ::readlink(name.fn_str(), held.data(), held.size());
        if (length < 0 || size_t(length) >= held.size())
            break;
        const wxString next(held.data(), *wxConvFileName, size_t(length));
        if (next.empty())
            break;
        if (next.StartsWith("/"))
            name = next;
        else
        {
            // A link /a/b holding c.txt leads to /a/c.txt.
            const wxString folder = wxFileName(name).GetPath();
            name = folder.empty() ? next : folder + "/" + next;
        }
    }
    target.clear();
    return false;
}
