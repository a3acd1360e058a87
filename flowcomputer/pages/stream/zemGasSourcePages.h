#pragma once

#include "ui/page/zemGenericPage.h"

// Where a stream takes its relative density and its heating value from.
// Either page lists the folder's "GPA 2145" page while any of the six
// selections asks for it: its own lists as edited, the other page's as stored.

class zemRelativeDensityPage : public zemGenericPage
{
public:
    static zemBasePage* Create() { return new zemRelativeDensityPage(); }
    void BuildPage() override;
    void OnValueChanged() override;
};

class zemHeatingValuePage : public zemGenericPage
{
public:
    static zemBasePage* Create() { return new zemHeatingValuePage(); }
    void BuildPage() override;
    void OnValueChanged() override;
};
