#include <wx/app.h>
#include <wx/log.h>

#include "host/zemConfigApp.h"

wxIMPLEMENT_APP_NO_MAIN(zemConfigApp);

int main(int argc, char** argv)
{
    // The parser reads a copy; the process's own arguments lose the digest.
    std::vector<std::string> args = zemScrubPasswordArgument(argc, argv);
    std::vector<char*> pointers;
    for (std::string& a : args)
        pointers.push_back(&a[0]);
    pointers.push_back(nullptr);
    int count = argc;

    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(count, pointers.data());
}
