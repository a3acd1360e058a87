/*
 * Returns a copy of the host's bitmap if it is valid, otherwise a bitmap of the fallback size or
 * an invalid one.
 */
#include "ui/controls/zemResourceBitmap.h"

#include "common/plugin/zemMainCallback.h"

wxBitmap zemResourceBitmap(const wxString& name, const wxSize& fallback)
{
    if (zemMainCallback* host = zemGetMainCallback())
        if (wxBitmap* bitmap = host->GetResourceBitmap(name))
            if (bitmap->IsOk())
                return *bitmap;
    return fallback.x > 0 && fallback.y > 0 ? wxBitmap(fallback) : wxBitmap();
}
