#pragma once

#include <cstdint>

#include "setup/zemModbusMasterType.h"

// The gas chromatograph masters: one set of named parameters, a script made
// of the stream count and the model's template, and one settings report.
class zemChromatMaster : public zemModbusMasterType
{
public:
    using zemModbusMasterType::zemModbusMasterType;

    // "NUM_STREAMS = n", a blank line, the template, a line end.
    wxString BuildScript(const wxString& scriptFile);
    void PrintSettings(zemReport& report) override;
    bool IsAvailable(zemSetupUnit*) override { return true; }
    // 0 to 8; 0 without a machine type.
    int GetStreamCount() const;

    // The names of the read intervals live with the interval control, a
    // floor above; it installs them. Without them the report shows the code.
    using IntervalNamer = wxString (*)(uint32_t code);
    static void SetIntervalNamer(IntervalNamer namer);
};

// The five models, in the order the description offers them.
class zemChromatMasterDaniels2251 : public zemChromatMaster
{
public:
    using zemChromatMaster::zemChromatMaster;
    wxString GetName() override;
    wxString GetKey() override { return "Daniels2251"; }
    wxString GenerateScript() override { return BuildScript("lua/mbma_chromat_daniels_2251.lua"); }
    zemValidatedPage* CreateWindow(wxWindow* parent) override;
};

class zemChromatMasterDaniels2350 : public zemChromatMaster
{
public:
    using zemChromatMaster::zemChromatMaster;
    wxString GetName() override;
    wxString GetKey() override { return "Daniels2350"; }
    wxString GenerateScript() override { return BuildScript("lua/mbma_chromat_daniels_2350.lua"); }
    zemValidatedPage* CreateWindow(wxWindow* parent) override;
};

class zemChromatMasterDaniels2551 : public zemChromatMaster
{
public:
    using zemChromatMaster::zemChromatMaster;
    wxString GetName() override;
    wxString GetKey() override { return "Daniels2551"; }
    wxString GenerateScript() override { return BuildScript("lua/mbma_chromat_daniels_2551.lua"); }
    zemValidatedPage* CreateWindow(wxWindow* parent) override;
};

class zemChromatMasterABB8200 : public zemChromatMaster
{
public:
    using zemChromatMaster::zemChromatMaster;
    wxString GetName() override;
    wxString GetKey() override { return "ABB8200"; }
    wxString GenerateScript() override { return BuildScript("lua/mbma_chromat_abb_8200.lua"); }
    zemValidatedPage* CreateWindow(wxWindow* parent) override;
};

class zemChromatMasterSiemensMaxumII : public zemChromatMaster
{
public:
    using zemChromatMaster::zemChromatMaster;
    wxString GetName() override;
    wxString GetKey() override { return "SiemensMaxumII"; }
    wxString GenerateScript() override { return BuildScript("lua/mbma_chromat_siemens_maxum2.lua"); }
    zemValidatedPage* CreateWindow(wxWindow* parent) override;
};
