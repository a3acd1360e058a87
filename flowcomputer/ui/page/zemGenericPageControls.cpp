/*
 * Windows that each show the value of one id and write it back, plus the tab control and folding
 * panel that hold further rows. Extract brings the id's value into the window and remembers what
 * it showed; Store writes it back unless the page is read-only, and several controls also skip a
 * value the user left alone. A choice, click or toggle goes from the window through Store into the
 * id, and only then to the page's RefreshControls, which may run Extract on the very control that
 * started it. Numbers typed into a field wait for a later Store, while typed text is written at
 * once. Picking a unit in a combo box also converts the numbers that depend on it.
 */
#include <wx/bmpbuttn.h>
#include <wx/gbsizer.h>
#include <wx/menu.h>
#include <wx/statbox.h>
#include <wx/wupdlock.h>

#include "common/files/zemTextCodec.h"
#include "common/html/zemHtmlStaticText.h"
#include "common/plugin/zemMainCallback.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "ids/zemIdLists.h"
#include "ids/zemUnitConversion.h"
#include "ui/page/zemGenericPage.h"
#include "ui/page/zemNotSetCover.h"
#include "unit/zemFlowComputer.h"

namespace
{
// Text fields write through while the user types; a refresh that one of
// them starts must not write again while it extracts the others.
bool g_textWriteThrough = true;

// Id flag: the value chosen for this id is the unit of other ids, so a new choice converts them.
constexpr uint64_t FLAG_SELECTS_UNITS = 0x1000000;
// Id flag: the number stays as it is when its unit changes, although its rows are still stored
// first.
constexpr uint64_t FLAG_KEEPS_VALUE = 0x80000000u;

// Decides how a value without a list entry is written out: the 32 bits of -1 read as 4294967295
// for these types.
bool IsUnsignedType(uint32_t type)
{
    return type == ZEM_TYPE_UCHAR || type == ZEM_TYPE_USHORT || type == ZEM_TYPE_ULONG;
}

wxBitmap Picture(const char* name)
{
    // With no host or no usable picture a 16 by 16 bitmap takes its place, so the buttons are
    // built with a valid bitmap either way.
    zemMainCallback* host = zemGetMainCallback();
    wxBitmap* bitmap = host ? host->GetResourceBitmap(name) : nullptr;
    return bitmap && bitmap->IsOk() ? *bitmap : wxBitmap(16, 16);
}

// The id's string as at most 40 UTF-16 units, up to its first terminator.
wxString ReadIdString(zemIdType* id)
{
    char16_t units[ZEM_ID_STRING_UNITS] = {};
    id->GetValue()->GetString(units);
    size_t n = 0;
    // The index is tested before the unit is read: a string that fills the whole array has no
    // terminator to stop at.
    while (n < ZEM_ID_STRING_UNITS && units[n])
        ++n;
    return zemFromUtf16(units, n);
}

void WriteIdString(zemIdType* id, const wxString& text)
{
    // The array starts uninitialised, so MakeIdString has to set every unit that SetString will
    // read.
    char16_t units[ZEM_ID_STRING_UNITS];
    MakeIdString(text, units);
    id->GetValue()->SetString(units);
}
} // namespace

// ---------------------------------------------------------------------------

zemGenericPage::zemGenericTabCtrl::zemGenericTabCtrl(wxWindow* parent)
    : wxNotebook(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, TAB_CTRL_NAME), GenericPageControl(nullptr)
{
}

// Builds two nested windows: the notebook owns the outer page, whose box sizer keeps a margin of
// 10 around the container. Rows belong in the returned container, because the outer page's sizer
// holds nothing else.
zemContainerWnd* zemGenericPage::zemGenericTabCtrl::AddTabPage(const wxString& title)
{
    wxWindow* page = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    zemContainerWnd* container = new zemContainerWnd(page);
    AddPage(page, title, false);
    container->SetSizer(zemContainerWnd::NewGrid());
    wxBoxSizer* box = new wxBoxSizer(wxVERTICAL);
    box->Add(container, 1, wxEXPAND | wxALL, 10);
    page->SetSizer(box);
    // Both windows take the colour, since the margin belongs to the outer page and would otherwise
    // stand out as a frame around the container.
    const wxColour background = zemContainerWnd::ThemeBackground(this);
    page->SetBackgroundColour(background);
    container->SetBackgroundColour(background);
    return container;
}

