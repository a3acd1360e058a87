#include "common/files/zemTempFile.h"

#include <cstdlib>
#include <unistd.h>

#include <wx/filename.h>

wxString zemTempFileName()
{
    wxString dir = wxFileName::GetTempDir();
    if (dir.empty())
        dir = "/tmp";
    wxCharBuffer pattern = wxFileName(dir, "zemXXXXXX").GetFullPath().fn_str();
    // mkstemp creates the file with mode 0600 under a name no one else holds.
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return wxString();
    close(fd);
    return wxString(pattern.data(), wxConvFile);
}
