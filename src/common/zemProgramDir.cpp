/*
 * Finds the program directory and the files in it; a last directory named release is left out of
 * the path, and tests can replace the starting directory.
 */
#include "common/zemProgramDir.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

namespace
{
wxString g_programDirOverride;

wxString ExecutableDir()
{
    if (!g_programDirOverride.empty())
        return g_programDirOverride;
    return wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
}
} // namespace

void StripReleaseDir(wxString& fileName)
{
    wxFileName fn(fileName);
    const wxArrayString dirs = fn.GetDirs();
    if (!dirs.empty() && dirs.Last().CmpNoCase("release") == 0)
    {
        fn.RemoveLastDir();
        fileName = fn.GetFullPath();
    }
}

wxString GetProgramDir()
{
    // The x only stands in as a file name: /opt/app/Release/x becomes /opt/app/x, and its
    // directory is /opt/app.
    wxString path = ExecutableDir() + wxFileName::GetPathSeparator() + "x";
    StripReleaseDir(path);
    return wxFileName(path).GetPath();
}

wxString GetResourcePath(const wxString& fileName)
{
    wxString path = ExecutableDir() + wxFileName::GetPathSeparator() + fileName;
    StripReleaseDir(path);
    return path;
}

void zemSetProgramDirForTests(const wxString& dir)
{
    g_programDirOverride = dir;
}
