#pragma once

#include <functional>

#include <wx/dialog.h>

#include "customcalc/sheet/rules/zemCustomCalcEquationModel.h"

class wxCheckBox;
class wxComboBox;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;
class zemCustomCalcEngine;
class zemCustomCalcSheet;
class zemCustomCalcTestMode;

// "Equation Helper": writes one cell's formula with the catalogue beside
// it. Modeless; whoever opens it keeps one at a time. OK writes the
// equation (one undo entry, none when unchanged); OK, Cancel and the close
// box call `onClosed` and then destroy the dialog, so the opener drops its
// pointer there (and enables its own formula box again). It stays on its
// cell wherever the cell moves ("Current Cell:" names it), shows what
// another road wrote there unless its equation was edited, and says so
// when the cell's row or column is deleted: OK then writes nothing.
class zemCustomCalcEquationDlg : public wxDialog
{
public:
    enum
    {
        ID_CATEGORY = 6001,
        ID_FUNCTIONS = 6002,
        ID_LOCK = 6003,
        ID_EQUATION = 6004,
    };

    // Attached to (row, column) of the engine's sheet; the engine is the
    // opener's and outlives the dialog.
    zemCustomCalcEquationDlg(wxWindow* parent, zemCustomCalcEngine& engine, const wxString& sheetName, int row,
                             int column);

    void SetOnClosed(std::function<void()> onClosed) { m_onClosed = std::move(onClosed); }

    void FillCategories();
    void SetCell(int row, int column);
    // Writes the equation box into the attached cell when it changed.
    bool ApplyEquation();
    // While set, the opener leaves the helper on its cell.
    bool IsLocked() const { return m_locked; }
    // Closes as Cancel does: nothing is written.
    void Dismiss() { Finish(); }

    const zemCustomCalcEquationModel& GetModel() const { return m_model; }
    wxComboBox* GetCategoryChoice() const { return m_category; }
    wxListCtrl* GetFunctionList() const { return m_functions; }
    wxTextCtrl* GetEquationBox() const { return m_equation; }
    wxStaticText* GetStatus() const { return m_status; }
    wxStaticText* GetCurrentCell() const { return m_currentCell; }
    wxStaticText* GetSyntax() const { return m_syntax; }
    wxCheckBox* GetLockBox() const { return m_lock; }

    void OnClose(wxCloseEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnCategorySelected(wxCommandEvent& event);
    void OnFunctionSelected(wxListEvent& event);
    void OnFunctionActivated(wxListEvent& event);
    void OnLockCell(wxCommandEvent& event);
    void OnEquationChanged(wxCommandEvent& event);

    // The status line once the attached cell's row or column was deleted.
    static wxString CellDeletedText(const wxString& cell);

private:
    void Finish();
    void OnPlaceChanged(zemCustomCalcPlace::Change change, const wxString& before);

    zemCustomCalcEquationModel m_model;
    std::function<void()> m_onClosed;
    bool m_locked = true;
    bool m_finished = false;

    wxComboBox* m_category = nullptr;
    wxListCtrl* m_functions = nullptr;
    wxStaticText* m_currentCell = nullptr;
    wxCheckBox* m_lock = nullptr;
    wxStaticText* m_name = nullptr;
    wxStaticText* m_syntax = nullptr;
    wxStaticText* m_example = nullptr;
    wxStaticText* m_help = nullptr;
    wxTextCtrl* m_equation = nullptr;
    wxStaticText* m_status = nullptr;

    wxDECLARE_EVENT_TABLE();
};
