/*
 * Converts flow-table rows between reference flow, error and result, and lets the user edit them
 * as text. The arithmetic class works on row texts and knows nothing of windows. The dialog turns
 * the caller's numbers into a starting row each, remembers those texts, and passes the current
 * field texts through the same arithmetic for the two conversion buttons and for OK. The caller's
 * arrays are held as plain pointers, so they must outlive the dialog.
 */
#include "ui/controls/zemLinearCorrDlg.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/zemCommon.h"
#include "ui/controls/zemProgressBar.h"
#include "ui/page/zemGenericPageRules.h"

double zemLinearCorrection::ReferenceFlow(double x, double y, double maxFlow)
{
    // With x = 50, y = 25 and maxFlow = 1000 this is 500 / 1.25 = 400. An error of -100 makes the
    // divisor 0, which Computed catches afterwards.
    return x / 100 * maxFlow / (y / 100 + 1);
}

double zemLinearCorrection::Result(double referenceFlow, double y, double maxFlow)
{
    // Inverse of ReferenceFlow: 1.25 * 400 / 1000 * 100 gives 50 again.
    return (y / 100 + 1) * referenceFlow / maxFlow * 100;
}

wxString zemLinearCorrection::Format(double value)
{
    // wxString::Format follows the user's locale; a table of numbers the
    // user types back in must not change its decimal sign.
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    // uselocale switches the calling thread only, and the old locale must be back in place before
    // the new one is freed.
    locale_t old = uselocale(c);
    char text[64];
    // 14 digits hide binary noise but can round: 1/3 becomes 0.33333333333333, which no longer
    // parses to the same double.
    snprintf(text, sizeof text, "%.14g", value);
    uselocale(old);
    freelocale(c);
    return wxString::FromAscii(text);
}

namespace
{
// Points often come from single-precision blocks, where 1e38 is not exactly 1e38.
bool IsSet(double v)
{
    return float(v) != float(zemLinearCorrection::NOT_SET);
}

// A flow divides by QMax and by (error / 100 + 1): a QMax of 0 or of no value,
// or an error of -100 %, gives no number, and the cell stays empty.
wxString Computed(double value, double maxFlow)
{
    if (maxFlow == 0 || !IsSet(maxFlow) || !std::isfinite(value))
        return wxString();
    return zemLinearCorrection::Format(value);
}
} // namespace

zemLinearCorrection::Row zemLinearCorrection::InitialRow(double x, double y, double maxFlow)
{
    Row row;
    if (IsSet(x))
        row.result = Format(x);
    if (IsSet(y))
        row.error = Format(y);
    // The reference flow is derived, not stored, so it needs both numbers; one missing value still
    // leaves the other text shown.
    if (IsSet(x) && IsSet(y))
        row.referenceFlow = Computed(ReferenceFlow(x, y, maxFlow), maxFlow);
    return row;
}

bool zemLinearCorrection::ReferenceToResult(Row& row, double maxFlow)
{
    double error = 0, reference = 0;
    // Zero in both fields counts as a blank row, while an error of 0 with a reference flow other
    // than 0 is computed.
    if (!zemNumberText::Parse(row.error, &error) || !zemNumberText::Parse(row.referenceFlow, &reference) ||
        (error == 0 && reference == 0))
    {
        row.result.clear();
        return false;
    }
    // Computed returns an empty text for an unusable QMax, so the text itself tells whether the
    // row succeeded.
    row.result = Computed(Result(reference, error, maxFlow), maxFlow);
    return !row.result.empty();
}

void zemLinearCorrection::ResultToReference(Row& row, double maxFlow)
{
    double error = 0, result = 0;
    // Zeros are accepted here, unlike in ReferenceToResult: a result of 0 with an error of 0
    // yields a reference flow of 0.
    if (zemNumberText::Parse(row.error, &error) && zemNumberText::Parse(row.result, &result))
        row.referenceFlow = Computed(ReferenceFlow(result, error, maxFlow), maxFlow);
}

bool zemLinearCorrection::Point(const Row& row, double* x, double* y)
{
    // The reference flow is not consulted: a newly typed one counts only after "QRef -> QError"
    // has turned it into a result. The outputs are written only on success.
    double error = 0, result = 0;
    if (!zemNumberText::Parse(row.error, &error) || !zemNumberText::Parse(row.result, &result) ||
        (error == 0 && result == 0))
        return false;
    *x = result;
    *y = error;
    return true;
}

// ---- the dialog

