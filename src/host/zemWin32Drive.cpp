#include "host/zemWin32Drive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <new>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "common/zemCommon.h"

namespace
{
wxString g_sysRoot, g_devRoot;

// One text from a sysfs attribute; empty when it cannot be read.
wxString ReadSysText(const wxString& path)
{
    if (!wxFileName::FileExists(path))
        return wxString();
    wxLogNull quiet;
    wxFFile file(path, "r");
    wxString text;
    if (!file.IsOpened() || !file.ReadAll(&text))
        return wxString();
    return text.Trim().Trim(false);
}

// One number from a sysfs attribute; 0 when it cannot be read.
uint64_t ReadSysNumber(const wxString& path)
{
    unsigned long long value = 0;
    return ReadSysText(path).ToULongLong(&value) ? value : 0;
}

bool IsDigits(const wxString& text)
{
    if (text.empty())
        return false;
    for (wxUniChar c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Whole disks that may hold a card: removable SCSI disks (USB card readers)
// and SD cards in a built-in reader, which report themselves as fixed.
// Partitions are folders below their disk, never entries of their own.
bool IsCardDisk(const wxString& sysRoot, const wxString& name)
{
    const wxString base = sysRoot + "/" + name;
    if (name.StartsWith("sd") && name.length() > 2)
        return ReadSysNumber(base + "/removable") == 1;
    wxString number;
    if (name.StartsWith("mmcblk", &number) && IsDigits(number))
        return ReadSysText(base + "/device/type") != "MMC"; // soldered eMMC is the system's own disk
    return false;
}
} // namespace

zemWin32Drive::zemWin32Drive(const wxString& devicePath, uint32_t sectorSize)
    : m_path(devicePath), m_sectorSize(sectorSize ? sectorSize : 512)
{
}

zemWin32Drive::~zemWin32Drive()
{
    Close();
}

void zemWin32Drive::SetRootsForTests(const wxString& sysRoot, const wxString& devRoot)
{
    g_sysRoot = sysRoot;
    g_devRoot = devRoot;
}

std::vector<zemWin32Drive*> zemWin32Drive::GetRemovableDrives()
{
    const wxString sysRoot = g_sysRoot.empty() ? wxString("/sys/block") : g_sysRoot;
    const wxString devRoot = g_devRoot.empty() ? wxString("/dev") : g_devRoot;
    std::vector<wxString> names;
    if (!wxDir::Exists(sysRoot))
        return {};
    wxDir dir(sysRoot);
    wxString entry;
    for (bool more = dir.IsOpened() && dir.GetFirst(&entry); more; more = dir.GetNext(&entry))
        if (IsCardDisk(sysRoot, entry) && ReadSysNumber(sysRoot + "/" + entry + "/size") != 0)
            names.push_back(entry);
    // The kernel's own order: sdz before sdaa.
    std::sort(names.begin(), names.end(), [](const wxString& a, const wxString& b) {
        return a.length() != b.length() ? a.length() < b.length() : a < b;
    });
    std::vector<zemWin32Drive*> drives;
    for (const wxString& name : names)
    {
        const uint32_t sector = (uint32_t)ReadSysNumber(sysRoot + "/" + name + "/queue/logical_block_size");
        drives.push_back(new zemWin32Drive(devRoot + "/" + name, sector));
    }
    return drives;
}

wxString zemDriveRefusedText(const wxString& name)
{
    return wxString::Format(zemTranslate("This user may not read %s. To read SD cards, join the group \"disk\" "
                                         "(and log in again) or run the program as administrator."),
                            name);
}

bool zemWin32Drive::Open()
{
    if (m_fd >= 0)
        return true;
    m_refused = false;
    const int fd = ::open(m_path.fn_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        m_refused = errno == EACCES || errno == EPERM;
        m_lastError = m_refused ? zemDriveRefusedText(m_path) : m_path + ": " + wxString(std::strerror(errno));
        return false;
    }
    struct stat st;
    uint64_t size = 0;
    bool known = ::fstat(fd, &st) == 0;
    if (known && S_ISBLK(st.st_mode))
    {
        unsigned long long bytes = 0;
        int sector = 0;
        known = ::ioctl(fd, BLKGETSIZE64, &bytes) == 0 && ::ioctl(fd, BLKSSZGET, &sector) == 0 && sector > 0;
        size = bytes;
        if (known)
            m_sectorSize = (uint32_t)sector;
    }
    else if (known)
        size = st.st_size > 0 ? (uint64_t)st.st_size : 0; // an image file
    if (!known)
    {
        m_lastError = m_path + ": " + wxString(std::strerror(errno));
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = size;
    m_lastError.clear();
    return true;
}

bool zemWin32Drive::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    return true;
}

bool zemWin32Drive::Read(uint32_t offset, uint32_t count, void* buffer)
{
    if (m_fd < 0)
    {
        m_lastError = m_path + ": not open";
        return false;
    }
    // The device is read in whole sectors. In 64 bits, so that a count near
    // 4 GiB cannot wrap the span and make it smaller than the copy.
    const uint64_t sector = m_sectorSize;
    const uint64_t lead = offset % sector;
    const uint64_t start = offset - lead;
    if (count == 0 && lead == 0)
        return true;
    const uint64_t span = (lead + count + sector - 1) / sector * sector;
    if (start + span > m_size)
    {
        m_lastError = wxString::Format("%s: %u bytes at %u lie beyond the end (%llu)", m_path, count, offset,
                                       (unsigned long long)m_size);
        return false;
    }
    // An aligned span goes straight into the caller's buffer.
    std::unique_ptr<unsigned char[]> scratch;
    unsigned char* target = static_cast<unsigned char*>(buffer);
    if (lead != 0 || span != count)
    {
        // The count may come from the card's contents: no exception leaves here.
        scratch.reset(new (std::nothrow) unsigned char[span]);
        if (!scratch)
        {
            m_lastError = wxString::Format("%s: not enough memory to read %u bytes", m_path, count);
            return false;
        }
        target = scratch.get();
    }
    uint64_t done = 0;
    while (done < span)
    {
        const ssize_t got = ::pread(m_fd, target + done, span - done, (off_t)(start + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            m_lastError = m_path + ": " + (got < 0 ? wxString(std::strerror(errno)) : wxString("unexpected end"));
            return false;
        }
        done += (uint64_t)got;
    }
    if (scratch)
        std::memcpy(buffer, scratch.get() + lead, count);
    return true;
}

void zemReleaseDrives(std::vector<zemWin32Drive*>& drives)
{
    for (zemWin32Drive* drive : drives)
    {
        drive->Close();
        drive->Release();
    }
    drives.clear();
}
