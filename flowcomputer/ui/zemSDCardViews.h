#pragma once

#include <vector>

#include "unit/zemFlowComputerWindows.h"

// The window work of an SD-card read: the audit and power log windows take
// their records (as zemAuditRecordView), the host's log data and R/W buffer
// views take their log or buffer (through views/zemHostViews), and a view
// that shows nothing is destroyed.
class zemSDCardViewsOfPlugin : public zemSDCardViews
{
public:
    void Close(zemSDCardWindows& windows) override;
    void HandOver(zemSDCardWindows& windows, zemSDCardViewData& data, std::vector<zemTabPageWnd*>* shown) override;
};

// Installs it as the SD-card manager's views in the unit's window set.
void zemInstallSDCardViews();
