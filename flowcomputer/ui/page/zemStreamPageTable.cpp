/*
 * Works out which pages a stream folder lists from the source selections stored for that stream.
 * The selections are read by id number, reduced to three yes/no needs, and each table entry is
 * then tested against those needs. Nothing is kept between calls, so a caller must read the
 * selections again after a setting changes.
 */
#include "ui/page/zemStreamPageTable.h"

#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "unit/zemFlowComputer.h"

// The order of the rows is the order of display. The bound is fixed in the header: a row too many
// does not compile, but a missing one leaves a zeroed entry with null strings that counts as
// zemSPC_Always. Code 0x1C on stream index 0 gives page number 0x0100001C.
const zemStreamPageEntry zemStreamPageEntries[zemSTREAM_PAGE_COUNT] = {
    {0x0C, "Units", "units.gif", "zemUnitsPage", zemSPC_Always},
    {0x1D, "Ultrasonic", "ultrasonic.gif", "zemUltrasonicPage", zemSPC_Always},
    {0x17, "Flow Rate and Totals", "flowrate.gif", "zemFlowRateSettings", zemSPC_Always},
    {0x13, "Pressure", "pressure.gif", "zemPressurePage", zemSPC_Always},
    {0x14, "Temperature", "temperature.gif", "zemTemperaturePage", zemSPC_Always},
    {0x15, "Line Density", "density.gif", "zemDensityPage", zemSPC_Always},
    {0x1C, "Z Table", "ztable.gif", "zemZTablePage", zemSPC_ZTable},
    {0x4D, "Line Density Table", "ztable.gif", "zemLineDensityTablePage", zemSPC_LineDensityTable},
    {0x16, "Base Density", "base_density.gif", "zemBaseDensityPage", zemSPC_Always},
    {0x10, "Relative Density", "reldens.gif", "zemRelativeDensityPage", zemSPC_Always},
    {0x11, "Heating Value", "heatingvalue.gif", "zemHeatingValuePage", zemSPC_Always},
    {0x12, "Gas Data", "gasdata.gif", "zemGasDataPage", zemSPC_Always},
    {0x3E, "GPA 2145", "gasdata.gif", "zemGPA2145Page", zemSPC_GPA2145},
    {0x0F, "General Calculations", "calc.gif", "zemGeneralCalculations", zemSPC_Always},
    {0x0D, "Constants", "constants.gif", "zemConstantsPage", zemSPC_Always},
    {0x0E, "Options", "switch.gif", "zemModeSwitchPage", zemSPC_Always},
    {0x25, "Preset Counters", "totals.gif", "zemPresetCountersStream", zemSPC_Always},
};

namespace
{
// Id numbers of the selections.
constexpr uint16_t kLineDensitySelect[3] = {163, 164, 165};  // id_spv_line_density_select0..2
constexpr uint16_t kZFactorSelect = 171;                     // id_spv_line_density_z_factor_select
constexpr uint16_t kHeatingValueSelect[3] = {439, 440, 441}; // id_spv_hx_select0_hx..2
constexpr uint16_t kRelDensitySelect[3] = {428, 429, 430};   // id_spv_rd_select0_rd..2

constexpr uint16_t LD_AGA8 = 2, LD_PTZ = 3, LD_TABLE = 5;
constexpr uint16_t Z_TABLE = 8;
constexpr uint16_t GPA_2172 = 7;
} // namespace

zemStreamPageNeeds zemStreamPagesNeeded(const zemStreamSelections& s)
{
    zemStreamPageNeeds needs;
    bool calculated = false;
    for (uint16_t l : s.lineDensity)
    {
        calculated = calculated || l == LD_AGA8 || l == LD_PTZ;
        needs.lineDensityTable = needs.lineDensityTable || l == LD_TABLE;
    }
    // The Z factor source matters only when some line density is calculated. Densities {0, 3, 0}
    // with Z factor 8 need the Z table; {5, 0, 0} with Z factor 8 need only the line density
    // table.
    needs.zTable = calculated && s.zFactor == Z_TABLE;
    for (int i = 0; i < 3; ++i)
        needs.gpa2145 = needs.gpa2145 || s.heatingValue[i] == GPA_2172 || s.relativeDensity[i] == GPA_2172;
    return needs;
}

bool zemIsStreamPageHidden(const zemStreamPageEntry& entry, const zemStreamPageNeeds& needs)
{
    switch (entry.condition)
    {
    case zemSPC_ZTable:
        return !needs.zTable;
    case zemSPC_LineDensityTable:
        return !needs.lineDensityTable;
    case zemSPC_GPA2145:
        return !needs.gpa2145;
    case zemSPC_Always:
        // Falls out to the same answer as a condition value without a case: the page is shown.
        break;
    }
    return false;
}

// Calls `read` ten times, once for each id number, and stores the answers unchecked.
zemStreamSelections zemReadStreamSelections(const std::function<uint16_t(uint16_t number)>& read)
{
    zemStreamSelections s;
    for (int i = 0; i < 3; ++i)
    {
        s.lineDensity[i] = read(kLineDensitySelect[i]);
        s.heatingValue[i] = read(kHeatingValueSelect[i]);
        s.relativeDensity[i] = read(kRelDensitySelect[i]);
    }
    s.zFactor = read(kZFactorSelect);
    return s;
}

zemStreamSelections zemReadStreamSelections(zemFlowComputer* unit, int stream)
{
    // Without a unit or id manager all selections stay 0, which matches no selection tested above,
    // so only the unconditional pages remain.
    zemFCIdManager* ids = unit ? unit->GetIdManager() : nullptr;
    if (!ids)
        return zemStreamSelections();
    return zemReadStreamSelections([&](uint16_t number) -> uint16_t {
        zemIdType* id = ids->FindById(number, uint16_t(stream));
        zemIdValue* value = id ? id->GetValue() : nullptr;
        return value ? value->GetUShort() : 0;
    });
}
