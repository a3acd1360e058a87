/*
 * Lets the user view and change a length-prefixed binary cell as a hex dump. The editing class
 * works on its own copy of the cell and does all the arithmetic between caret offsets and data
 * bytes; the dialog feeds it keys, clicks and files, then redraws the control from its HexText.
 * The text in the control is therefore output only, and a caret offset is meaningful only while
 * the control holds exactly that text. The used size lives apart from the copy until WriteTo,
 * which OnOK calls to put both into the buffer.
 */
#include "views/zemRAWCellDialog.h"

#include <algorithm>
#include <cstring>

#include <wx/button.h>
#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>

#include "common/files/zemSaveFile.h"
#include "common/plugin/zemRWBuffer.h"
#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemSaveDialog.h"
#include "common/zemCommon.h"

namespace
{
enum : int
{
    ID_HEX_VIEW = 6001,
    ID_IMPORT = 6002,
    ID_EXPORT = 6003,
    ID_RESET = 6004,
    ID_SET_USED = 6005,
};

// Gives one ASCII character per byte. The styled text control counts positions in UTF-8 bytes, so
// a character above 127 would take two positions and break the fixed column arithmetic.
wxUniChar Shown(uint8_t byte)
{
    return byte >= 32 && byte <= 126 ? wxUniChar(byte) : wxUniChar('.');
}

// Ctrl and Alt keys are the control's own commands, or control codes:
// neither types a digit or a character into the cell. Shift types capitals.
bool TypesIntoCell(const wxKeyEvent& event)
{
    return !event.HasModifiers() && !event.MetaDown();
}

int HexValue(int key)
{
    if (key >= '0' && key <= '9')
        return key - '0';
    if (key >= 'A' && key <= 'F')
        return key - 'A' + 10;
    if (key >= 'a' && key <= 'f')
        return key - 'a' + 10;
    return -1;
}

void Tell(const wxString& text)
{
    zemMessageBox(text, zemTranslate("Message"), wxOK | wxCENTRE);
}
} // namespace

// The copy has at least 4 bytes even for a narrower column, so that forming a pointer to the data
// at offset 4 stays valid. A column of 20 bytes gives a maximum of 16, one of 3 bytes gives 0. The
// used size is taken as stored and may exceed the maximum.
zemRAWCellEdit::zemRAWCellEdit(const uint8_t* cell, uint32_t columnSize)
    : m_copy(std::max<uint32_t>(columnSize, 4), 0), m_columnSize(columnSize),
      m_maxSize(columnSize >= 4 ? columnSize - 4 : 0), m_usedSize(0)
{
    if (cell)
        std::memcpy(m_copy.data(), cell, columnSize);
    if (columnSize >= 4)
        std::memcpy(&m_usedSize, m_copy.data(), 4);
}

// Missing bytes are padded with blanks so that the text column starts at 58 on a short line too.
// For offset 16 and the two bytes 41 00 the line is "00000010", a tab, "41" and "00" with their
// tabs, fourteen blank cells, a tab, "A." and the line feed: 61 characters instead of 75.
wxString zemRAWCellEdit::LineText(const uint8_t* bytes, uint32_t offset, uint32_t count)
{
    wxString hex, text;
    for (uint32_t k = 0; k < 16; ++k)
    {
        if (k < count)
        {
            hex << wxString::Format("%02X\t", unsigned(bytes[k]));
            text << Shown(bytes[k]);
        }
        else
            hex << "  \t";
    }
    return wxString::Format("%08x\t", unsigned(offset)) + hex + "\t" + text + "\n";
}

wxString zemRAWCellEdit::HexText() const
{
    wxString all;
    for (uint32_t offset = 0; offset < m_maxSize; offset += 16)
        all << LineText(m_copy.data() + 4 + offset, offset, std::min<uint32_t>(16, m_maxSize - offset));
    return all;
}

// Growing the used size takes in the bytes between as they are: with 3 bytes used, writing index 9
// makes it 10, and bytes 3 to 8 now count as used.
void zemRAWCellEdit::SetByte(uint32_t index, uint8_t value)
{
    if (index >= m_maxSize)
        return;
    m_copy[4 + index] = value;
    if (index >= m_usedSize)
        m_usedSize = index + 1;
}

