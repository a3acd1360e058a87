#pragma once

#include "ui/page/zemPage.h"

class wxGauge;
class wxListCtrl;
class zemHtmlStaticText;

// The "Summary" tab: how full the setup and log memory are, and a few counts
// of the setup. It reads the setup when filled and never writes it.
class zemSetupSummaryPage : public zemBasePage
{
public:
    static zemBasePage* Create() { return new zemSetupSummaryPage(); }

    void CreateControls() override;
    void Extract() override;
    void Store() override {}
    bool Validate() override { return true; }
    // No banner: the page edits nothing.
    void SetReadOnly(bool readOnly) override { SetReadOnlyFlag(readOnly); }
    void Print(zemReport* report, wxProgressDialog* progress) override;
    bool CanPrint() override { return true; }

    wxListCtrl* GetDetailList() const { return m_details; }
    wxGauge* GetSetupGauge() const { return m_setupGauge; }
    wxGauge* GetLogGauge() const { return m_logGauge; }
    zemHtmlStaticText* GetSetupText() const { return m_setupText; }
    zemHtmlStaticText* GetLogText() const { return m_logText; }

private:
    wxGauge* m_setupGauge = nullptr;
    wxGauge* m_logGauge = nullptr;
    zemHtmlStaticText* m_setupText = nullptr;
    zemHtmlStaticText* m_logText = nullptr;
    wxListCtrl* m_details = nullptr;
};
