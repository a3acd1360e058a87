/*
 * Builds a small modal-style dialog with two check boxes and OK and Cancel, whose answers the
 * caller reads through the two getters.
 */
#include "common/widgets/zemRWBufferImportOptions.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>

#include "common/zemCommon.h"

zemRWBufferImportOptions::zemRWBufferImportOptions(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, zemTranslate("Import TSV Options..."))
{
    m_skipRow =
        new wxCheckBox(this, wxID_ANY, zemTranslate("Skip first row (Import file contains Column Headers Row)"));
    m_skipColumn =
        new wxCheckBox(this, wxID_ANY, zemTranslate("Skip first column (Import file contains Row Index Column)"));
    // Both start ticked, so pressing OK at once skips the header row and the index column.
    m_skipRow->SetValue(true);
    m_skipColumn->SetValue(true);
    // One column with gaps of 5 pixels, so the boxes stand one above the other.
    auto* boxes = new wxFlexGridSizer(1, 5, 5);
    boxes->Add(m_skipRow);
    boxes->Add(m_skipColumn);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(boxes, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 10);
    SetSizerAndFit(sizer);
}

bool zemRWBufferImportOptions::SkipFirstRow() const
{
    // Reads the live control, so ask before the dialog is destroyed.
    return m_skipRow->GetValue();
}

bool zemRWBufferImportOptions::SkipFirstColumn() const
{
    return m_skipColumn->GetValue();
}
