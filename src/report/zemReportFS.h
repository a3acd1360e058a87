#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/filesys.h>
#include <wx/image.h>
#include <wx/string.h>

class wxBitmap;
class zemReport;

// One generated file held in memory.
class zemFileEntry
{
public:
    virtual ~zemFileEntry() = default;
    wxString name; // protocol ":" md5 "." extension
    wxString mimeType;
    std::vector<unsigned char> data;
    int32_t length = 0;
};

// An opened entry: owns it, streams its bytes without copying them.
class zemFSFile : public wxFSFile
{
public:
    explicit zemFSFile(zemFileEntry* entry);
    ~zemFSFile() override;

private:
    zemFileEntry* m_entry;
};

// Serves report pages and their pictures from memory under digest names.
// Each stored file is handed out once. A constructed handler registers
// itself with wxFileSystem, which owns it from then on.
class zemReportFSList : public wxFileSystemHandler
{
public:
    zemReportFSList();
    ~zemReportFSList() override;

    bool CanOpen(const wxString& location) override;
    wxFSFile* OpenFile(wxFileSystem& fs, const wxString& location) override;

    wxString AddFile(const void* data, size_t length, const wxString& mimeType, const wxString& extension);
    wxString AddText(const wxString& text, const wxString& mimeType, const wxString& extension);
    wxString AddReportPage(zemReport* report);
    wxString AddJpeg(const wxImage& picture);
    wxString AddJpeg(const wxBitmap& picture);
    size_t GetEntryCount() const { return m_entries.size(); }

protected:
    explicit zemReportFSList(const wxString& protocol);
    bool CanOpenProtocol(const wxString& location, const wxString& protocol);
    wxFSFile* OpenProtocol(const wxString& location);

    wxString m_protocol;
    std::vector<zemFileEntry*> m_entries;
};

// The host's variant for its report views.
class zemReportFS : public zemReportFSList
{
public:
    zemReportFS();
    bool CanOpen(const wxString& location) override;
    wxFSFile* OpenFile(wxFileSystem& fs, const wxString& location) override;
};

// JPEG bytes of a picture with the image library's default settings; empty
// when it cannot be encoded.
std::string zemReportEncodeJpeg(const wxImage& picture);
