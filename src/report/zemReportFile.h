#pragma once

#include <cstdio>
#include <string>

#include <wx/string.h>

// One output file of a save. Bytes go to a temporary file beside the target,
// which replaces the target only when the save completes.
struct zemReportFile
{
    static zemReportFile* Open(const wxString& fileName);
    ~zemReportFile();

    void Write(const wxString& text); // UTF-8
    void WriteBytes(const std::string& bytes);
    // Characters written so far; the writers use it as their file position.
    long Position() const { return m_position; }
    // Closes and renames into place; false when any write, the close or the rename failed.
    bool Commit();

    wxString finalName;

private:
    zemReportFile() = default;
    FILE* m_fp = nullptr;
    wxString m_tempName;
    long m_position = 0;
    bool m_failed = false;
};

// Writes a whole file through a temporary file and a rename.
bool zemReportWriteFileAtomic(const wxString& fileName, const void* data, size_t length);
