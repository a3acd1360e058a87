#pragma once

#include "ui/page/zemPageList.h"

// A "Stream n" folder: the stream's pages beside the one selected. The
// stream index is the value of the folder's record.
class zemStreamPageList : public zemSetupWindowPage
{
public:
    static zemBasePage* Create() { return new zemStreamPageList(); }
    ~zemStreamPageList() override {}

    std::vector<zemPageClassInfo*> BuildPageList() override;
};
