#pragma once

#include <wx/string.h>

class wxWindow;
class zemSetupData;

// One importable part of a setup, as the import dialog drives it: parts of
// the current setup get a source part of the same kind attached, then the
// dialog imports them in ascending priority. The dialog owns the parts.
class zemImportBlock
{
public:
    virtual ~zemImportBlock() {}
    virtual int GetPriority() = 0;
    virtual wxString GetClassName() = 0;
    // Whether a dragged part may be the source of this one.
    virtual bool IsSameAs(zemImportBlock* other) = 0;
    virtual bool AttachSource(zemImportBlock* dragged, wxWindow* window) = 0;
    virtual bool HasSource() = 0;
    // False when the source lacks what the part copies; the dialog then stops.
    virtual bool Import() = 0;
};

// The part of a setup page that takes part in the import.
class zemImportSetupPage : public zemImportBlock
{
public:
    // The setup the page's import writes into; not owned.
    virtual void SetTargetSetup(zemSetupData* setup) = 0;
    // The setup the page's import reads; not owned.
    virtual void SetSourceSetup(zemSetupData* setup) = 0;
};
