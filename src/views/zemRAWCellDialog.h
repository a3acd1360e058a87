#pragma once

#include <cstdint>
#include <vector>

#include <wx/dialog.h>

class wxStaticText;
class wxStyledTextCtrl;
class wxKeyEvent;
class wxMouseEvent;
class zemRWBuffer;

// A RAW cell being edited: a copy of the cell (the used length, then the data
// bytes) and its hex view of 16 bytes per line,
// "%08x\t" + 16 x ("%02X\t" or "  \t") + one character per byte + "\n".
// Caret positions are offsets into that text. Window-free.
class zemRAWCellEdit
{
public:
    static constexpr int kLineLength = 75;
    static constexpr int kFirstDigit = 9;
    static constexpr int kFirstText = 58;

    // A cell narrower than the used length has no data bytes (maximum 0).
    zemRAWCellEdit(const uint8_t* cell, uint32_t columnSize);

    uint32_t GetMaxSize() const { return m_maxSize; }
    uint32_t GetUsedSize() const { return m_usedSize; }
    const std::vector<uint8_t>& GetCopy() const { return m_copy; }
    uint8_t GetByte(uint32_t index) const { return m_copy[4 + index]; }

    wxString HexText() const;
    static wxString LineText(const uint8_t* bytes, uint32_t offset, uint32_t count);

    // Stores a data byte; the used size grows to cover it.
    void SetByte(uint32_t index, uint8_t value);
    // Hex digit typed with the caret in the hex part; returns the new caret.
    int TypeHexDigit(int caret, int digit);
    // Character typed with the caret in the text column; returns the new caret.
    int TypeChar(int caret, unsigned code);
    int MoveRight(int caret, bool byDigit) const;
    int MoveLeft(int caret) const;
    int MoveUp(int caret) const;
    int MoveDown(int caret) const;
    // Where a click at the text position puts the caret; -1 for no move.
    int ClickAt(int position) const;
    // "Set": the used size becomes the caret's byte + 1, at most the maximum.
    void SetUsedFromCaret(int caret);
    // Used size 0 and every byte of the copy zero.
    void Reset();
    // Takes the file's bytes from the first data byte on; true when they were
    // more than the cell holds and were cut to it.
    bool Import(const std::vector<uint8_t>& bytes);
    // The used data bytes; a used length above the maximum counts as the maximum.
    std::vector<uint8_t> ExportBytes() const;
    // Writes the used size into the copy and the whole copy into the cell.
    void WriteTo(uint8_t* cell);

    // The data byte under the caret in the hex part or the text column, or -1.
    int HexByte(int caret) const;
    int TextByte(int caret) const;

private:
    bool InText(int caret) const;

    std::vector<uint8_t> m_copy;
    uint32_t m_columnSize;
    uint32_t m_maxSize;
    uint32_t m_usedSize;
};

// Views and edits one RAW cell of the buffer; the cell changes on OK only.
class zemRAWCellViewEditDlg : public wxDialog
{
public:
    zemRAWCellViewEditDlg(wxWindow* parent, zemRWBuffer* buffer, int row, int column);
    ~zemRAWCellViewEditDlg() override;

    zemRAWCellEdit& GetEdit() { return m_edit; }
    wxStyledTextCtrl* GetHexView() const { return m_hex; }
    wxStaticText* GetUsedLabel() const { return m_usedLabel; }
    void FillHexView();
    void ImportFrom(const wxString& path);
    bool ExportTo(const wxString& path);

private:
    void PlaceCaret(int caret);
    void UpdateUsedLabel();
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnImportFile(wxCommandEvent& event);
    void OnExportFile(wxCommandEvent& event);
    void OnReset(wxCommandEvent& event);
    void OnSetUsedSize(wxCommandEvent& event);

    zemRWBuffer* m_buffer;
    int m_row;
    int m_column;
    zemRAWCellEdit m_edit;
    wxStyledTextCtrl* m_hex = nullptr;
    wxStaticText* m_usedLabel = nullptr;
};
