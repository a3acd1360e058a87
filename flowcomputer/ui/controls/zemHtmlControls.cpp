/*
 * Draws HTML text in a check box, a combo box and a drag picture, leaving layout and drawing to
 * zemHtmlHelper. The check box paints its own label and picture, and turns a click or the space
 * bar into a new state followed by an event. The combo box holds one size record per item, index
 * for index; the measure callbacks fill the records when asked, and changes to the list or a new
 * best size reset them. The drag picture creates its renderer on first use.
 */
#include "ui/controls/zemHtmlControls.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "common/html/zemHtmlHelper.h"
#include "common/plugin/zemMainCallback.h"

const char* const zemHtmlCheckbox::TICK_PICTURE = "png_16/normal/Tick16.png";
const char* const zemHtmlCheckbox::STOP_PICTURE = "png_16/normal/Stop16.png";

zemHtmlCheckbox::zemHtmlCheckbox(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                                 const wxSize& size, long style)
    : wxControl(parent, id, pos, size, style | wxBORDER_NONE, wxDefaultValidator, wxASCII_STR(wxControlNameStr)),
      m_renderer(new zemHtmlHelper())
{
    m_renderer->SetText(label);
    Bind(wxEVT_PAINT, &zemHtmlCheckbox::OnPaint, this);
    Bind(wxEVT_KEY_UP, &zemHtmlCheckbox::OnKeyUp, this);
    Bind(wxEVT_LEFT_UP, &zemHtmlCheckbox::OnLeftUp, this);
}

zemHtmlCheckbox::~zemHtmlCheckbox() = default;

void zemHtmlCheckbox::SetValue(bool value)
{
    m_value = value;
    Refresh();
}

void zemHtmlCheckbox::SetHtmlLabel(const wxString& label)
{
    m_renderer->SetText(label);
    // DoGetBestSize caches its result, so the size of the old label has to be dropped before the
    // next layout.
    InvalidateBestSize();
    Refresh();
    wxControl::SetLabel(label);
}

bool zemHtmlCheckbox::Enable(bool enable)
{
    const bool changed = wxControl::Enable(enable);
    if (changed)
        Refresh();
    return changed;
}

void zemHtmlCheckbox::Command(wxCommandEvent& event)
{
    // Any non-zero integer counts as ticked.
    m_value = event.GetInt() != 0;
    Refresh();
}

wxSize zemHtmlCheckbox::DoGetBestSize() const
{
    const wxSize label = m_renderer->GetBestSize();
    // The 18 pixels are the 16 of the box and a gap of 2. A label of 100 x 13 gives 118 x 16,
    // since a low label must not cut the box.
    const wxSize best(label.x + 18, std::max(label.y, BOX_SIZE));
    CacheBestSize(best);
    return best;
}

void zemHtmlCheckbox::GetPlacement(const wxSize& client, wxPoint* box, wxPoint* label, int* labelWidth)
{
    // Box and label are centred separately on the client height. With a height of 20 and a label
    // 13 high, the label starts at 10 - 6 = 4 and the box at 10 - 8 = 2.
    const int h = m_renderer->GetBestSize().y;
    const int labelTop = client.y / 2 - h / 2;
    const int boxTop = client.y / 2 - BOX_SIZE / 2;
    if (HasFlag(wxALIGN_RIGHT))
    {
        *box = wxPoint(client.x - BOX_SIZE, boxTop);
        *label = wxPoint(0, labelTop);
        *labelWidth = client.x - 18;
    }
    else
    {
        *box = wxPoint(0, boxTop);
        *label = wxPoint(18, labelTop);
        *labelWidth = client.x - 16;
    }
}

void zemHtmlCheckbox::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    wxPoint box, label;
    int width = 0;
    GetPlacement(GetClientSize(), &box, &label, &width);
    m_renderer->SetAlignment(HasFlag(wxALIGN_RIGHT) ? 0x200 : 0);
    if (IsEnabled())
    {
        m_renderer->SetColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
        m_renderer->Draw(dc, label.x, label.y, width);
    }
    else
    {
        // Engraved: a highlight one pixel down and right under the grey text.
        m_renderer->SetColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT));
        m_renderer->Draw(dc, label.x + 1, label.y + 1, width);
        m_renderer->SetColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        m_renderer->Draw(dc, label.x, label.y, width);
    }
    if (zemMainCallback* host = zemGetMainCallback())
    {
        // Without a host or a usable picture the label is still painted, just with no box beside
        // it.
        wxBitmap* picture = host->GetResourceBitmap(m_value ? TICK_PICTURE : STOP_PICTURE);
        if (picture && picture->IsOk())
            dc.DrawBitmap(*picture, box.x, box.y, true);
    }
    dc.SetBrush(wxNullBrush);
    dc.SetPen(wxNullPen);
}