// ---------------------------------------------------------------------------

const char* const zemGenericPage::zemGenericRolldownPanel::PLUS_PICTURE = "png_16/normal/Plus16.png";
const char* const zemGenericPage::zemGenericRolldownPanel::MINUS_PICTURE = "png_16/normal/Minus16.png";

// Starts collapsed without looking at the id: the plus pictures and the hidden content agree until
// Extract or a toggle changes both. The header grid has button, title and button in row 0, and the
// content across all three columns in row 1.
zemGenericPage::zemGenericRolldownPanel::zemGenericRolldownPanel(wxWindow* parent, const wxString& title, zemIdType* id,
                                                                 uint32_t expandedValue, uint32_t collapsedValue)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, ROLLDOWN_NAME),
      GenericPageControl(id), m_kept(expandedValue, collapsedValue)
{
    wxStaticBoxSizer* frame = new wxStaticBoxSizer(wxVERTICAL, this, wxString());
    wxGridBagSizer* header = new wxGridBagSizer(2, 5);
    m_left = new wxBitmapButton(this, wxID_ANY, Picture(PLUS_PICTURE));
    header->Add(m_left, wxGBPosition(0, 0), wxGBSpan(1, 1), 0, 0);
    m_title = new zemHtmlStaticText(this, wxID_ANY, "<B>" + title + "</B>", wxDefaultPosition, wxDefaultSize,
                                    wxALIGN_CENTRE_HORIZONTAL);
    header->Add(m_title, wxGBPosition(0, 1), wxGBSpan(1, 1), wxEXPAND | wxLEFT | wxRIGHT, 5);
    m_right = new wxBitmapButton(this, wxID_ANY, Picture(PLUS_PICTURE));
    header->Add(m_right, wxGBPosition(0, 2), wxGBSpan(1, 1), wxALIGN_RIGHT, 0);
    // Two windows again: m_content is the one shown and hidden, m_inner inside it takes the rows.
    // Hiding m_content therefore removes the rows together with their margin of 10.
    m_content = new zemContainerWnd(this);
    header->Add(m_content, wxGBPosition(1, 0), wxGBSpan(1, 3), wxEXPAND, 0);
    // Column 1 takes the spare width, which keeps the second button at the right edge; row 1 gives
    // the spare height to the content.
    header->AddGrowableCol(1, 0);
    header->AddGrowableRow(1, 0);
    m_left->Bind(wxEVT_BUTTON, &zemGenericRolldownPanel::OnToggle, this);
    m_right->Bind(wxEVT_BUTTON, &zemGenericRolldownPanel::OnToggle, this);
    m_inner = new zemContainerWnd(m_content);
    m_inner->SetSizer(zemContainerWnd::NewGrid());
    wxBoxSizer* box = new wxBoxSizer(wxVERTICAL);
    box->Add(m_inner, 1, wxEXPAND | wxALL, 10);
    m_content->SetSizer(box);
    m_content->Hide();
    frame->Add(header, 1, wxEXPAND | wxALL, 5);
    SetSizer(frame);
    wxPanel::Layout();
}

wxSize zemGenericPage::zemGenericRolldownPanel::DoGetBestSize() const
{
    return m_best.Get([this]() { return wxPanel::DoGetBestSize(); });
}

void zemGenericPage::zemGenericRolldownPanel::DoSetSize(int x, int y, int width, int height, int sizeFlags)
{
    // Repeats records each placing it does not skip, so it must be asked exactly once per call.
    if (!m_place.Repeats(this, x, y, width, height, sizeFlags))
        wxPanel::DoSetSize(x, y, width, height, sizeFlags);
}