bool zemRAWCellEdit::InText(int caret) const
{
    if (caret < 0)
        return false;
    const uint32_t line = uint32_t(caret / kLineLength), x = uint32_t(caret % kLineLength);
    if (uint64_t(line) * 16 >= m_maxSize)
        return false;
    const uint32_t count = std::min<uint32_t>(16, m_maxSize - line * 16);
    return x < uint32_t(kFirstText) + count + 1;
}

// A byte owns three positions, its two digits and the tab after them: x 9 to 11 is byte 0 and x 54
// to 56 is byte 15. Padding on the last line yields a number at or above the maximum and so -1.
int zemRAWCellEdit::HexByte(int caret) const
{
    if (!InText(caret))
        return -1;
    const int line = caret / kLineLength, x = caret % kLineLength;
    if (x < kFirstDigit || x > 56)
        return -1;
    const int b = 16 * line + (x - kFirstDigit) / 3;
    return uint32_t(b) < m_maxSize ? b : -1;
}

// The line feed gives -1 in both cases: on a full line x is 74, and on a short line the computed
// byte equals or exceeds the maximum.
int zemRAWCellEdit::TextByte(int caret) const
{
    if (!InText(caret))
        return -1;
    const int line = caret / kLineLength, x = caret % kLineLength;
    if (x < kFirstText || x > 73)
        return -1;
    const int b = 16 * line + x - kFirstText;
    return uint32_t(b) < m_maxSize ? b : -1;
}

// With byDigit the caret steps through both digits, as after typing: x 9 goes to 10, then to 12.
// Without it a whole byte is skipped: 9 goes to 12. From the last byte of a line the caret goes on
// to the next line within the same part, hex or text.
int zemRAWCellEdit::MoveRight(int caret, bool byDigit) const
{
    if (!InText(caret))
        return caret;
    const int line = caret / kLineLength, x = caret % kLineLength, lineStart = line * kLineLength;
    const int last = int(m_maxSize) - 1;
    int target = caret;
    if (x <= 8)
        target = lineStart + kFirstDigit;
    else if (x <= 55)
    {
        const int b = 16 * line + (x - kFirstDigit) / 3, phase = (x - kFirstDigit) % 3;
        // At the last byte the only step left is from its first to its second digit, so typing can
        // finish the byte but not run into the padding.
        if (b >= last)
        {
            if (byDigit && phase == 0 && b == last)
                target = caret + 1;
        }
        else if (x >= 54 && (!byDigit || phase == 1))
            target = lineStart + kLineLength + kFirstDigit;
        else if (phase == 0)
            target = caret + (byDigit ? 1 : 3);
        else if (phase == 1)
            target = caret + 2;
        else
            target = caret + 1;
    }
    else if (x == 73)
        target = lineStart + kLineLength + kFirstText;
    else if (!(x >= kFirstText && TextByte(caret) == last))
        target = caret + 1;
    // A target past the end, such as the line after the last one, is dropped here, so the cases
    // above need no check for it.
    return InText(target) ? target : caret;
}

// In the hex part the caret lands on a first digit: from x 12 it goes to 9, while from 13 or 14 it
// goes to 12, the start of the same byte. At the start of either part it wraps to the last byte of
// the line above.
int zemRAWCellEdit::MoveLeft(int caret) const
{
    if (!InText(caret))
        return caret;
    const int line = caret / kLineLength, x = caret % kLineLength, above = (line - 1) * kLineLength;
    int target = caret;
    if (x == kFirstText)
        target = above + 73;
    else if (x == 57 || x > kFirstText)
        target = caret - 1;
    else if (x == kFirstDigit)
        target = above + 54;
    else if (x > kFirstDigit)
    {
        const int phase = (x - kFirstDigit) % 3;
        target = caret - (phase == 0 ? 3 : phase == 1 ? 1 : 2);
    }
    else
        target = above + 73;
    return target >= kFirstDigit && InText(target) ? target : caret;
}

int zemRAWCellEdit::MoveUp(int caret) const
{
    return caret >= kLineLength && InText(caret - kLineLength) ? caret - kLineLength : caret;
}

int zemRAWCellEdit::MoveDown(int caret) const
{
    const int below = caret + kLineLength;
    if (!InText(caret) || !InText(below))
        return caret;
    // Padding in the hex part is valid text but has no byte. With a maximum of 20, moving down
    // from x 18 reaches byte 19, while from x 21 it would reach byte 20 and is refused.
    const int x = below % kLineLength;
    if (x >= kFirstDigit && x <= 56 && HexByte(below) < 0)
        return caret;
    return below;
}

