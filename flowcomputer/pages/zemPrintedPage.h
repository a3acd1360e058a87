#pragma once

#include "ui/page/zemPage.h"

// The base of the setup pages that print what they show: the answers every
// such page gives alike.
class zemPrintedPage : public zemBasePage
{
public:
    bool CanPrint() override { return true; }
};