bool zemGenericPage::zemGenericRolldownPanel::IsExpanded() const
{
    // The content's own shown state is the only record of being expanded. IsShown ignores hidden
    // parents, so a panel on a tab that is not selected still answers correctly.
    return m_content->IsShown();
}

void zemGenericPage::zemGenericRolldownPanel::ShowPictures(const char* picture)
{
    m_left->SetBitmapLabel(Picture(picture));
    m_right->SetBitmapLabel(Picture(picture));
}

// Folding changes the panel's height and so moves whatever lies around it; the whole page is laid
// out when there is one, the panel alone otherwise.
void zemGenericPage::zemGenericRolldownPanel::LayoutPage()
{
    if (m_page)
        m_page->Layout();
    else
        wxPanel::Layout();
}

// Like Expand, this changes only the window and leaves id and m_kept alone, so Extract can use it
// without the change counting as the user's.
void zemGenericPage::zemGenericRolldownPanel::Collapse()
{
    m_content->Hide();
    ShowPictures(PLUS_PICTURE);
    LayoutPage();
}

void zemGenericPage::zemGenericRolldownPanel::Expand()
{
    m_content->Show();
    ShowPictures(MINUS_PICTURE);
    LayoutPage();
}

void zemGenericPage::zemGenericRolldownPanel::OnToggle(wxCommandEvent&)
{
    if (IsExpanded())
        Collapse();
    else
        Expand();
    // Must come before Store, which writes nothing while a foreign value is being kept. With 1 for
    // expanded and 0 for collapsed, an id holding 7 shows collapsed; the first toggle expands the
    // panel, ends the keeping and stores 1.
    m_kept.Changed();
    // A panel without an id only folds: there is nothing to store and no row can depend on it.
    if (m_id && m_page)
    {
        Store();
        m_page->RefreshControls(m_id);
    }
}

void zemGenericPage::zemGenericRolldownPanel::Extract()
{
    if (!m_id)
        return;
    if (m_kept.Show(m_id->GetValue()->GetUInt()))
        Expand();
    else
        Collapse();
}

void zemGenericPage::zemGenericRolldownPanel::Store()
{
    if (MayStore() && !m_kept.Keeps())
        m_id->GetValue()->SetUInt(m_kept.Read(IsExpanded()));
}

// ---------------------------------------------------------------------------

const wxColour zemGenericPage::zemGenericNumEdit::INVALID_COLOUR(192, 255, 255);
const wxColour zemGenericPage::zemGenericNumEdit::WRONG_COLOUR(255, 192, 192);

// The id must not be null: its value is read already in the initialiser list, so the "not set"
// cover is right before the first Extract. The text itself stays empty until then.
zemGenericPage::zemGenericNumEdit::zemGenericNumEdit(wxWindow* parent, zemIdType* id, double minimum, double maximum,
                                                     const wxString& format)
    : zemLimitedTextCtrl(parent, wxID_ANY, 100), GenericPageControl(id), m_minimum(minimum), m_maximum(maximum),
      m_format(format), m_invalid(id->GetValue()->GetDouble() == zemNumberText::INVALID_VALUE)
{
    SetToolTip(id->GetDisplayName());
    Bind(wxEVT_TEXT, &zemGenericNumEdit::OnTextChanged, this);
    Bind(wxEVT_CONTEXT_MENU, &zemGenericNumEdit::OnContextMenu, this);
    Bind(wxEVT_LEFT_DOWN, &zemGenericNumEdit::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &zemGenericNumEdit::OnMouse, this);
    // The middle button pastes.
    Bind(wxEVT_MIDDLE_DOWN, &zemGenericNumEdit::OnMouse, this);
    Bind(wxEVT_KEY_DOWN, &zemGenericNumEdit::OnKey, this);
    Bind(wxEVT_MENU, &zemGenericNumEdit::OnSetToDefault, this, ID_SET_TO_DEFAULT);
    Bind(wxEVT_MENU, &zemGenericNumEdit::OnInvalidate, this, ID_INVALIDATE);
    // The lambda reads m_invalid each time it is called, so the cover follows later changes
    // without being told.
    zemCoverWhenNotSet(this, [this]() { return m_invalid; });
}