// Turns a click between the parts into the nearest sensible byte: the offset column leads to the
// line's first digit, and the tabs at 56 and 57 lead to the first text character.
int zemRAWCellEdit::ClickAt(int position) const
{
    if (!InText(position))
        return -1;
    const int line = position / kLineLength, x = position % kLineLength, lineStart = line * kLineLength;
    const uint32_t count = std::min<uint32_t>(16, m_maxSize - uint32_t(line) * 16);
    if (x <= 8)
        return lineStart + kFirstDigit;
    if (x == 56 || x == 57)
        return lineStart + kFirstText;
    if (x <= 55)
    {
        const int b = HexByte(position);
        if (b < 0)
            return -1;
        // A click on the tab after a byte selects the next byte's first digit, 11 becoming 12;
        // after the last byte there is none.
        if ((x - kFirstDigit) % 3 == 2)
            return uint32_t(b) + 1 < m_maxSize ? position + 1 : -1;
        return position;
    }
    if (x == kFirstText + int(count))
        return position - 1; // the line feed
    return position;
}

// Unlike SetByte this can also shrink the used size; the bytes beyond it stay in the copy. Padding
// is limited to the maximum: byte 25 in a cell of 20 gives 20. In the offset column or between the
// parts nothing changes.
void zemRAWCellEdit::SetUsedFromCaret(int caret)
{
    if (!InText(caret))
        return;
    const int line = caret / kLineLength, x = caret % kLineLength;
    int b = -1;
    if (x >= kFirstDigit && x <= 55)
        b = 16 * line + (x - kFirstDigit) / 3;
    else if (x >= kFirstText && x <= 73)
        b = 16 * line + x - kFirstText;
    if (b >= 0)
        m_usedSize = std::min<uint32_t>(uint32_t(b) + 1, m_maxSize);
}

// The first digit replaces the high half and the second the low half: typing A over 3C gives AC at
// phase 0 and 3A at phase 1. A caret on the tab, phase 2, changes nothing.
int zemRAWCellEdit::TypeHexDigit(int caret, int digit)
{
    const int b = HexByte(caret);
    const int phase = (caret % kLineLength - kFirstDigit) % 3;
    if (b < 0 || phase == 2 || digit < 0 || digit > 15)
        return caret;
    const uint8_t old = GetByte(uint32_t(b));
    SetByte(uint32_t(b), phase == 0 ? uint8_t(digit << 4 | (old & 0x0F)) : uint8_t((old & 0xF0) | digit));
    return MoveRight(caret, true);
}

int zemRAWCellEdit::TypeChar(int caret, unsigned code)
{
    const int b = TextByte(caret);
    if (b < 0 || code > 255)
        return caret;
    SetByte(uint32_t(b), uint8_t(code));
    wxLogDebug("BUF POS: %d", b);
    return uint32_t(b) + 1 < m_maxSize ? MoveRight(caret, false) : caret;
}

void zemRAWCellEdit::Reset()
{
    m_usedSize = 0;
    std::fill(m_copy.begin(), m_copy.end(), 0);
}

// The used size becomes exactly the imported count, so it can shrink. With a maximum of 20, a file
// of 5 bytes sets 5 and leaves bytes 5 to 19 as they were; one of 30 is cut to 20.
bool zemRAWCellEdit::Import(const std::vector<uint8_t>& bytes)
{
    const bool truncated = bytes.size() > m_maxSize;
    const size_t n = truncated ? m_maxSize : bytes.size();
    std::copy(bytes.begin(), bytes.begin() + long(n), m_copy.begin() + 4);
    m_usedSize = uint32_t(n);
    return truncated;
}

std::vector<uint8_t> zemRAWCellEdit::ExportBytes() const
{
    // The stored length comes unchecked from the cell; without this limit a larger one would run
    // past the end of the copy.
    const uint32_t n = std::min(m_usedSize, m_maxSize);
    return std::vector<uint8_t>(m_copy.begin() + 4, m_copy.begin() + 4 + n);
}

