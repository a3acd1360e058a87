#pragma once

#include "ui/page/zemGenericPage.h"

// How a stream obtains the density of its gas at line conditions. A change
// of a density source rebuilds the page, so the "Z Equation" tab follows it,
// and switches the folder's "Z Table" and "Line Density Table".
class zemDensityPage : public zemGenericPage
{
public:
    static zemBasePage* Create() { return new zemDensityPage(); }
    void BuildPage() override;
    void OnValueChanged() override;
};

// How a stream obtains the density of its gas at base conditions.
class zemBaseDensityPage : public zemGenericPage
{
public:
    static zemBasePage* Create() { return new zemBaseDensityPage(); }
    void BuildPage() override;
};
