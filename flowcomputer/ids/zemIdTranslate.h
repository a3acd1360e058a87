#pragma once

#include <wx/string.h>

class zemFCIdManager;
class zemIdType;

// The second lookup of a unique name that missed: metric and imperial names
// are rewritten to the neutral form, neutral names to the metric form.
class zemIdTranslate
{
public:
    virtual ~zemIdTranslate() = default;

    // The lookup of the rewritten name (no further retry); the none id on a miss.
    static zemIdType* Translate(zemFCIdManager& manager, const wxString& name);
    // The name after the first rule whose pattern occurs in it (or unchanged).
    static wxString Rewrite(const wxString& name);
    // Makes the manager retry misses with Translate.
    static void Install(zemFCIdManager& manager);
};