void zemRAWCellEdit::WriteTo(uint8_t* cell)
{
    if (!cell)
        return;
    if (m_columnSize >= 4)
        std::memcpy(m_copy.data(), &m_usedSize, 4);
    // Uses the column size, not the copy's size: for a column of 2 bytes the copy has 4, and
    // writing them all would overrun the cell.
    std::memcpy(cell, m_copy.data(), m_columnSize);
}

zemRAWCellViewEditDlg::zemRAWCellViewEditDlg(wxWindow* parent, zemRWBuffer* buffer, int row, int column)
    : wxDialog(parent, wxID_ANY, zemTranslate("RAW Cell View/Edit"), wxDefaultPosition, wxSize(700, 540),
               wxCAPTION | wxCLOSE_BOX),
      m_buffer(buffer), m_row(row), m_column(column),
      m_edit(buffer ? buffer->GetCell(row, column) : nullptr, buffer ? buffer->GetColumnSize(uint32_t(column)) : 0)
{
    wxString name;
    if (buffer && column >= 0 && size_t(column) < buffer->GetColumns().size())
        name = buffer->GetColumns()[size_t(column)].name;

    auto* labels = new wxFlexGridSizer(2, 5, 5);
    labels->AddGrowableCol(0);
    labels->AddGrowableCol(1);
    labels->Add(new wxStaticText(this, wxID_ANY, wxString::Format(zemTranslate("Column Name: %s"), name)));
    labels->Add(new wxStaticText(this, wxID_ANY, wxString::Format(zemTranslate("Row Number: %03d"), row + 1)));
    labels->Add(new wxStaticText(this, wxID_ANY,
                                 wxString::Format(zemTranslate("Maximum Size: %03d bytes"), int(m_edit.GetMaxSize()))));
    m_usedLabel = new wxStaticText(this, wxID_ANY, wxString());
    labels->Add(m_usedLabel);

    m_hex = new wxStyledTextCtrl(this, ID_HEX_VIEW, wxDefaultPosition, wxSize(200, 200));
    m_hex->SetMinSize(wxSize(200, 200));
    const wxFont font(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE).FaceName("Courier New"));
    for (int style : {wxSTC_STYLE_DEFAULT, 0, 1, 2, 3})
        m_hex->StyleSetFont(style, font);
    m_hex->StyleSetForeground(0, wxColour(250, 40, 20));
    m_hex->StyleSetForeground(1, wxColour(70, 70, 250));
    m_hex->StyleSetForeground(2, wxColour(0, 0, 0));
    m_hex->StyleSetForeground(3, wxColour(70, 70, 70));
    m_hex->SetControlCharSymbol('.');
    m_hex->SetLayoutCache(wxSTC_CACHE_PAGE);
    m_hex->SetBufferedDraw(true);
    m_hex->SetCaretPeriod(0);
    m_hex->SetUseHorizontalScrollBar(false);
    m_hex->SetOvertype(true);
    m_hex->SetTabWidth(2);
    m_hex->Bind(wxEVT_KEY_DOWN, &zemRAWCellViewEditDlg::OnKeyDown, this);
    m_hex->Bind(wxEVT_CHAR, &zemRAWCellViewEditDlg::OnChar, this);
    m_hex->Bind(wxEVT_LEFT_DOWN, &zemRAWCellViewEditDlg::OnLeftDown, this);
    // An empty handler that doesn't call Skip keeps the event from the control, which would
    // otherwise select a whole word.
    m_hex->Bind(wxEVT_LEFT_DCLICK, [](wxMouseEvent&) {});
    // The bytes change only as the dialog types them: the control's own
    // menu, the middle button's paste and dropped text would show text that
    // OK never writes.
    m_hex->UsePopUp(wxSTC_POPUP_NEVER);
    for (const auto& type : {wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK})
        m_hex->Bind(type, [](wxMouseEvent&) {});
    m_hex->SetDropTarget(nullptr);
    m_hex->Bind(wxEVT_STC_DO_DROP, [](wxStyledTextEvent& event) { event.SetDragResult(wxDragCancel); });

    auto* usedRow = new wxBoxSizer(wxHORIZONTAL);
    usedRow->Add(new wxButton(this, ID_RESET, zemTranslate("Reset")));
    usedRow->AddStretchSpacer();
    usedRow->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Set Used Size to current position:")), 0,
                 wxALIGN_CENTRE_VERTICAL | wxRIGHT, 5);
    usedRow->Add(new wxButton(this, ID_SET_USED, zemTranslate("Set")));
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    fileRow->Add(new wxButton(this, ID_IMPORT, zemTranslate("Import File")));
    fileRow->Add(new wxButton(this, ID_EXPORT, zemTranslate("Export File")), 0, wxLEFT, 5);
    fileRow->AddStretchSpacer();
    fileRow->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(labels, 0, wxEXPAND | wxALL, 10);
    sizer->Add(m_hex, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    sizer->Add(usedRow, 0, wxEXPAND | wxALL, 10);
    sizer->Add(fileRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(sizer);
    Layout();

    Bind(wxEVT_BUTTON, &zemRAWCellViewEditDlg::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &zemRAWCellViewEditDlg::OnImportFile, this, ID_IMPORT);
    Bind(wxEVT_BUTTON, &zemRAWCellViewEditDlg::OnExportFile, this, ID_EXPORT);
    Bind(wxEVT_BUTTON, &zemRAWCellViewEditDlg::OnReset, this, ID_RESET);
    Bind(wxEVT_BUTTON, &zemRAWCellViewEditDlg::OnSetUsedSize, this, ID_SET_USED);
    UpdateUsedLabel();
    FillHexView();
    PlaceCaret(zemRAWCellEdit::kFirstDigit);
}

zemRAWCellViewEditDlg::~zemRAWCellViewEditDlg() = default;

void zemRAWCellViewEditDlg::UpdateUsedLabel()
{
    m_usedLabel->SetLabel(wxString::Format(zemTranslate("Used Size: %04d bytes"), int(m_edit.GetUsedSize())));
}

// Rebuilds the whole text, since a changed byte shows in both parts. ClearAll loses the caret, so
// it is read before and placed after; the typing handlers then place their own, which is why their
// PlaceCaret comes last.
void zemRAWCellViewEditDlg::FillHexView()
{
    const int caret = m_hex->GetCurrentPos();
    m_hex->ClearAll();
    const wxString text = m_edit.HexText();
    for (size_t start = 0; start < text.length(); start += zemRAWCellEdit::kLineLength)
    {
        const wxString line = text.Mid(start, zemRAWCellEdit::kLineLength);
        const int at = m_hex->GetLength();
        m_hex->AppendText(line);
        m_hex->StartStyling(at);
        // The three runs must cover the line exactly: 9 for offset and tab, 49 for sixteen bytes
        // and the second tab, and the rest for text and line feed. That rest is 17 on a full line
        // and 5 on a line of 4 bytes.
        m_hex->SetStyling(9, 1);
        m_hex->SetStyling(49, 2);
        m_hex->SetStyling(int(line.length()) - 58, 3);
    }
    PlaceCaret(caret);
}

// Marks the current position by selecting one character; the handlers read it back through
// GetSelectionStart. In an empty view nothing is selected.
void zemRAWCellViewEditDlg::PlaceCaret(int caret)
{
    if (caret < 0 || caret >= m_hex->GetLength())
        return;
    m_hex->SetSelection(caret, caret + 1);
    m_hex->EnsureCaretVisible();
}

void zemRAWCellViewEditDlg::OnKeyDown(wxKeyEvent& event)
{
    const int caret = m_hex->GetSelectionStart();
    int key = event.GetKeyCode();
    switch (key)
    {
    case WXK_LEFT:
        return PlaceCaret(m_edit.MoveLeft(caret));
    case WXK_RIGHT:
        return PlaceCaret(m_edit.MoveRight(caret, false));
    case WXK_UP:
        return PlaceCaret(m_edit.MoveUp(caret));
    case WXK_DOWN:
        return PlaceCaret(m_edit.MoveDown(caret));
    // Returning without Skip keeps these keys from the control, whose own editing and caret moves
    // would bypass m_edit.
    case WXK_BACK:
    case WXK_TAB:
    case WXK_RETURN:
    case WXK_ESCAPE:
    case WXK_DELETE:
    case WXK_END:
    case WXK_HOME:
    case WXK_INSERT:
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_SPACE:
    case WXK_NUMPAD_TAB:
    case WXK_NUMPAD_ENTER:
    case WXK_NUMPAD_HOME:
    case WXK_NUMPAD_END:
    case WXK_NUMPAD_BEGIN:
    case WXK_NUMPAD_INSERT:
    case WXK_NUMPAD_DELETE:
        return;
    default:
        break;
    }
    if (!TypesIntoCell(event))
        return;
    if (key >= WXK_NUMPAD0 && key <= WXK_NUMPAD9)
        key = '0' + (key - WXK_NUMPAD0);
    const int x = caret % zemRAWCellEdit::kLineLength;
    const int digit = HexValue(key);
    if (x >= zemRAWCellEdit::kFirstDigit && x <= 56)
    {
        // Key-down events report letter keys as capitals whether or not Shift is held, so 'A' to
        // 'F' covers both ways of typing.
        if (digit >= 0 && (key < 'a' || key > 'f'))
        {
            const int next = m_edit.TypeHexDigit(caret, digit);
            FillHexView();
            UpdateUsedLabel();
            PlaceCaret(next);
        }
        return;
    }
    if (x >= zemRAWCellEdit::kFirstText && x <= 73)
        event.Skip(); // comes back as a character
}

void zemRAWCellViewEditDlg::OnChar(wxKeyEvent& event)
{
    const int caret = m_hex->GetSelectionStart();
    const int x = caret % zemRAWCellEdit::kLineLength;
    if (x < zemRAWCellEdit::kFirstText || x > 73 || !TypesIntoCell(event))
        return;
    const int next = m_edit.TypeChar(caret, unsigned(event.GetUnicodeKey()));
    FillHexView();
    UpdateUsedLabel();
    PlaceCaret(next);
}

// The event isn't skipped, so that the control can't set a caret or start a selection of its own;
// the focus it would have taken must then be set by hand.
void zemRAWCellViewEditDlg::OnLeftDown(wxMouseEvent& event)
{
    m_hex->SetFocus();
    const int target = m_edit.ClickAt(m_hex->PositionFromPoint(event.GetPosition()));
    if (target >= 0)
        PlaceCaret(target);
}

void zemRAWCellViewEditDlg::OnOK(wxCommandEvent&)
{
    if (m_buffer)
        m_edit.WriteTo(m_buffer->GetCell(m_row, m_column));
    EndDialog(wxID_OK);
}

void zemRAWCellViewEditDlg::ImportFrom(const wxString& path)
{
    wxFile file;
    const wxFileOffset length = file.Open(path) ? file.Length() : wxInvalidOffset;
    if (length < 0)
    {
        Tell(zemTranslate("Unable to open file!"));
        return;
    }
    // Never more than one byte past the cell is read: that byte says the file is too big.
    std::vector<uint8_t> bytes(size_t(std::min<wxFileOffset>(length, wxFileOffset(m_edit.GetMaxSize()) + 1)));
    // An empty file skips the read and still goes to Import, which sets the used size to 0.
    if (!bytes.empty() && file.Read(bytes.data(), bytes.size()) != ssize_t(bytes.size()))
    {
        Tell(zemTranslate("Unable to open file!"));
        return;
    }
    if (m_edit.Import(bytes))
        Tell(zemTranslate("Imported File is too big for RAW Cell, has been truncated to Cell size."));
    UpdateUsedLabel();
    FillHexView();
}

bool zemRAWCellViewEditDlg::ExportTo(const wxString& path)
{
    const std::vector<uint8_t> bytes = m_edit.ExportBytes();
    if (!zemSaveBytes(path, bytes.data(), bytes.size()))
    {
        Tell(zemTranslate("Unable to create file!"));
        return false;
    }
    return true;
}

void zemRAWCellViewEditDlg::OnImportFile(wxCommandEvent&)
{
    wxFileDialog dialog(this, zemTranslate("Import File"), wxString(), wxString(), "All Files (*.*)|*.*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK)
        ImportFrom(dialog.GetPath());
}

void zemRAWCellViewEditDlg::OnExportFile(wxCommandEvent&)
{
    const wxString path = zemAskSaveTarget(this, zemTranslate("Export Data to File"), "All Files (*.*)|*.*");
    if (!path.empty())
        ExportTo(path);
}

void zemRAWCellViewEditDlg::OnReset(wxCommandEvent&)
{
    m_edit.Reset();
    UpdateUsedLabel();
    FillHexView();
}

void zemRAWCellViewEditDlg::OnSetUsedSize(wxCommandEvent&)
{
    // The bytes don't change here, so only the label is refreshed.
    m_edit.SetUsedFromCaret(m_hex->GetSelectionStart());
    UpdateUsedLabel();
}
