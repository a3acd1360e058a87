#pragma once

#include "setup/zemModbusMasterType.h"

// Ultrasonic gas meters: offered only for a unit that has a gas ultrasonic
// stream.
class zemUltrasonicMaster : public zemModbusMasterType
{
public:
    using zemModbusMasterType::zemModbusMasterType;

    bool IsAvailable(zemSetupUnit* unit) override;
};

// One meter tied to the first stream: the general ultrasonic script, the
// line that ties the meter to stream 0, the meter's own script.
class zemUltrasonicSingleMaster : public zemUltrasonicMaster
{
public:
    static const char* const GENERAL_SCRIPT;
    static const char* const METER_SCRIPT;

    using zemUltrasonicMaster::zemUltrasonicMaster;

    wxString GetName() override;
    wxString GetKey() override { return "ULTRASONIC_SINGLE"; }
    wxString GenerateScript() override;
    zemValidatedPage* CreateWindow(wxWindow* parent) override;
    void PrintSettings(zemReport& report) override;
};

// The text of a file of the plug-in's resource archive; empty without one.
wxString zemMasterResourceText(const wxString& path);
