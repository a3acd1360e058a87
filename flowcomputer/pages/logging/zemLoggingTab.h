#pragma once

#include "pages/zemButtonFolderPage.h"

// The "Logging" folder: the data logs, audit and power log, R/W buffers,
// alarm details and alarm list pages, each behind its toggle button.
class zemLoggingTab : public zemButtonFolderPage
{
public:
    static zemBasePage* Create() { return new zemLoggingTab(); }
    zemLoggingTab() : zemButtonFolderPage("zemLoggingTab") {}

    std::vector<zemPageClassInfo*> BuildPageList() override;
};
