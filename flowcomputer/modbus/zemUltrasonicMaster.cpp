/*
 * Adds a Modbus master type for a single gas ultrasonic meter. A static object registers its maker
 * during static initialisation; the object made then tests whether a unit suits it, makes its
 * settings window, prints its settings and puts together its Lua script. Script and printout read
 * the parameters from the master, so no copy is kept here.
 */
#include "modbus/zemUltrasonicMaster.h"

#include "common/plugin/zemMainCallback.h"
#include "common/zemCommon.h"
#include "report/zemReport.h"
#include "setup/zemModbusMasterBase.h"
#include "setup/zemPresetDataBlock.h"
#include "setup/zemSetupUnit.h"

const char* const zemUltrasonicSingleMaster::GENERAL_SCRIPT = "lua/mbma_ultrasonic_general.lua";
const char* const zemUltrasonicSingleMaster::METER_SCRIPT = "lua/mbma_ultrasonic_veltranox_t36.lua";

namespace
{
constexpr int GAS_ULTRASONIC = 1;

struct Registrar
{
    Registrar()
    {
        zemRegisterMasterTypeMaker(
            1,
            [](zemModbusMasterBase* master) -> zemModbusMasterType* { return new zemUltrasonicSingleMaster(master); },
            0);
    }
} s_registrar;

void Cell(zemReport& report, const wxString& text, bool bold)
{
    report.BeginCell(*wxWHITE, 1);
    if (bold)
        report.BeginStyle(zemRS_Bold);
    report.AddPlainText(text);
    if (bold)
        report.EndStyle(zemRS_Bold);
    report.EndCell();
}
} // namespace

wxString zemMasterResourceText(const wxString& path)
{
    zemMainCallback* host = zemGetMainCallback();
    return host ? host->GetResourceText(path) : wxString();
}

// One matching stream among several is enough. A null unit, or one that is no zemSetupStreams,
// fails the cast and gives false.
bool zemUltrasonicMaster::IsAvailable(zemSetupUnit* unit)
{
    const auto* streams = dynamic_cast<const zemSetupStreams*>(unit);
    if (!streams)
        return false;
    for (int i = 0; i < streams->GetStreamCount(); ++i)
        if (streams->GetStreamType(i) == GAS_ULTRASONIC)
            return true;
    return false;
}

wxString zemUltrasonicSingleMaster::GetName()
{
    return zemTranslate("Gas Ultrasonic (Single)");
}

wxString zemUltrasonicSingleMaster::GenerateScript()
{
    // An id of 7 gives the line "table.insert(streams_used, { stream = 0, modbus_id = 7 } )", and
    // a missing parameter counts as 1. The line breaks around it keep the statement apart from
    // both scripts.
    const long id = GetMaster()->GetParameterLong("MODBUS_ID", 1);
    return zemMasterResourceText(GENERAL_SCRIPT) + "\n" +
           wxString::Format("table.insert(streams_used, { stream = 0, modbus_id = %ld } )", id) + "\n" +
           zemMasterResourceText(METER_SCRIPT);
}

zemValidatedPage* zemUltrasonicSingleMaster::CreateWindow(wxWindow* parent)
{
    return zemMakeMasterWindow("zemModbusMasterUltrasonicSingleWindow", parent, *this);
}

void zemUltrasonicSingleMaster::PrintSettings(zemReport& report)
{
    // Parameters are printed as stored text; a missing one leaves its cell empty.
    zemModbusMasterBase* master = GetMaster();
    report.BeginTable(*wxWHITE, 1);
    report.BeginRow(*wxWHITE);
    Cell(report, zemTranslate("Stream:"), true);
    Cell(report, "0", false);
    report.EndRow();
    report.BeginRow(*wxWHITE);
    Cell(report, zemTranslate("Interpacket Delay:"), true);
    Cell(report, master->GetParameter("INTERPACKET_DELAY", wxString()), false);
    Cell(report, zemTranslate("milliseconds"), false);
    report.EndRow();
    report.BeginRow(*wxWHITE);
    Cell(report, zemTranslate("Modbus ID:"), true);
    Cell(report, master->GetParameter("MODBUS_ID", wxString()), false);
    report.EndRow();
    report.EndTable();
}
