#include "comms/zemConnectionList.h"

#include <wx/filefn.h>
#include <wx/msgdlg.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "common/zemProgramDir.h"
#include "comms/zemConnectionMethod.h"

namespace
{
const int kBinaryMode = 1;
}

wxString zemConnectionListPath()
{
    // A file name, not a text for the user: it stays out of the catalogue.
    return GetResourcePath("connections.lst");
}

void zemSaveConnectionList(const wxString& path, const std::vector<zemConnectionMethod*>& methods)
{
    zemFileOut* file = CFileOut::Create();
    file->SetTyped(true);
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
        file->Close(false);
    }
    file->Release();
}

bool zemLoadConnectionList(const wxString& path, const std::vector<zemConnectionMethod*>& methods, wxWindow* parent)
{
    static const char* const keys[] = {"_END_LIST", "_CONN", nullptr};
    auto report = [parent]() {
        zemMessageBox(zemTranslate("Error loading connections list (error in file"), wxMessageBoxCaptionStr,
                      wxOK | wxCENTRE, parent);
    };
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
