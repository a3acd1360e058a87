#pragma once

#include <vector>

#include <wx/dialog.h>

#include "customcalc/sheet/rules/zemCustomCalcFormatRules.h"
#include "ui/controls/zemCodedChoice.h"

class wxCheckBox;
class wxColourPickerCtrl;
class wxComboBox;
class zemCustomCalcSheet;

// "Format Cells": the look of the selected blocks of a sheet. Opens with
// their common format (undetermined boxes and "Mixed" entries where they
// differ; a value no entry offers as an entry of its own); OK writes what is
// not left mixed, and the border edges the user set, as one undo entry, or
// none when nothing changed. The caller redraws the cells GetChangedCells names.
class zemCustomCalcFormatDlg : public wxDialog
{
public:
    enum
    {
        ID_TEXT_COLOUR_OPTION = 6000,
        ID_CELL_COLOUR_OPTION = 6001,
        ID_BORDER_COLOUR_OPTION = 6002,
        ID_PRESETS = 6003,
    };
    enum Edge
    {
        BOX_LEFT,
        BOX_RIGHT,
        BOX_TOP,
        BOX_BOTTOM,
        BOX_VERTICAL,
        BOX_HORIZONTAL,
        BOX_COUNT
    };

    // The sheet and the blocks are the caller's and outlive the dialog.
    zemCustomCalcFormatDlg(wxWindow* parent, zemCustomCalcSheet& sheet, const std::vector<zemCustomCalcRange>& blocks);

    void LoadSelection();
    // The choice the controls hold now.
    zemCustomCalcFormatChoice ReadChoice() const;
    // OK's write; true when an undo entry was added.
    bool ApplyFormat();
    bool TransferDataFromWindow() override;
    const std::vector<zemCustomCalcRange>& GetChangedCells() const { return m_changed; }

    wxCheckBox* GetBold() const { return m_bold; }
    wxCheckBox* GetItalic() const { return m_italic; }
    wxComboBox* GetHorizontal() const { return m_horizontal; }
    wxComboBox* GetVertical() const { return m_vertical; }
    wxComboBox* GetWidth() const { return m_width; }
    wxComboBox* GetPresets() const { return m_presets; }
    wxCheckBox* GetEdgeBox(Edge edge) const { return m_edges[edge]; }
    wxCheckBox* GetTextColourOption() const { return m_textOption; }
    wxColourPickerCtrl* GetTextColour() const { return m_textColour; }

    void OnOK(wxCommandEvent& event);
    void OnTextColourOption(wxCommandEvent& event);
    void OnCellColourOption(wxCommandEvent& event);
    void OnBorderColourOption(wxCommandEvent& event);
    void OnPreset(wxCommandEvent& event);

private:
    void SelectOrMixed(zemCodedChoice* box, int code);

    zemCustomCalcSheet& m_sheet;
    std::vector<zemCustomCalcRange> m_blocks;
    std::vector<zemCustomCalcRange> m_changed;

    wxCheckBox* m_bold = nullptr;
    wxCheckBox* m_italic = nullptr;
    zemCodedChoice* m_horizontal = nullptr;
    zemCodedChoice* m_vertical = nullptr;
    wxColourPickerCtrl* m_textColour = nullptr;
    wxCheckBox* m_textOption = nullptr;
    wxColourPickerCtrl* m_cellColour = nullptr;
    wxCheckBox* m_cellOption = nullptr;
    zemCodedChoice* m_width = nullptr;
    wxColourPickerCtrl* m_borderColour = nullptr;
    wxCheckBox* m_borderOption = nullptr;
    wxComboBox* m_presets = nullptr;
    wxCheckBox* m_edges[BOX_COUNT] = {};
    // The edges the user set (a click or a preset): only those are written,
    // since a box summarises the cells, not their places in the block.
    bool m_edgeSet[BOX_COUNT] = {};

    wxDECLARE_EVENT_TABLE();
};
