/*
 * Shows texts and their translations in two columns, with one text box laid over the right half of
 * the selected row as its editor. zemTranslationRows keeps the texts escaped for CSV: they are
 * escaped on the way in and unescaped by GetTranslation, while the list draws and edits the
 * escaped form. Selection and scroll position count the rows that pass the filter, not all rows.
 * Typed text reaches the rows only through CommitEdit, which has to run before the selection or
 * the filter changes.
 */
#include "pages/general/zemLanguagePageList.h"

#include <algorithm>
#include <cstdlib>

#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "common/html/zemHtmlHelper.h"
#include "common/zemCommon.h"
#include "setup/zemTranslationCsv.h"

// m_rows and m_lowered grow together and share positions, and m_index leads from a text id to that
// position. The new row is shown only after the next SetFilter.
void zemTranslationRows::AddText(uint32_t textId, const wxString& original)
{
    m_index[textId] = m_rows.size();
    m_rows.push_back({textId, EscapeCsvText(original), wxString()});
    m_lowered.push_back(m_rows.back().original.Lower());
}

void zemTranslationRows::SetTranslation(uint32_t textId, const wxString& text)
{
    auto it = m_index.find(textId);
    if (it != m_index.end())
        m_rows[it->second].translated = EscapeCsvText(text);
}

wxString zemTranslationRows::GetTranslation(uint32_t textId) const
{
    auto it = m_index.find(textId);
    return it == m_index.end() ? wxString() : UnescapeCsvText(m_rows[it->second].translated);
}

void zemTranslationRows::ClearTranslations()
{
    for (zemTextListItem& row : m_rows)
        row.translated.clear();
}

// Searches the original texts only, ignoring case. m_shown holds positions in m_rows and
// m_selected is a place in m_shown, so the selection goes back to the first match.
void zemTranslationRows::SetFilter(const wxString& filter)
{
    const wxString wanted = filter.Lower();
    m_shown.clear();
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (wanted.empty() || m_lowered[i].Contains(wanted))
            m_shown.push_back(i);
    m_selected = 0;
}

void zemTranslationRows::MoveSelection(int rows)
{
    if (m_shown.empty())
        return;
    // Stops at either end: with 10 rows shown, 5 down from row 7 gives 9, and 5 up from row 2
    // gives 0.
    m_selected = std::max(0, std::min(int(m_shown.size()) - 1, m_selected + rows));
}

void zemTranslationRows::Commit(const wxString& typed)
{
    zemTextListItem* row = GetSelected();
    if (!row)
        return;
    // StartEdit puts the original into the editor of an untranslated row, so leaving it unchanged
    // must not count as a translation. Emptying the box removes one. The typed text is stored
    // without escaping, as the editor already shows the escaped form.
    row->translated = (typed.empty() || typed == row->original) ? wxString() : typed;
}

// ---------------------------------------------------------------------------

bool zemAltCodeEntry::KeyDown(int keyCode, int modifiers, wxChar unicode)
{
    // Collects a character code typed while Alt alone is held; true means the key is used up. The
    // first such key, normally Alt itself, only starts the entry and adds nothing to the code.
    if (modifiers != wxMOD_ALT)
        return false;
    if (!m_active)
    {
        m_active = true;
        m_buffer.clear();
        return true;
    }
    if (keyCode == WXK_ALT)
        return true;
    // Number pad digits become plain ones; other keys add their character, which lets the letters
    // of a hexadecimal code through.
    if (keyCode >= WXK_NUMPAD0 && keyCode <= WXK_NUMPAD9)
        m_buffer += wxChar('0' + (keyCode - WXK_NUMPAD0));
    else if (unicode != WXK_NONE)
        m_buffer += unicode;
    return true;
}

bool zemAltCodeEntry::EndsOnKeyUp(int modifiers) const
{
    return m_active && modifiers != wxMOD_ALT;
}

// The code is read as decimal first and as hexadecimal only if that fails: 65 gives A and E9 gives
// character 233, but 41 stays decimal 41. The entry also ends when the code is empty, unreadable
// or above 0xFFFF, and *character is then left untouched.
bool zemAltCodeEntry::KeyUp(int modifiers, wxChar* character)
{
    if (!EndsOnKeyUp(modifiers))
        return false;
    const wxString code = m_buffer;
    m_active = false;
    m_buffer.clear();
    unsigned long value = 0;
    const bool decimal = code.ToULong(&value, 10);
    if (!decimal && !code.ToULong(&value, 16))
        return false;
    if (value > 0xFFFF)
        return false;
    *character = wxChar(value);
    return true;
}

// ---------------------------------------------------------------------------