void zemHtmlCheckbox::Toggle()
{
    // The state changes before the event goes out, because ProcessEvent runs the handlers at once
    // and they may call GetValue.
    m_value = !m_value;
    Refresh();
    wxCommandEvent event(wxEVT_CHECKBOX, GetId());
    event.SetEventObject(this);
    event.SetInt(m_value ? 1 : 0);
    GetEventHandler()->ProcessEvent(event);
}

void zemHtmlCheckbox::OnKeyUp(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_SPACE)
        Toggle();
}

void zemHtmlCheckbox::OnLeftUp(wxMouseEvent&)
{
    Toggle();
}

// ---------------------------------------------------------------------------

zemHtmlComboBox::zemHtmlComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                                 const wxSize& size, int n, const wxString choices[], long style,
                                 const wxValidator& validator, const wxString& name)
    : wxOwnerDrawnComboBox(parent, id, value, pos, size, n, choices, style, validator, name)
{
    // Choices given here bypass the insert path.
    m_sizes.clear();
    // One unmeasured record per choice, so that record i belongs to item i from the start.
    for (unsigned int i = 0; i < GetCount(); ++i)
        m_sizes.emplace_back(new ItemSize());
}

zemHtmlComboBox::zemHtmlComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                                 const wxSize& size, const wxArrayString& choices, long style,
                                 const wxValidator& validator, const wxString& name)
    : wxOwnerDrawnComboBox(parent, id, value, pos, size, choices, style, validator, name)
{
    // The base constructor fills the list before this class's DoInsertItems can be reached, so the
    // records are made here.
    m_sizes.clear();
    for (unsigned int i = 0; i < GetCount(); ++i)
        m_sizes.emplace_back(new ItemSize());
}

zemHtmlComboBox::~zemHtmlComboBox() = default;

bool zemHtmlComboBox::Enable(bool enable)
{
    const bool changed = wxOwnerDrawnComboBox::Enable(enable);
    if (changed)
        Refresh();
    return changed;
}

int zemHtmlComboBox::DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** clientData,
                                   wxClientDataType type)
{
    // The base inserts first so that GetCount includes the new items. A measure callback that
    // arrives before the records catch up finds no record and returns -1.
    const int result = wxOwnerDrawnComboBox::DoInsertItems(items, pos, clientData, type);
    const unsigned int count = GetCount();
    // Every record is measured again, so where the new ones sit does not matter.
    while (m_sizes.size() < count)
        m_sizes.emplace_back(new ItemSize());
    for (auto& size : m_sizes)
        *size = ItemSize();
    InvalidateBestSize();
    return result;
}

void zemHtmlComboBox::SetString(unsigned int index, const wxString& text)
{
    if (index < m_sizes.size())
    {
        // -1 marks a size as not measured; the next measure callback works it out from the new
        // text.
        m_sizes[index]->width = -1;
        m_sizes[index]->height = -1;
    }
    InvalidateBestSize();
    wxOwnerDrawnComboBox::SetString(index, text);
}

void zemHtmlComboBox::DoDeleteOneItem(unsigned int index)
{
    // The record goes with its item so that later records move up as the items do: after item 2 is
    // deleted, the record of item 3 is at index 2.
    if (index < m_sizes.size())
        m_sizes.erase(m_sizes.begin() + index);
    InvalidateBestSize();
    wxOwnerDrawnComboBox::DoDeleteOneItem(index);
}

void zemHtmlComboBox::DoClear()
{
    m_sizes.clear();
    InvalidateBestSize();
    wxOwnerDrawnComboBox::DoClear();
}

