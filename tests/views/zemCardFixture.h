#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include <wx/filename.h>

#include "host/zemWin32Drive.h"
#include "zemTestSupport.h"

// Card readers as the system lists them: a folder per disk under a fake
// /sys/block and an image file per device under a fake /dev.
class zemCardReaders
{
public:
    explicit zemCardReaders(const zemTempDir& dir) : m_sys(dir.Path() + "/sys"), m_dev(dir.Path() + "/dev")
    {
        wxFileName::Mkdir(m_sys, 0700, wxPATH_MKDIR_FULL);
        wxFileName::Mkdir(m_dev, 0700, wxPATH_MKDIR_FULL);
        zemWin32Drive::SetRootsForTests(m_sys, m_dev);
    }
    ~zemCardReaders() { zemWin32Drive::SetRootsForTests(wxString(), wxString()); }

    // A reader holding a card of these bytes (at least one sector).
    wxString Add(const wxString& name, const std::vector<unsigned char>& image)
    {
        AddDisk(name, image.size());
        zemWriteBytes(Device(name), image);
        return Device(name);
    }
    // A card of `size` bytes that starts with these bytes; the rest stays a
    // hole of the file, so a card of gigabytes takes no room.
    wxString AddSparse(const wxString& name, const std::vector<unsigned char>& head, uint64_t size)
    {
        AddDisk(name, size);
        zemWriteBytes(Device(name), head);
        std::filesystem::resize_file(Device(name).fn_str().data(), size);
        return Device(name);
    }
    // A card the system lists but whose device cannot be opened.
    wxString AddMissing(const wxString& name)
    {
        AddDisk(name, 4096);
        return Device(name);
    }
    // A card this user may not read; false where no such file can be made.
    bool AddRefused(const wxString& name)
    {
        AddDisk(name, 4096);
        return zemMakeUnreadableFile(Device(name));
    }
    wxString Device(const wxString& name) const { return m_dev + "/" + name; }

    // A card image starting with these four bytes.
    static std::vector<unsigned char> Image(std::vector<unsigned char> head, size_t size = 4096)
    {
        head.resize(size, 0);
        return head;
    }

private:
    void AddDisk(const wxString& name, uint64_t bytes)
    {
        const wxString base = m_sys + "/" + name;
        wxFileName::Mkdir(base, 0700, wxPATH_MKDIR_FULL);
        auto text = [](const wxString& s) {
            const wxScopedCharBuffer utf8 = s.utf8_str();
            return std::vector<unsigned char>(utf8.data(), utf8.data() + utf8.length());
        };
        zemWriteBytes(base + "/removable", text("1\n"));
        zemWriteBytes(base + "/size", text(wxString::Format("%llu\n", (unsigned long long)((bytes + 511) / 512))));
    }

    wxString m_sys, m_dev;
};