bool zemGenericPage::zemGenericNumEdit::MayInvalidate() const
{
    return (m_id->GetEditWords().word[0] & 0x2) != 0;
}

void zemGenericPage::zemGenericNumEdit::Extract()
{
    const double v = m_id->GetValue()->GetDouble();
    m_invalid = v == zemNumberText::INVALID_VALUE;
    // A "not set" id leaves a formatted zero here, which is what "Set to default" then brings up;
    // otherwise it is the number just read.
    m_remembered = zemNumberText::Format(m_format, m_invalid ? 0 : v);
    const wxString shown = m_invalid ? wxString(zemNumberText::INVALID_TEXT) : m_remembered;
    m_shownText = shown;
    m_shownValue = v;
    m_extracted = true;
    // The colour follows from the text set here; no text event reads it back
    // (a page reload sets hundreds of fields).
    ShowStored(shown);
    ShowColourOf(shown);
}

// The order of the cases matters. "Not set" comes first because its text is no number, then the
// untouched text, then the emptied field, and only what remains is parsed.
void zemGenericPage::zemGenericNumEdit::Store()
{
    if (!MayStore())
        return;
    if (m_invalid)
    {
        m_id->GetValue()->SetDouble(zemNumberText::INVALID_VALUE);
        return;
    }
    // A field left as it was shown keeps the number it showed, which its
    // format may have rounded; the id may have been set "not set" since.
    if (m_extracted && wxTextCtrl::GetValue() == m_shownText)
    {
        // If 12.3456 was shown as 12.35 and the id was set "not set" behind the field, 12.3456
        // goes back, not the rounded 12.35. In any other case the id is not written at all.
        if (m_id->GetValue()->GetDouble() == zemNumberText::INVALID_VALUE)
            m_id->GetValue()->SetDouble(m_shownValue);
        return;
    }
    if (IsEmptyNotSet(wxTextCtrl::GetValue()))
    {
        m_id->GetValue()->SetDouble(zemNumberText::INVALID_VALUE);
        return;
    }
    // A text that is no number is left for validation to report; storing it
    // as 0 would lose the value the id holds.
    double v = 0;
    if (zemNumberText::Parse(wxTextCtrl::GetValue(), &v))
        m_id->GetValue()->SetDouble(v);
}

bool zemGenericPage::zemGenericNumEdit::IsEmptyNotSet(const wxString& text) const
{
    // Trim changes the string it is called on, hence the copy. A text of nothing but spaces counts
    // as empty too.
    return m_emptyMeansNotSet && wxString(text).Trim(true).Trim(false).empty();
}