// Fills both sizes whichever callback asked, with 4 pixels added to each: a text of 60 x 13 is
// stored as 64 x 17. OnDrawItem uses the extra width as its left margin.
void zemHtmlComboBox::Measure(size_t item, ItemSize& size) const
{
    zemHtmlHelper renderer;
    renderer.SetText(GetString(unsigned(item)));
    const wxSize best = renderer.GetBestSize();
    size.width = best.x + 4;
    size.height = best.y + 4;
}

wxCoord zemHtmlComboBox::OnMeasureItemWidth(size_t item) const
{
    // An item without a record gets -1, which leaves its size to the base class's default.
    if (item >= m_sizes.size())
        return -1;
    ItemSize& size = *m_sizes[item];
    if (size.width != -1)
        return size.width;
    // Clearing the layout width makes the next OnMeasureItem see a different width and measure the
    // height again.
    size.layoutWidth = -1;
    Measure(item, size);
    return size.width;
}

wxCoord zemHtmlComboBox::OnMeasureItem(size_t item) const
{
    if (item >= m_sizes.size())
        return -1;
    ItemSize& size = *m_sizes[item];
    // GetBestSize may run DoGetBestSize, which resets every record. It does so in place, so the
    // reference above stays valid, and the tests below must come after this call. A best width of
    // 120 gives a layout width of 116.
    const int layout = GetBestSize().x - 4;
    if (size.layoutWidth != layout)
        size.height = -1;
    if (size.height != -1)
        return size.height;
    size.layoutWidth = layout;
    Measure(item, size);
    return size.height;
}

void zemHtmlComboBox::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int) const
{
    // A negative item means nothing is selected, so there is no text to draw.
    if (item < 0 || size_t(item) >= m_sizes.size())
        return;
    zemHtmlHelper renderer;
    renderer.SetText(GetString(unsigned(item)));
    // Taking the colour from the DC lets the HTML follow the text colour already set for this row.
    renderer.SetColour(dc.GetTextForeground());
    renderer.Layout(m_sizes[size_t(item)]->layoutWidth);
    renderer.Draw(dc, rect.x + 4, rect.y, rect.width - 4);
}

wxSize zemHtmlComboBox::DoGetBestSize() const
{
    // The base supplies the height, while the width is that of the widest item: items of 64 and 90
    // give 90. Widths are measured afresh through OnMeasureItemWidth, which never asks for the
    // best size; OnMeasureItem does, and would re-enter this method before the result is cached.
    wxSize best = wxOwnerDrawnComboBox::DoGetBestSize();
    for (auto& size : m_sizes)
        *size = ItemSize();
    int widest = 0;
    for (size_t i = 0; i < m_sizes.size(); ++i)
        widest = std::max(widest, int(OnMeasureItemWidth(i)));
    best.x = widest;
    CacheBestSize(best);
    return best;
}

// ---------------------------------------------------------------------------

zemHtmlDragImage::zemHtmlDragImage(const wxString& html, const wxCursor& cursor)
    : wxGenericDragImage(wxString(), cursor), m_html(html)
{
}

zemHtmlDragImage::~zemHtmlDragImage() = default;

// Creates the renderer once, on the first call that needs it. The const drawing methods call this
// too, which is why the member is mutable.
void zemHtmlDragImage::EnsureRenderer() const
{
    if (m_renderer)
        return;
    m_renderer.reset(new zemHtmlHelper());
    m_renderer->SetText(m_html);
    m_renderer->GetBestSize();
}

wxRect zemHtmlDragImage::GetImageRect(const wxPoint& pos) const
{
    EnsureRenderer();
    const wxSize text = m_renderer->GetBestSize();
    // Starts 10 pixels above and left of the position but ends where the text does. For position
    // (100, 50) and a text of 80 x 13 it runs from (90, 40) to (180, 63), which covers what
    // DoDrawImage paints.
    return wxRect(pos.x - 10, pos.y - 10, text.x + 10, text.y + 10);
}

bool zemHtmlDragImage::DoDrawImage(wxDC& dc, const wxPoint& pos) const
{
    EnsureRenderer();
    m_renderer->Draw(dc, pos.x, pos.y, m_renderer->GetBestSize().x);
    return true;
}

bool zemHtmlDragImage::RedrawImage(const wxPoint& oldPos, const wxPoint& newPos, bool eraseOld, bool drawNew)
{
    EnsureRenderer();
    return wxGenericDragImage::RedrawImage(oldPos, newPos, eraseOld, drawNew);
}