bool zemIsSecondClick(long firstTime, const wxPoint& firstAt, long time, const wxPoint& at, int interval,
                      const wxSize& distance)
{
    // The limits are included: with an interval of 400, clicks at 1000 and 1400 belong together,
    // but not at 1000 and 1401. A time before the first click does not match.
    return time >= firstTime && time - firstTime <= interval && std::abs(at.x - firstAt.x) <= distance.x &&
           std::abs(at.y - firstAt.y) <= distance.y;
}

// ---------------------------------------------------------------------------

zemLanguagePageList::zemLanguagePageList(wxWindow* parent, wxWindowID id)
    : wxControl(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_SUNKEN | wxVSCROLL)
{
    // wxAutoBufferedPaintDC in OnPaint requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The row height is measured on a sample with raised and lowered text, so that rows with such
    // markup fit. The fallback of 20 also keeps the height, a divisor in several methods, above
    // zero.
    zemHtmlHelper probe;
    probe.SetText("<sup>TESTyygg</sup>TESTyygg<sub>TESTyygg</sub>");
    m_rowHeight = probe.GetBestSize().y + 4;
    if (m_rowHeight < 8)
        m_rowHeight = 20;
    m_editor = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    m_editor->Hide();
    m_editor->Bind(wxEVT_KILL_FOCUS, &zemLanguagePageList::OnEditorKillFocus, this);
    m_editor->Bind(wxEVT_LEFT_DOWN, &zemLanguagePageList::OnEditorMouseDown, this);
    m_editor->Bind(wxEVT_LEFT_DCLICK, &zemLanguagePageList::OnEditorMouseDown, this);
    m_editor->Bind(wxEVT_KEY_DOWN, &zemLanguagePageList::OnKeyDown, this);
    m_editor->Bind(wxEVT_KEY_UP, &zemLanguagePageList::OnKeyUp, this);
    Bind(wxEVT_PAINT, &zemLanguagePageList::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &zemLanguagePageList::OnEraseBackground, this);
    for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                             wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOTION, wxEVT_MOUSEWHEEL})
        Bind(type, &zemLanguagePageList::OnMouse, this);
    for (const auto& type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &zemLanguagePageList::OnScroll, this);
    Bind(wxEVT_SIZE, &zemLanguagePageList::OnSize, this);
    Bind(wxEVT_KEY_DOWN, &zemLanguagePageList::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &zemLanguagePageList::OnKeyUp, this);
}

void zemLanguagePageList::ClearTranslations()
{
    m_rows.ClearTranslations();
    Refresh();
}

void zemLanguagePageList::SetFilter(const wxString& filter)
{
    // Committed first because the rows' SetFilter moves the selection to the first match, and the
    // typed text would then land in that row.
    CommitEdit();
    m_editor->Hide();
    m_rows.SetFilter(filter);
    m_scroll = 0;
    UpdateScrollbar();
    Refresh();
}

// Leaves the editor open, so it can run repeatedly. The text of a hidden editor is ignored.
void zemLanguagePageList::CommitEdit()
{
    if (m_editor->IsShown() && m_rows.HasSelection())
        m_rows.Commit(m_editor->GetValue());
}

bool zemLanguagePageList::CommitOpenEditor()
{
    if (!m_editor->IsShown())
        return false;
    CommitEdit();
    return true;
}

void zemLanguagePageList::UpdateScrollbar()
{
    const int content = HEADER_HEIGHT + int(m_rows.GetShownCount()) * m_rowHeight;
    const int height = GetClientSize().y;
    // One scroll step is one row. With 2000 pixels of content, a height of 500 and rows of 20, the
    // range is 75 + 2 = 77. The thumb is 1, so the last position is 76, one past the quotient,
    // which makes up for a part row lost in the division.
    if (height < content)
        SetScrollbar(wxVERTICAL, m_scroll, 1, (content - height) / m_rowHeight + 2);
    else
        SetScrollbar(wxVERTICAL, 0, 0, 0);
    PlaceEditor();
}

void zemLanguagePageList::PlaceEditor()
{
    const int w = GetClientSize().x;
    int y = HEADER_HEIGHT + (m_rows.GetSelectedIndex() - m_scroll) * m_rowHeight + 2;
    // A selected row above the visible ones puts the editor out of sight.
    if (y < 0)
        y = -m_rowHeight;
    m_editor->SetSize(w / 2 + 4, y, std::max(1, w / 2 - 8), std::max(1, m_rowHeight - 4));
}

// Scrolls just far enough to show the selected row: with 10 whole rows visible from row 0 and row
// 12 selected, m_scroll becomes 3 and rows 3 to 12 are shown.
void zemLanguagePageList::EnsureVisible()
{
    const int visible = (GetClientSize().y - HEADER_HEIGHT) / m_rowHeight;
    const int selected = m_rows.GetSelectedIndex();
    if (selected < m_scroll)
        m_scroll = selected;
    else if (selected >= m_scroll + visible)
        m_scroll = selected - visible + 1;
    else
        return;
    SetScrollPos(wxVERTICAL, m_scroll);
    PlaceEditor();
}