// Applies the same exceptions and the same check as WantedBackground, so a field is refused
// exactly when its current text calls for the light red background. Keep the two in step.
bool zemGenericPage::zemGenericNumEdit::Validate()
{
    if (m_invalid || IsEmptyNotSet(wxTextCtrl::GetValue()))
        return true;
    const zemNumberText::Check check = zemNumberText::CheckText(wxTextCtrl::GetValue(), m_minimum, m_maximum);
    if (check == zemNumberText::OK)
        return true;
    zemMessageBox(zemNumberText::Message(check, m_minimum, m_maximum), wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
    return false;
}

// Reads the text and not the id, so it follows unsaved typing, but also gives the rounded number:
// 12.35 where the id holds 12.3456.
double zemGenericPage::zemGenericNumEdit::GetValue()
{
    return m_invalid ? zemNumberText::INVALID_VALUE : zemNumberText::LeadingValue(wxTextCtrl::GetValue());
}

// wxNullColour stands for the control's default background, so going back to it removes an earlier
// colour.
wxColour zemGenericPage::zemGenericNumEdit::WantedBackground(const wxString& text) const
{
    // An id the user may set "not set" is light cyan whenever its text is
    // no wrong number.
    const wxColour plain = MayInvalidate() ? INVALID_COLOUR : wxNullColour;
    if (m_invalid || IsEmptyNotSet(text))
        return plain;
    if (zemNumberText::CheckText(text, m_minimum, m_maximum) != zemNumberText::OK)
        return WRONG_COLOUR;
    return plain;
}

void zemGenericPage::zemGenericNumEdit::ShowColourOf(const wxString& text)
{
    // The field draws its new text itself; only a new colour needs a repaint.
    if (SetBackgroundColour(WantedBackground(text)))
        Refresh();
}

void zemGenericPage::zemGenericNumEdit::OnTextChanged(wxCommandEvent& event)
{
    // Text that reached a "not set" field by another road (a drop) is the
    // user's: the field shows and stores it.
    if (m_invalid && MayStore() && wxTextCtrl::GetValue() != zemNumberText::INVALID_TEXT)
        m_invalid = false;
    ShowColourOf(wxTextCtrl::GetValue());
    event.Skip();
}

// A read-only page offers the edit commands only. A "not set" field offers nothing but the way
// back, even if its id could not be invalidated by the user; otherwise "Invalidate" goes above the
// edit commands when the id allows it.
std::vector<std::pair<int, wxString>> zemGenericPage::zemGenericNumEdit::GetMenuEntries()
{
    if (!MayStore())
        return EditMenuEntries();
    if (m_invalid)
        return {{ID_SET_TO_DEFAULT, zemTranslate("Set to default")}};
    std::vector<std::pair<int, wxString>> entries;
    if (MayInvalidate())
    {
        entries.push_back({ID_INVALIDATE, zemTranslate("Invalidate")});
        entries.push_back({0, wxString()});
    }
    const std::vector<std::pair<int, wxString>> edit = EditMenuEntries();
    entries.insert(entries.end(), edit.begin(), edit.end());
    return entries;
}

std::vector<std::pair<int, wxString>> zemGenericPage::zemGenericNumEdit::EditMenuEntries()
{
    std::vector<std::pair<int, wxString>> entries;
    // The casts give the list a single element type, as the stock ids are enumerators and the
    // separator's 0 is an int.
    for (int command :
         {int(wxID_UNDO), 0, int(wxID_CUT), int(wxID_COPY), int(wxID_PASTE), int(wxID_CLEAR), 0, int(wxID_SELECTALL)})
        entries.push_back({command, command ? wxGetStockLabel(command) : wxString()});
    return entries;
}

void zemGenericPage::zemGenericNumEdit::PopupEntries(wxTextCtrl* field,
                                                     const std::vector<std::pair<int, wxString>>& entries)
{
    wxMenu menu;
    for (const auto& entry : entries)
    {
        if (entry.first == 0)
        {
            menu.AppendSeparator();
            continue;
        }
        menu.Append(entry.first, entry.second);
    }
    // Commands the menu does not hold are left alone.
    auto enable = [&menu](int command, bool state) {
        if (menu.FindItem(command))
            menu.Enable(command, state);
    };
    enable(wxID_UNDO, field->CanUndo());
    enable(wxID_CUT, field->CanCut());
    enable(wxID_COPY, field->CanCopy());
    enable(wxID_PASTE, field->CanPaste());
    // Clearing needs what cutting needs, a selection in an editable field, so it shares that test.
    enable(wxID_CLEAR, field->CanCut());
    // PopupMenu returns only once the menu is closed, so the menu can live on the stack. A chosen
    // command arrives at the field as wxEVT_MENU, where a number field has its own two commands
    // bound.
    field->PopupMenu(&menu);
}

void zemGenericPage::zemGenericNumEdit::OnContextMenu(wxContextMenuEvent&)
{
    // The event is not skipped, which keeps the text control's own context menu from opening.
    PopupEntries(this, GetMenuEntries());
}

void zemGenericPage::zemGenericNumEdit::OnInvalidate(wxCommandEvent&)
{
    // Taken before the text is overwritten and put into m_remembered only at the end: an Extract
    // during the refresh sets m_remembered to a formatted zero. This way "Set to default" brings
    // back 12.5 and not 0.
    const wxString saved = wxTextCtrl::GetValue();
    SetValue(zemNumberText::INVALID_TEXT);
    m_invalid = true;
    // The text event of SetValue came while m_invalid was still false and coloured the field as if
    // this were typed text, so the colour is worked out again.
    SetBackgroundColour(WantedBackground(wxTextCtrl::GetValue()));
    Store();
    if (m_page)
        m_page->RefreshControls(m_id);
    m_remembered = saved;
}

void zemGenericPage::zemGenericNumEdit::OnSetToDefault(wxCommandEvent&)
{
    // Cleared before Store, which would otherwise write "not set" once more.
    m_invalid = false;
    // A copy is needed because an Extract during the refresh overwrites m_remembered.
    const wxString remembered = m_remembered;
    SetValue(remembered);
    Store();
    if (m_page)
        m_page->RefreshControls(m_id);
    // The refresh may have replaced the text by its formatted form, for example 12.5 by 12.50; the
    // user gets back the text as it was typed.
    SetValue(remembered);
    m_remembered = remembered;
}

void zemGenericPage::zemGenericNumEdit::LeaveInvalid()
{
    // OnSetToDefault does not look at its event, so an empty one will do.
    wxCommandEvent none;
    OnSetToDefault(none);
}

void zemGenericPage::zemGenericNumEdit::OnMouse(wxMouseEvent& event)
{
    // A read-only page's "not set" stays shown: the field takes no typing.
    if (m_invalid && MayStore())
        LeaveInvalid();
    // The control still handles the click, by now on the restored number, so the caret or a
    // middle-button paste lands in that text.
    event.Skip();
}

void zemGenericPage::zemGenericNumEdit::OnKey(wxKeyEvent& event)
{
    // Only a key that changes the text leaves "not set": tabbing through a
    // page must not turn its "not set" values into 0.
    if (m_invalid && MayStore() &&
        zemNumberText::KeyChangesText(event.GetKeyCode(), int(event.GetUnicodeKey()), event.ControlDown(),
                                      event.AltDown(), event.ShiftDown()))
    {
        LeaveInvalid();
        // With the restored number selected, the key about to be handled replaces it: typing 7
        // over a remembered 12.5 gives 7, not 12.57 or 712.5.
        SelectAll();
    }
    event.Skip();
}

// ---------------------------------------------------------------------------

zemGenericPage::zemGenericTextEdit::zemGenericTextEdit(wxWindow* parent, zemIdType* id, const wxString& format)
    : zemLimitedTextCtrl(parent, wxID_ANY, MAX_LENGTH), GenericPageControl(id), m_format(format)
{
    SetToolTip(id->GetDisplayName());
    Bind(wxEVT_TEXT, &zemGenericTextEdit::OnTextChanged, this);
}

void zemGenericPage::zemGenericTextEdit::Extract()
{
    ShowStored(ReadIdString(m_id));
}

void zemGenericPage::zemGenericTextEdit::Store()
{
    // A text left alone keeps the id's units as they are, also those
    // behind its terminator.
    if (MayStore() && IsEdited())
        WriteIdString(m_id, wxTextCtrl::GetValue());
}

void zemGenericPage::zemGenericTextEdit::OnTextChanged(wxCommandEvent& event)
{
    // An edit returns the field to its default background. The result tells whether the colour
    // changed, and only then is a repaint asked for.
    const bool recoloured = SetBackgroundColour(wxNullColour);
    // Focus tells the user's typing from text set by the program, which must not be written
    // through.
    if (HasFocus() && MayStore() && g_textWriteThrough)
    {
        g_textWriteThrough = false;
        WriteIdString(m_id, wxTextCtrl::GetValue());
        m_page->RefreshControls(m_id);
        // Switched on again only after the refresh has returned, since text events raised by
        // setting other fields are handled before that.
        g_textWriteThrough = true;
    }
    if (recoloured)
        Refresh();
    event.Skip();
}

// ---------------------------------------------------------------------------

zemGenericPage::zemGenericComboBox::zemGenericComboBox(wxWindow* parent, zemIdType* id, wxWindowID windowId,
                                                       const int32_t* items)
    : zemCodedList<zemHtmlComboBox>(parent, windowId, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                    wxCB_READONLY),
      GenericPageControl(id)
{
    SetToolTip(id->GetDisplayName());
    // Without a manager the entries have no text, but their codes are still added and the values
    // still work.
    zemFCIdManager* ids = id->GetManager();
    {
        // Holds back repainting while entries are added; the inner block ends the lock before the
        // constructor goes on.
        wxWindowUpdateLocker frozen(this);
        for (const zemChoiceItem& item : zemChoiceItems::ForId(*id, items))
            AppendCode(ids ? ids->GetText(item.textId) : wxString(), item.value);
    }
    Bind(wxEVT_COMBOBOX, &zemGenericComboBox::OnSelected, this);
}

void zemGenericPage::zemGenericComboBox::Extract()
{
    const int32_t v = m_id->GetValue()->GetInt();
    std::vector<zemChoiceItem> items;
    // The entry for a foreign value is left out, or a value kept earlier would pass for one of the
    // offered items. The index found here is also used as a list position, which requires the
    // offered items to stand before that entry.
    for (unsigned i = 0; i < GetCount(); ++i)
        if (!IsKeptEntry(int(i)))
            items.push_back({0, int32_t(zemKeptCodeEntry::CodeOf(GetClientData(i)))});
    const int found = zemChoiceItems::SelectionFor(items, v);
    // A selection the list already shows is not made again (a choice made
    // in the list refreshes its own row).
    if (found < 0 || GetSelection() != found)
        ShowCodeAt(found, v, IsUnsignedType(m_id->GetType()) ? wxString::Format("%u", uint32_t(v)) : wxString());
    m_remembered = v;
    m_rememberedOffered = found >= 0;
}

void zemGenericPage::zemGenericComboBox::Store()
{
    if (!MayStore())
        return;
    m_id->GetValue()->SetInt(int32_t(GetCode(0)));
}

double zemGenericPage::zemGenericComboBox::GetValue()
{
    // The step through uint32_t makes a negative code a large positive number: -1 reads as
    // 4294967295. Comparisons with this value have to expect that.
    return double(uint32_t(GetCode(0)));
}

std::vector<zemIdType*> zemGenericPage::zemGenericComboBox::GetUnitDependentIds()
{
    zemFCIdManager* ids = m_id->GetManager();
    if (!ids || !(m_id->GetFlags() & FLAG_SELECTS_UNITS))
        return {};
    zemIdFilter filter;
    filter.includeLow = 1;
    return ids->GetIdLists().GetUnitDependants(filter, m_id);
}

void zemGenericPage::zemGenericComboBox::OnSelected(wxCommandEvent& event)
{
    // The id must hold the new unit before the loop, because ConvertToSelected converts to
    // whatever the id selects; the old unit survives only in m_remembered.
    Store();
    // A read-only page converts nothing either.
    if (MayStore())
    {
        for (zemIdType* dependant : GetUnitDependentIds())
        {
            std::vector<GenericPageRow*> rows;
            // FindControls also returns rows that merely depend on the id through a condition;
            // only rows that edit it themselves are stored and shown again.
            for (GenericPageRow* row : m_page->FindControls(dependant))
                if (row->id == dependant && row->GetControl())
                    rows.push_back(row);
            // Brings unsaved typing into the id while the old unit still applies. If 10 was typed
            // over a stored 8, the 10 is converted; without this step the 8 would be, and the 10
            // lost. An untouched field keeps its unrounded number as the starting point.
            for (GenericPageRow* row : rows)
                row->GetControl()->Store();
            // A value no item carries names no unit: nothing converts from or to it.
            if ((dependant->GetFlags() & FLAG_KEEPS_VALUE) || !m_rememberedOffered || ShowsKeptCode())
                continue;
            // Only the low byte of the remembered value names the old unit: 258 (0x102) would give
            // 2.
            const double converted = zemUnitConversion::ConvertToSelected(*m_id, uint8_t(m_remembered & 0xFF),
                                                                          dependant->GetValue()->GetDouble());
            dependant->GetValue()->SetDouble(converted);
            for (GenericPageRow* row : rows)
                row->GetControl()->Extract();
        }
    }
    // Updated after the loop, which still needed the old unit, so the next choice converts from
    // this one.
    m_remembered = int32_t(GetCode(0));
    m_rememberedOffered = GetSelection() >= 0 && !ShowsKeptCode();
    if (m_page)
        m_page->RefreshControls(m_id);
    event.Skip();
}

// ---------------------------------------------------------------------------

zemGenericPage::zemGenericIDComboBox::zemGenericIDComboBox(zemIdChooser* chooser, zemIdType* id)
    : GenericPageControl(id), m_chooser(chooser)
{
}

void zemGenericPage::zemGenericIDComboBox::Extract()
{
    // A value that names no id is shown as the none id of the unit's manager, provided the page
    // has a unit.
    zemIdType* named = m_id->GetValue()->GetId();
    if (!named && m_page && m_page->GetUnit())
        named = m_page->GetUnit()->GetIdManager()->GetNoneId();
    m_chooser->SetSelectedId(named);
    // Read back from the chooser, which may be unable to show the id it was given. Store compares
    // against this answer, so such an id is not overwritten just because the chooser shows
    // something else.
    m_shown = m_chooser->GetSelectedId();
    m_extracted = true;
}

void zemGenericPage::zemGenericIDComboBox::Store()
{
    zemIdType* chosen = m_chooser->GetSelectedId();
    // Before the first Extract there is nothing to compare with, so the choice is written as it
    // stands.
    if (!MayStore() || (m_extracted && chosen == m_shown))
        return;
    m_id->GetValue()->SetId(chosen);
    // The stored choice becomes the new reference, and a second Store without another pick writes
    // nothing.
    m_shown = chosen;
    m_extracted = true;
}

wxString zemGenericPage::zemGenericIDComboBox::GetText()
{
    zemIdType* chosen = m_chooser->GetSelectedId();
    return chosen ? zemIdFormat::GetFullName(*chosen) : wxString();
}

void zemGenericPage::zemGenericIDComboBox::OnSelected(wxCommandEvent& event)
{
    Store();
    if (m_page)
        m_page->RefreshControls(m_id);
    event.Skip();
}

// ---------------------------------------------------------------------------

zemGenericPage::zemGenericCheckbox::zemGenericCheckbox(wxWindow* parent, zemIdType* id, const wxString& label,
                                                       uint32_t checkedValue, uint32_t uncheckedValue)
    : zemHtmlCheckbox(parent, wxID_ANY, label), GenericPageControl(id), m_kept(checkedValue, uncheckedValue)
{
    SetToolTip(id->GetDisplayName());
    Bind(wxEVT_CHECKBOX, &zemGenericCheckbox::OnClicked, this);
}

void zemGenericPage::zemGenericCheckbox::Extract()
{
    // The cast lets a value read as -1 match a checked or unchecked value of 0xFFFFFFFF.
    SetValue(m_kept.Show(uint32_t(m_id->GetValue()->GetInt())));
}

void zemGenericPage::zemGenericCheckbox::Store()
{
    if (MayStore() && !m_kept.Keeps())
        m_id->GetValue()->SetUInt(m_kept.Read(zemHtmlCheckbox::GetValue()));
}

void zemGenericPage::zemGenericCheckbox::OnClicked(wxCommandEvent& event)
{
    // Has to precede Store. With 1 for checked and 0 for unchecked, an id holding 5 shows
    // unchecked and stays 5 through any Store; the first click checks the box, ends the keeping
    // and stores 1.
    m_kept.Changed();
    Store();
    if (m_page)
        m_page->RefreshControls(m_id);
    event.Skip();
}
