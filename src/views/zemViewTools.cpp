#include "views/zemViewTools.h"

#include "host/zemConfigResources.h"

wxBitmap zemToolBitmap(const wxString& entryName)
{
    return *GetResourceBitmap(entryName, wxString());
}
