#include "comms/zemConnectionList.h"

#include <wx/filefn.h>
#include <wx/msgdlg.h>
#include <wx/window.h>

#include <map>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/files/zemFileStamp.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "common/zemProgramDir.h"
#include "comms/zemConnectionMethod.h"

namespace
{
const int kBinaryMode = 1;

// Each list file as this program last read or wrote it: a save goes only
// over that file, never over one another instance wrote since.
std::map<wxString, zemFileStamp>& SeenFiles()
{
    static std::map<wxString, zemFileStamp> seen;
    return seen;
}
} // namespace

void zemForgetConnectionListFiles()
{
    SeenFiles().clear();
}

wxString zemConnectionListPath()
{
    // A file name, not a text for the user: it stays out of the catalogue.
    return GetResourcePath("connections.lst");
}

bool zemSaveConnectionList(const wxString& path, const std::vector<zemConnectionMethod*>& methods, wxWindow* parent)
{
    const auto seen = SeenFiles().find(path);
    if (seen != SeenFiles().end() && zemStampFile(path) != seen->second)
    {
        zemMessageBox(zemTranslate("The connections list was changed by another instance of the program. It is kept "
                                   "as it is, and the change made here is not saved: ") +
                          path,
                      wxMessageBoxCaptionStr, wxOK | wxCENTRE, parent);
        return false;
    }
    zemFileOut* file = CFileOut::Create();
    file->SetTyped(true);
    bool written = false;
    if (file->Open(path, kBinaryMode))
    {
        for (zemConnectionMethod* method : methods)
        {
            const wxString className = method->GetClassName();
            if (className.empty())
                continue;
            file->WriteKeyString("_CONN", className);
            method->SaveConnections(file);
        }
        file->WriteKey("_END_LIST");
        written = file->Close(false);
    }
    file->Release();
    if (!written)
    {
        zemMessageBox(zemTranslate("Error saving connections list: ") + path, wxMessageBoxCaptionStr, wxOK | wxCENTRE,
                      parent);
        return false;
    }
    SeenFiles()[path] = zemStampFile(path);
    return true;
}

bool zemLoadConnectionList(const wxString& path, const std::vector<zemConnectionMethod*>& methods, wxWindow* parent)
{
    static const char* const keys[] = {"_END_LIST", "_CONN", nullptr};
    auto report = [parent]() {
        zemMessageBox(zemTranslate("Error loading connections list (error in file"), wxMessageBoxCaptionStr,
                      wxOK | wxCENTRE, parent);
    };
    // Taken before the read: a file written meanwhile differs from it.
    SeenFiles()[path] = zemStampFile(path);
    zemFileIn* file = CFileIn::Create();
    bool ok = true;
    if (!file->OpenFile(path))
    {
        // A file that is there but fails its checks is damaged, not missing:
        // saying so keeps the user from losing its connections unawares.
        if (wxFileExists(path))
        {
            report();
            ok = false;
        }
    }
    else
    {
        for (;;)
        {
            const long before = file->Tell();
            const int key = file->ReadKeyChoice(keys);
            if (key == 0)
            {
                file->Close();
                break;
            }
            // A read that moves nothing would repeat for ever: the file is damaged.
            if (key == -2 || file->Tell() <= before)
            {
                report();
                file->Close();
                ok = false;
                break;
            }
            if (key != 1)
                continue;
            wxString className;
            if (!file->ReadString(className))
                continue; // the next key read reports the damage
            for (zemConnectionMethod* method : methods)
                if (method->GetClassName() == className)
                    method->LoadConnections(file);
        }
    }
    file->Release();
    return ok;
}

void zemReadConnectionListNow(wxWindow* window)
{
    for (; window; window = window->GetParent())
        if (auto* holder = dynamic_cast<zemConnectionListHolder*>(window))
        {
            holder->ReadListNow();
            return;
        }
}
