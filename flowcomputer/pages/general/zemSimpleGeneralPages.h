#pragma once

#include "ui/page/zemGenericPage.h"

// General pages made of generic rows only.

// Twenty preset strings; the element comes from the page record's value.
class zemCustomStringsPage : public zemGenericPage
{
public:
    static zemBasePage* Create() { return new zemCustomStringsPage(); }
    void BuildPage() override;
};

class zemGeneralSettingsPage : public zemGenericPage
{
public:
    static zemBasePage* Create() { return new zemGeneralSettingsPage(); }
    void BuildPage() override;
};

class zemMaintenancePage : public zemGenericPage
{
public:
    static zemBasePage* Create() { return new zemMaintenancePage(); }
    void BuildPage() override;
};

class zemVariableMeterStatsPage : public zemGenericPage
{
public:
    static zemBasePage* Create() { return new zemVariableMeterStatsPage(); }
    void BuildPage() override;
};
