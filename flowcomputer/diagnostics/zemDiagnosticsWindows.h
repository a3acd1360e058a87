#pragma once

// Puts the diagnostics windows into the unit's set of window makers.
void zemInstallDiagnosticsWindows();
