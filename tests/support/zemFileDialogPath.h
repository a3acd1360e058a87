#pragma once

#include <wx/filedlg.h>
#include <wx/utils.h>

// Fills a file dialog as the user does before OK: the file type chosen (an
// index of its filter, -1 to leave it) and the path typed. GTK takes the
// path on its own time.
inline void zemFillFileDialog(wxFileDialog& files, const wxString& path, int filter = -1)
{
    if (filter >= 0)
        files.SetFilterIndex(filter);
    files.SetPath(path);
    for (int i = 0; i < 50 && files.GetPath() != path; ++i)
    {
        wxYield();
        wxMilliSleep(10);
    }
}
