#pragma once

#include "pages/zemButtonFolderPage.h"

// The "Hardware" folder: a row of toggle buttons, one per child page the
// unit's configuration security does not hide, over the one child shown.
class zemIOPage : public zemButtonFolderPage
{
public:
    static zemBasePage* Create() { return new zemIOPage(); }
    zemIOPage() : zemButtonFolderPage("zemIOPage") {}

    std::vector<zemPageClassInfo*> BuildPageList() override;
};