void zemLanguagePageList::StartEdit()
{
    zemTextListItem* row = m_rows.GetSelected();
    if (!row)
        return;
    m_openedByClick = false;
    PlaceEditor();
    if (!m_editor->IsShown())
        m_editor->Show();
    m_editor->ChangeValue(row->translated.empty() ? row->original : row->translated);
    m_editor->SelectAll();
    m_editor->SetFocus();
}

// The order matters: the text is committed while the selection still names its row, and the editor
// opens once the new row has been scrolled into view.
void zemLanguagePageList::Move(int rows)
{
    CommitEdit();
    m_rows.MoveSelection(rows);
    EnsureVisible();
    Refresh();
    StartEdit();
}

void zemLanguagePageList::OnKeyDown(wxKeyEvent& event)
{
    if (m_altCode.KeyDown(event.GetKeyCode(), event.GetModifiers(), event.GetUnicodeKey()))
        return;
    switch (event.GetKeyCode())
    {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_DOWN:
        Move(1);
        break;
    case WXK_PAGEDOWN:
        Move(5);
        break;
    case WXK_UP:
        Move(-1);
        break;
    case WXK_PAGEUP:
        Move(-5);
        break;
    case WXK_ESCAPE:
        // Hidden before it is emptied: CommitEdit skips a hidden editor, whereas an empty text in
        // a visible one would remove the row's translation.
        m_editor->Hide();
        m_editor->ChangeValue(wxString());
        break;
    default:
        event.Skip();
    }
}

void zemLanguagePageList::OnKeyUp(wxKeyEvent& event)
{
    if (!m_altCode.EndsOnKeyUp(event.GetModifiers()))
    {
        event.Skip();
        return;
    }
    wxChar character = 0;
    if (m_altCode.KeyUp(event.GetModifiers(), &character))
    {
        m_editor->WriteText(wxString(character));
        CommitEdit();
    }
}

void zemLanguagePageList::OnMouse(wxMouseEvent& event)
{
    // The press takes the focus from an open editor, which commits and hides itself; the release
    // then selects the row and opens the editor there.
    if (event.LeftDown())
        SetFocus();
    else if (event.LeftUp())
    {
        CommitEdit();
        // Unsigned, so a release in the header names no row.
        const unsigned row = unsigned(m_scroll) + unsigned(event.GetY() - HEADER_HEIGHT) / unsigned(m_rowHeight);
        if (event.GetY() >= HEADER_HEIGHT && row < m_rows.GetShownCount())
            m_rows.SetSelectedIndex(int(row));
        StartEdit();
        if (m_editor->IsShown())
        {
            // Set after StartEdit, which clears it. The place is kept in screen coordinates
            // because the second press may arrive at the editor, which has its own origin.
            m_openedByClick = true;
            m_openedAt = event.GetTimestamp();
            m_openedWhere = ClientToScreen(event.GetPosition());
        }
        Refresh();
    }
}

void zemLanguagePageList::OnEditorMouseDown(wxMouseEvent& event)
{
    // The second press of the double-click whose first click opened the
    // editor keeps what StartEdit selected, as a single click does; any
    // other press places the caret as usual.
    // GTK's own defaults where the platform names none.
    const int interval = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    const int dx = wxSystemSettings::GetMetric(wxSYS_DCLICK_X);
    const int dy = wxSystemSettings::GetMetric(wxSYS_DCLICK_Y);
    const bool secondOfOpening =
        m_openedByClick &&
        zemIsSecondClick(m_openedAt, m_openedWhere, event.GetTimestamp(), m_editor->ClientToScreen(event.GetPosition()),
                         interval > 0 ? interval : 400, wxSize(dx > 0 ? dx : 5, dy > 0 ? dy : 5));
    // Good for one press only, so a third press places the caret again.
    m_openedByClick = false;
    if (!secondOfOpening)
    {
        event.Skip();
        return;
    }
    m_editor->SetFocus();
    m_editor->SelectAll();
}

// Positions count rows, and a page is 5 rows, as with the page keys. An open editor is not closed
// but moves with its row.
void zemLanguagePageList::OnScroll(wxScrollWinEvent& event)
{
    const int range = GetScrollRange(wxVERTICAL);
    int position = m_scroll;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_TOP)
        position = 0;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        position = range;
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        position -= 1;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        position += 1;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        position -= 5;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        position += 5;
    else
        position = event.GetPosition();
    if (position < 1 || range < 1)
        position = 0;
    else if (position > range)
        position = range;
    m_scroll = position;
    SetScrollPos(wxVERTICAL, m_scroll);
    PlaceEditor();
    Refresh();
}

void zemLanguagePageList::OnSize(wxSizeEvent& event)
{
    UpdateScrollbar();
    PlaceEditor();
    Refresh();
    event.Skip();
}

