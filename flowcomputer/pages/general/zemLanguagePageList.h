#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <wx/control.h>

#include "common/widgets/zemOpenEditors.h"

class wxTextCtrl;

// One row of the translation list: texts in the escaped form of translation
// files, so line breaks and tabs stay visible on one line.
struct zemTextListItem
{
    uint32_t textId = 0;
    wxString original;
    wxString translated; // empty: no translation
};

// The rows of the translation list, the filter and the selection, without a window.
class zemTranslationRows
{
public:
    void AddText(uint32_t textId, const wxString& original);
    void SetTranslation(uint32_t textId, const wxString& text);
    // The plain translation; empty for none or an id without a row.
    wxString GetTranslation(uint32_t textId) const;
    void ClearTranslations();
    // Shows the rows whose original text holds the filter, ignoring case; selects the first.
    void SetFilter(const wxString& filter);

    size_t GetShownCount() const { return m_shown.size(); }
    zemTextListItem& GetShown(size_t index) { return m_rows[m_shown[index]]; }
    zemTextListItem* GetSelected() { return HasSelection() ? &GetShown(size_t(m_selected)) : nullptr; }
    bool HasSelection() const { return m_selected >= 0 && size_t(m_selected) < m_shown.size(); }
    int GetSelectedIndex() const { return m_selected; }
    void SetSelectedIndex(int index) { m_selected = index; }
    // Moves the selection, stopping at the first and the last shown row.
    void MoveSelection(int rows);
    // What the editor holds becomes the selected row's translation; its
    // original text or an empty text removes the translation.
    void Commit(const wxString& typed);

private:
    std::vector<zemTextListItem> m_rows;
    std::vector<wxString> m_lowered; // each row's original, for the filter
    std::vector<size_t> m_shown;
    std::unordered_map<uint32_t, size_t> m_index;
    int m_selected = 0;
};

// Typing a character by its code with Alt held down, as on Windows: the
// digits typed on the keypad (or the characters of a hexadecimal code) are
// collected until Alt is released. Kept apart from the toolkit because GTK
// may take Alt keys as mnemonics.
class zemAltCodeEntry
{
public:
    // True when the key belongs to an entry (Alt alone is held down).
    bool KeyDown(int keyCode, int modifiers, wxChar unicode);
    // After a key is released: true when the entry ends with a character to
    // insert (*character); the entry ends either way once Alt is up.
    bool KeyUp(int modifiers, wxChar* character);
    // False when the key release is not the end of an entry.
    bool EndsOnKeyUp(int modifiers) const;
    bool IsActive() const { return m_active; }
    const wxString& GetBuffer() const { return m_buffer; }

private:
    bool m_active = false;
    wxString m_buffer;
};

// Whether a press at `at` and `time` (milliseconds, screen position) is the
// second click of a double-click whose first was at `firstAt` and
// `firstTime`: within `interval` milliseconds after it and `distance` of it.
bool zemIsSecondClick(long firstTime, const wxPoint& firstAt, long time, const wxPoint& at, int interval,
                      const wxSize& distance);

// The two-column editor of the Translation page: original texts and their
// translations, drawn as HTML fragments, with one in-place text box.
class zemLanguagePageList : public wxControl, public zemInPlaceEditing
{
public:
    static constexpr int HEADER_HEIGHT = 24;

    zemLanguagePageList(wxWindow* parent, wxWindowID id);

    void AddText(uint32_t textId, const wxString& original) { m_rows.AddText(textId, original); }
    void SetTranslation(uint32_t textId, const wxString& text) { m_rows.SetTranslation(textId, text); }
    wxString GetTranslation(uint32_t textId) const { return m_rows.GetTranslation(textId); }
    void ClearTranslations();
    void SetFilter(const wxString& filter);
    void CommitEdit();
    bool CommitOpenEditor() override;

    zemTranslationRows& GetRows() { return m_rows; }
    wxTextCtrl* GetEditor() const { return m_editor; }
    int GetRowHeight() const { return m_rowHeight; }
    int GetScrollPosition() const { return m_scroll; }
    const zemAltCodeEntry& GetAltCode() const { return m_altCode; }

    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnMouse(wxMouseEvent& event);

protected:
    wxSize DoGetBestSize() const override { return wxSize(400, 300); }

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnScroll(wxScrollWinEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnEditorKillFocus(wxFocusEvent& event);
    void OnEditorMouseDown(wxMouseEvent& event);
    void UpdateScrollbar();
    void PlaceEditor();
    void EnsureVisible();
    void StartEdit();
    void Move(int rows);

    zemTranslationRows m_rows;
    zemAltCodeEntry m_altCode;
    wxTextCtrl* m_editor = nullptr;
    int m_rowHeight = 20;
    int m_scroll = 0;
    // The click that last opened the editor, while no press has reached the
    // editor since: the editor opens under the pointer, so a double-click's
    // second press lands in it.
    bool m_openedByClick = false;
    long m_openedAt = 0;
    wxPoint m_openedWhere;
};
