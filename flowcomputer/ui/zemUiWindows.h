#pragma once

// Installs the id widgets and dialogs of this folder where the rest of the
// plug-in looks for them: the generic pages' id chooser, the id trees' drag
// image, the digital output's status-bit picker, the unit's multi-select
// list and its setup window. The plug-in calls it once at load.
void zemInstallUiWindows();
