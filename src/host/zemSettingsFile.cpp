#include "host/zemSettingsFile.h"

#include <wx/app.h>
#include <wx/fileconf.h>

wxConfigBase* zemCreateSettings(const wxString& path)
{
    if (path.empty())
        return new wxFileConfig(wxTheApp ? wxTheApp->GetAppName() : wxString());
    return new wxFileConfig(wxString(), wxString(), path, wxString(), wxCONFIG_USE_LOCAL_FILE);
}
