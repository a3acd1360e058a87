#pragma once

#include "ui/page/zemGenericPage.h"

// Stream pages made of generic rows only; the stream is the value of the
// page's record.

class zemUnitsPage : public zemGenericPage
{
public:
    static zemBasePage* Create() { return new zemUnitsPage(); }
    void BuildPage() override;
};

class zemConstantsPage : public zemGenericPage
{
public:
    static zemBasePage* Create() { return new zemConstantsPage(); }
    void BuildPage() override;
};

class zemModeSwitchPage : public zemGenericPage
{
public:
    static zemBasePage* Create() { return new zemModeSwitchPage(); }
    void BuildPage() override;
};
