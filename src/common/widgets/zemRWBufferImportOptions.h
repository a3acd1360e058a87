#pragma once

#include <wx/dialog.h>

class wxCheckBox;

// Asks how a TSV file is laid out before it is imported.
class zemRWBufferImportOptions : public wxDialog
{
public:
    explicit zemRWBufferImportOptions(wxWindow* parent);
    bool SkipFirstRow() const;
    bool SkipFirstColumn() const;
    wxCheckBox* GetSkipRowBox() const { return m_skipRow; }
    wxCheckBox* GetSkipColumnBox() const { return m_skipColumn; }

private:
    wxCheckBox* m_skipRow;
    wxCheckBox* m_skipColumn;
};
