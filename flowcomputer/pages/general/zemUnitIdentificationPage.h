#pragma once

#include "pages/zemPageSupport.h"
#include "pages/zemPrintedPage.h"

class zemLimitedTextCtrl;

// The unit's tag name, kept in the setup's NAME block.
class zemUnitIdentificationPage : public zemPrintedPage, public zemBlockImportPart
{
public:
    static constexpr int MAX_NAME_LENGTH = 31;
    static zemBasePage* Create() { return new zemUnitIdentificationPage(); }

    void CreateControls() override;
    void Extract() override;
    void Store() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;

    wxString GetClassName() override;
    // False, and nothing changed, when the source has no NAME block.
    bool Import() override;

    zemLimitedTextCtrl* GetNameField() const { return m_name; }

private:
    zemLimitedTextCtrl* m_name = nullptr;
};
