#pragma once

#include "ui/page/zemGenericPage.h"

// The stream's gas composition: its selections and, per component, the
// keypad value and four limits. Prints as two compact tables.
class zemGasDataPage : public zemGenericPage
{
public:
    static zemBasePage* Create() { return new zemGasDataPage(); }
    void Print(zemReport* report, wxProgressDialog* progress) override;
    void BuildPage() override;

private:
    void BuildStandardTable();
    void BuildExtendedTable();
    void BuildComponentTable(int first, int count);
};
