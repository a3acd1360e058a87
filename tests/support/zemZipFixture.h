#pragma once

#include <map>
#include <string>

#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

// Writes a ZIP archive of the given entries (name -> bytes).
inline void zemWriteZip(const wxString& path, const std::map<wxString, std::string>& entries)
{
    wxFFileOutputStream file(path);
    wxZipOutputStream zip(file);
    for (const auto& e : entries)
    {
        zip.PutNextEntry(e.first);
        zip.Write(e.second.data(), e.second.size());
    }
    zip.Close();
}

// A small PNG of the given size, as bytes.
inline std::string zemPngBytes(int w, int h)
{
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), 10, 200, 30);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(&bytes[0], bytes.size());
    return bytes;
}
