#pragma once

// Installs the host's record views (events, alarms, alarm list, log data,
// R/W buffers) as
// the makers the operations page uses; Remove takes them away again.
void zemInstallRecordViews();
void zemRemoveRecordViews();
