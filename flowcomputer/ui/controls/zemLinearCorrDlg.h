#pragma once

#include <cstdint>
#include <vector>

#include <wx/dialog.h>

class wxTextCtrl;

// The arithmetic of the linear-correction table: X is the corrected flow in
// percent of Qmax, Y the error in percent, Q ref the reference flow.
class zemLinearCorrection
{
public:
    static constexpr int MAX_ROWS = 20;
    static constexpr double NOT_SET = 1e38;

    // Q ref = X / 100 * Qmax / (Y / 100 + 1)
    static double ReferenceFlow(double x, double y, double maxFlow);
    // X = (Y / 100 + 1) * Q ref / Qmax * 100
    static double Result(double referenceFlow, double y, double maxFlow);
    // "%.14g" in the C locale.
    static wxString Format(double value);

    // The three texts of one row.
    struct Row
    {
        wxString referenceFlow, error, result;
    };
    // The texts a row starts with: empty for values not set.
    static Row InitialRow(double x, double y, double maxFlow);
    // "QRef -> QError": false (and the result emptied) when the row cannot be computed.
    static bool ReferenceToResult(Row& row, double maxFlow);
    // "QError -> QRef": the row keeps its texts when it cannot be computed.
    static void ResultToReference(Row& row, double maxFlow);
    // What OK keeps of a row: false when it holds no point.
    static bool Point(const Row& row, double* x, double* y);
};

// Edits the points of a flow linearisation; the caller's arrays (20 entries
// each) are written only on OK.
class zemLinearCorrDlg : public wxDialog
{
public:
    static constexpr int ID_QREF_TO_QERROR = 5999;
    static constexpr int ID_QERROR_TO_QREF = 6000;

    // `rows` is 1 to 20; more are not shown.
    zemLinearCorrDlg(int rows, double maxFlow, double* x, double* y, uint8_t* valid, wxWindow* parent);

    wxTextCtrl* GetReferenceField(int row) const { return m_reference[row]; }
    wxTextCtrl* GetErrorField(int row) const { return m_error[row]; }
    wxTextCtrl* GetResultField(int row) const { return m_result[row]; }

private:
    zemLinearCorrection::Row ReadRow(int row) const;
    void OnQRefToQError(wxCommandEvent& event);
    void OnQErrorToQRef(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    int m_rows;
    double m_maxFlow;
    double* m_x;
    double* m_y;
    uint8_t* m_valid;
    wxTextCtrl* m_reference[zemLinearCorrection::MAX_ROWS] = {};
    wxTextCtrl* m_error[zemLinearCorrection::MAX_ROWS] = {};
    wxTextCtrl* m_result[zemLinearCorrection::MAX_ROWS] = {};
    // The texts each row started with, which may round the stored points.
    zemLinearCorrection::Row m_initial[zemLinearCorrection::MAX_ROWS];
};
