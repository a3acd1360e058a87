/*
 * Registers the diagnostics windows as functions that each create one window on demand. The
 * current set is fetched by value, six of its members are replaced and the whole is stored again,
 * so the other members keep what they held.
 */
#include "diagnostics/zemDiagnosticsWindows.h"

#include "diagnostics/zemAuditLogWnd.h"
#include "diagnostics/zemCalibrationDlg.h"
#include "diagnostics/zemDebugListWnd.h"
#include "diagnostics/zemScriptDebugWnd.h"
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
    windows.scriptDebug = [](zemFlowComputer* unit, wxWindow* parent) -> zemTabPageWnd* {
        return new zemScriptDebugWnd(unit, parent);
    };
    windows.memoryDebug = [](zemFlowComputer* unit, wxWindow* parent) -> zemTabPageWnd* {
        return new zemDebugMemoryWnd(unit, parent);
    };
    windows.threadDebug = [](zemFlowComputer* unit, wxWindow* parent) -> zemTabPageWnd* {
        return new zemDebugThreadWnd(unit, parent);
    };
    // Shown only when calibration mode started; the caller closes the channel.
    windows.calibration = [](zemComms* channel, zemFlowComputer* unit, wxWindow* parent) {
        // The dialog lives on the stack and ShowModal blocks until it closes, so this function
        // returns no window, unlike the five tab makers.
        zemCalibrationDlg dialog(channel, unit, parent);
        if (dialog.GetThread())
            dialog.ShowModal();
    };
    zemSetFlowComputerWindows(windows);
}
