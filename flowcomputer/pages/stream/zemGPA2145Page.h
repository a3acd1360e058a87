#pragma once

#include <cstdint>

#include "ui/page/zemGenericPage.h"

// The GPA 2145 constants of the stream's 55 gas components, with two buttons
// that fill them from an edition of the table. Prints as one table.
class zemGPA2145Page : public zemGenericPage
{
public:
    static zemBasePage* Create() { return new zemGPA2145Page(); }
    void Print(zemReport* report, wxProgressDialog* progress) override;
    void BuildPage() override;

    // Writes the id's stored value; the fields show it after the next Extract.
    void SetIdValue(uint32_t key, double value);
    void OnGPA2145_1989(wxCommandEvent& event);
    void OnGPA2145_2003(wxCommandEvent& event);
    // What a button does under its busy message: the edition's values into
    // the stream's ids, then every field reloaded.
    void ApplyEdition(int edition);

private:
    void BuildStandardTable();
    void BuildExtendedTable();
    void BuildComponentTable(int first, int count);
    void Fill(int edition);
};
