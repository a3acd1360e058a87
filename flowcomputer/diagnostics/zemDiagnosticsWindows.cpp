#include "diagnostics/zemDiagnosticsWindows.h"

#include "diagnostics/zemAuditLogWnd.h"
#include "unit/zemFlowComputerWindows.h"

void zemInstallDiagnosticsWindows()
{
    zemFlowComputerWindows windows = zemGetFlowComputerWindows();
    windows.auditLog = [](zemFlowComputer* unit, wxWindow* parent, int source) -> zemTabPageWnd* {
        return new zemAuditLogWnd(unit, parent, source);
    };
    windows.powerLog = [](zemFlowComputer* unit, wxWindow* parent, int source) -> zemTabPageWnd* {
        return new zemPowerLogWnd(unit, parent, source);
    };
    zemSetFlowComputerWindows(windows);
}