zemLinearCorrDlg::zemLinearCorrDlg(int rows, double maxFlow, double* x, double* y, uint8_t* valid, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, zemTranslate("Linear Correction"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      m_rows(std::max(0, std::min(rows, zemLinearCorrection::MAX_ROWS))), m_maxFlow(maxFlow), m_x(x), m_y(y),
      m_valid(valid)
{
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_QREF_TO_QERROR, zemTranslate("QRef -> QError")), 1, wxEXPAND);
    buttons->Add(new wxButton(this, ID_QERROR_TO_QREF, zemTranslate("QError -> QRef")), 1, wxEXPAND);

    auto* grid = new wxFlexGridSizer(6, 5, 5);
    auto addCell = [&](wxWindow* window) { grid->Add(window, 1, wxEXPAND); };
    auto field = [&](const wxString& text) { return new wxTextCtrl(this, wxID_ANY, text); };
    // m_rows was clamped to MAX_ROWS, so 25 requested rows become 20 and the fixed member arrays
    // are not overrun. Both x and y need at least that many entries.
    for (int r = 0; r < m_rows; ++r)
    {
        const zemLinearCorrection::Row row = zemLinearCorrection::InitialRow(x[r], y[r], maxFlow);
        m_initial[r] = row;
        addCell(new wxStaticText(this, wxID_ANY, wxString::Format(zemTranslate("Q ref %d"), r + 1)));
        addCell(m_reference[r] = field(row.referenceFlow));
        addCell(new wxStaticText(this, wxID_ANY, wxString::Format(zemTranslate("Error %d"), r + 1)));
        addCell(m_error[r] = field(row.error));
        addCell(new wxStaticText(this, wxID_ANY, wxString::Format(zemTranslate("Result %d"), r + 1)));
        addCell(m_result[r] = field(row.result));
    }

    auto* stack = new wxFlexGridSizer(1, 5, 5);
    stack->AddGrowableCol(0);
    stack->AddGrowableRow(1);
    stack->Add(buttons, 1, wxEXPAND);
    stack->Add(grid, 1, wxEXPAND);
    stack->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 1, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(stack, 1, wxEXPAND | wxALL, 10);
    SetSizerAndFit(outer);
    // Centring reads the dialog's size, so it has to follow SetSizerAndFit.
    CenterDialogOnParent(this);

    Bind(wxEVT_BUTTON, &zemLinearCorrDlg::OnQRefToQError, this, ID_QREF_TO_QERROR);
    Bind(wxEVT_BUTTON, &zemLinearCorrDlg::OnQErrorToQRef, this, ID_QERROR_TO_QREF);
    Bind(wxEVT_BUTTON, &zemLinearCorrDlg::OnOK, this, wxID_OK);
}

zemLinearCorrection::Row zemLinearCorrDlg::ReadRow(int r) const
{
    return {m_reference[r]->GetValue(), m_error[r]->GetValue(), m_result[r]->GetValue()};
}

void zemLinearCorrDlg::OnQRefToQError(wxCommandEvent&)
{
    for (int r = 0; r < m_rows; ++r)
    {
        zemLinearCorrection::Row row = ReadRow(r);
        m_valid[r] = zemLinearCorrection::ReferenceToResult(row, m_maxFlow) ? 1 : 0;
        // ChangeValue sets the text without sending a text event.
        m_result[r]->ChangeValue(row.result);
    }
}

void zemLinearCorrDlg::OnQErrorToQRef(wxCommandEvent&)
{
    for (int r = 0; r < m_rows; ++r)
    {
        zemLinearCorrection::Row row = ReadRow(r);
        zemLinearCorrection::ResultToReference(row, m_maxFlow);
        m_reference[r]->ChangeValue(row.referenceFlow);
    }
}

void zemLinearCorrDlg::OnOK(wxCommandEvent&)
{
    for (int r = 0; r < m_rows; ++r)
    {
        double x = 0, y = 0;
        const zemLinearCorrection::Row row = ReadRow(r);
        if (zemLinearCorrection::Point(row, &x, &y))
        {
            // A text left as it started keeps the stored number exactly.
            if (row.result != m_initial[r].result)
                m_x[r] = x;
            // Each number is compared on its own, so editing the result does not replace a stored
            // error of 1/3 by its rounded text.
            if (row.error != m_initial[r].error)
                m_y[r] = y;
            m_valid[r] = 1;
        }
        else
            m_valid[r] = 0;
    }
    // This handler does not skip the event, so it closes the dialog itself; EndModal is valid only
    // while the dialog runs modally.
    SetReturnCode(wxID_OK);
    if (IsModal())
        EndModal(wxID_OK);
    else
        Hide();
}