void zemLanguagePageList::OnEditorKillFocus(wxFocusEvent& event)
{
    // Committed before hiding, since CommitEdit ignores a hidden editor. The Skip below lets the
    // text box do its own focus handling.
    CommitEdit();
    m_editor->Hide();
    event.Skip();
}

void zemLanguagePageList::OnPaint(wxPaintEvent&)
{
    // Built off-screen and copied at once, so scrolling and typing do not flicker.
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    const int w = size.x, h = size.y;
    auto colour = [](wxSystemColour c) { return wxSystemSettings::GetColour(c); };
    const bool enabled = IsEnabled();
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour(wxSYS_COLOUR_WINDOW)));
    dc.DrawRectangle(0, 0, w, h);

    dc.SetBrush(wxBrush(colour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(0, 0, w, HEADER_HEIGHT);
    dc.SetPen(wxPen(colour(wxSYS_COLOUR_3DLIGHT)));
    dc.DrawLine(0, 23, w, 23);
    dc.DrawLine(w / 2 - 1, 0, w / 2 - 1, 23);
    dc.SetPen(wxPen(colour(wxSYS_COLOUR_BTNHIGHLIGHT)));
    dc.DrawLine(0, 24, w, 24);
    dc.DrawLine(w / 2, 0, w / 2, 24);
    const wxString titles[] = {zemTranslate("Original Text"), zemTranslate("Translated Text")};
    for (int column = 0; column < 2; ++column)
    {
        wxDCClipper clip(dc, wxRect(column * (w / 2), 0, w / 2, HEADER_HEIGHT));
        const int x = column * (w / 2) + 8;
        // A disabled title gets a light copy one pixel down and to the right, for a sunken look;
        // disabled rows do the same with the original text.
        if (!enabled)
        {
            dc.SetTextForeground(colour(wxSYS_COLOUR_BTNHIGHLIGHT));
            dc.DrawText(titles[column], x + 1, 5);
        }
        dc.SetTextForeground(enabled ? colour(wxSYS_COLOUR_WINDOWTEXT) : colour(wxSYS_COLOUR_GRAYTEXT));
        dc.DrawText(titles[column], x, 4);
    }

    int y = HEADER_HEIGHT;
    zemHtmlHelper html;
    auto drawHtml = [&](const wxString& text, const wxColour& textColour, int x, int top, const wxRect& clipRect) {
        wxDCClipper clip(dc, clipRect);
        html.SetText(text);
        html.SetColour(textColour);
        html.Layout(w / 2 - 8);
        html.Draw(dc, x, top, w / 2 - 8);
    };
    // Starts at the scrolled row and stops past the window's lower edge, so rows out of sight cost
    // nothing. After the loop y is the lower edge of the last row drawn, where the closing line
    // goes.
    for (size_t i = size_t(std::max(0, m_scroll)); i < m_rows.GetShownCount() && y <= h; ++i, y += m_rowHeight)
    {
        const zemTextListItem& row = m_rows.GetShown(i);
        wxColour back = colour(wxSYS_COLOUR_BTNFACE), text = colour(wxSYS_COLOUR_GRAYTEXT);
        // The selection colour wins over that of a translated row. A disabled list uses one gray
        // pair for every row and leaves the translations out.
        if (enabled)
        {
            if (int(i) == m_rows.GetSelectedIndex())
                back = colour(wxSYS_COLOUR_HIGHLIGHT), text = colour(wxSYS_COLOUR_HIGHLIGHTTEXT);
            else if (!row.translated.empty())
                back = colour(wxSYS_COLOUR_INFOBK), text = colour(wxSYS_COLOUR_INFOTEXT);
            else
                back = colour(wxSYS_COLOUR_WINDOW), text = colour(wxSYS_COLOUR_WINDOWTEXT);
        }
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(back));
        dc.DrawRectangle(0, y, w, m_rowHeight);
        dc.SetPen(wxPen(colour(wxSYS_COLOUR_SCROLLBAR)));
        dc.DrawLine(0, y, w, y);
        const wxRect left(0, y, w / 2, m_rowHeight);
        if (!enabled)
            drawHtml(row.original, colour(wxSYS_COLOUR_BTNHIGHLIGHT), 9, y + 5, left);
        drawHtml(row.original, text, 8, y + 4, left);
        if (enabled && !row.translated.empty())
            drawHtml(row.translated, text, w / 2 + 8, y + 4, wxRect(w / 2, y, w / 2, m_rowHeight));
    }
    dc.SetPen(wxPen(colour(wxSYS_COLOUR_SCROLLBAR)));
    dc.DrawLine(0, y, w, y);
    dc.DrawLine(w / 2 - 1, HEADER_HEIGHT, w / 2 - 1, h);
}
