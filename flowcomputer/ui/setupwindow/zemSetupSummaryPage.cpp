/*
 * Shows a unit's setup and log memory use as two gauges with texts, above a list of detail rows.
 * CreateControls builds the empty controls, Extract computes the figures afresh and fills them,
 * and Print copies the list's rows into a report table. The calls must come in that order, because
 * Print computes nothing itself and writes just what the list holds.
 */
#include "ui/setupwindow/zemSetupSummaryPage.h"

#include <algorithm>
#include <climits>

#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "common/html/zemHtmlStaticText.h"
#include "common/widgets/zemGauge.h"
#include "common/zemCommon.h"
#include "report/zemReport.h"
#include "ui/setupwindow/zemSetupSummary.h"
#include "unit/zemFlowComputer.h"

namespace
{
// A gauge counts in int; larger memories are shown to scale.
void SetGauge(wxGauge* gauge, uint64_t used, uint64_t capacity)
{
    // The scale doubles until the capacity fits. A capacity of 5,000,000,000 needs scale 4, for a
    // range of 1,250,000,000; 2,500,000,000 used then gives 625,000,000, still half the gauge.
    uint64_t scale = 1;
    while (capacity / scale > (uint64_t)INT_MAX)
        scale *= 2;
    // A capacity of 0 gets a range of 1, so an unknown capacity with nothing used shows an empty
    // gauge.
    const int range = (int)std::max<uint64_t>(1, capacity / scale);
    gauge->SetRange(range);
    // Use beyond the capacity is cut to a full gauge; the texts still show the real sizes.
    gauge->SetValue((int)std::min<uint64_t>(used / scale, (uint64_t)range));
}
} // namespace

void zemSetupSummaryPage::CreateControls()
{
    auto* grid = new wxFlexGridSizer(3, 3, 0, 0);
    grid->AddGrowableCol(1, 1);
    // The gauge and text come in by reference, so each call sets the page's own members. Labels
    // are passed untranslated, as the translation happens inside.
    auto addRow = [&](const wxString& label, wxGauge*& gauge, zemHtmlStaticText*& text) {
        grid->Add(
            new zemHtmlStaticText(this, wxID_ANY, zemTranslate(label), wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT),
            0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        // The range of 100 holds only until Extract sets one from the capacity.
        gauge = new zemGauge(this, wxID_ANY, 100);
        grid->Add(gauge, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
        text = new zemHtmlStaticText(this, wxID_ANY, wxString());
        grid->Add(text, 0, wxALIGN_CENTER_VERTICAL);
    };
    addRow("Setup Usage:", m_setupGauge, m_setupText);
    addRow("Log Usage:", m_logGauge, m_logText);

    auto* detail = new wxBoxSizer(wxVERTICAL);
    detail->Add(new zemHtmlStaticText(this, wxID_ANY, zemTranslate("Detailed Information:")), 0, wxEXPAND | wxBOTTOM,
                2);
    m_details = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(100, 100), wxLC_REPORT | wxSUNKEN_BORDER);
    // Squeezed below this, the list's scroll bars get a negative size.
    m_details->SetMinSize(wxSize(100, 100));
    m_details->InsertColumn(0, zemTranslate("Info"), wxLIST_FORMAT_RIGHT, 250);
    m_details->InsertColumn(1, zemTranslate("Value"), wxLIST_FORMAT_LEFT, 245);
    detail->Add(m_details, 1, wxEXPAND);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 10);
    sizer->Add(detail, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(sizer);
    Layout();
}

void zemSetupSummaryPage::Extract()
{
    // The list is the last control CreateControls makes, so testing it also covers the gauges and
    // texts used below.
    if (!GetUnit() || !m_details)
        return;
    const zemSetupUsage usage = zemComputeSetupUsage(GetUnit());
    SetGauge(m_setupGauge, usage.setupUsed, usage.setupCapacity);
    SetGauge(m_logGauge, usage.logUsed, usage.logCapacity);
    m_setupText->SetLabel(zemFormatByteSize(usage.setupUsed) + " / " + zemFormatByteSize(usage.setupCapacity));
    m_logText->SetLabel(zemFormatByteSize(usage.logUsed) + " / " + zemFormatByteSize(usage.logCapacity));
    // The old rows go first, so a repeated Extract replaces the list and does not lengthen it.
    m_details->DeleteAllItems();
    long row = 0;
    for (const auto& entry : zemSetupSummaryRows(usage))
    {
        // InsertItem creates the row with its label; only then can SetItem fill the value column.
        m_details->InsertItem(row, entry.first);
        m_details->SetItem(row, 1, entry.second);
        ++row;
    }
    // The new texts may differ in width from the old ones, so the sizers are run again.
    Layout();
}

void zemSetupSummaryPage::Print(zemReport* report, wxProgressDialog*)
{
    if (!report || !m_details)
        return;
    report->PushFont(wxString(), 2);
    report->BeginTable(*wxWHITE, 0);
    // An empty list gives a table without rows. The two columns match those made in
    // CreateControls: label, then value.
    for (long row = 0; row < m_details->GetItemCount(); ++row)
    {
        report->BeginRow(*wxWHITE);
        for (int column = 0; column < 2; ++column)
        {
            report->BeginCell(*wxWHITE, 1);
            report->AddText(m_details->GetItemText(row, column));
            report->EndCell();
        }
        report->EndRow();
    }
    report->EndTable();
    report->AddText(" ");
    report->AddLineBreak();
    report->PopFont();
}
