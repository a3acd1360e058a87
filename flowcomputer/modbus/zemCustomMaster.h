#pragma once

#include "setup/zemModbusMasterType.h"

// A master whose script the user writes; it is never regenerated. Offered
// only to users who may edit scripts.
class zemCustomMaster : public zemModbusMasterType
{
public:
    using zemModbusMasterType::zemModbusMasterType;

    wxString GetName() override;
    wxString GetKey() override { return "CUSTOM"; }
    wxString GenerateScript() override { return wxString(); }
    zemValidatedPage* CreateWindow(wxWindow* parent) override;
    // "Script:" in bold, then a table of the user code's non-empty lines.
    void PrintSettings(zemReport& report) override;
};
