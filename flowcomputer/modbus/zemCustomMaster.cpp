/*
 * Registers the master type whose script is the user's own text, and prints that text in the
 * settings report. The type code is 7, and its maker is registered with the script editing right
 * where the chromatograph masters pass 0.
 */
#include "modbus/zemCustomMaster.h"

#include <wx/tokenzr.h>

#include "common/plugin/zemUserRights.h"
#include "common/zemCommon.h"
#include "report/zemReport.h"
#include "setup/zemModbusMasterBase.h"

namespace
{
struct Registrar
{
    Registrar()
    {
        zemRegisterMasterTypeMaker(
            7, [](zemModbusMasterBase* master) -> zemModbusMasterType* { return new zemCustomMaster(master); },
            ZEM_RIGHT_EDIT_SCRIPTS);
    }
} s_registrar;
} // namespace

wxString zemCustomMaster::GetName()
{
    return zemTranslate("Custom...");
}

zemValidatedPage* zemCustomMaster::CreateWindow(wxWindow* parent)
{
    return zemMakeMasterWindow("zemCustomMasterWindow", parent, *this);
}

void zemCustomMaster::PrintSettings(zemReport& report)
{
    report.BeginStyle(zemRS_Bold);
    report.AddText(zemTranslate("Script:"));
    report.EndStyle(zemRS_Bold);
    report.BeginTable(*wxWHITE, 1);
    // Code lines are the user's text: "a<b" must print as written.
    wxStringTokenizer lines(GetMaster()->GetUserCode(), "\n", wxTOKEN_STRTOK);
    // The tokenizer's STRTOK mode drops empty tokens, so "a", two blank lines and "b" print as two
    // rows. A row's position is therefore not its line number.
    while (lines.HasMoreTokens())
    {
        report.BeginRow(*wxWHITE);
        report.BeginCell(*wxWHITE, 1);
        report.AddPlainText(lines.GetNextToken());
        report.EndCell();
        report.EndRow();
    }
    report.EndTable();
}
