/*
 * Keeps page records in a tree, each owning its children, together with their pending, shown and
 * applied check states. Create hands out a record, AddChild links it under another, and Release on
 * a record also releases its children. SetChecked sets the pending and shown states; Apply then
 * copies the pending one into the applied one.
 */
#include "common/plugin/zemPageClassInfo.h"

#include <wx/image.h>

zemPageClassInfo* CPageClassInfo::Create(int pageNumber, zemPageFactory factory, const wxString& className,
                                         const wxString& title, const wxBitmap& icon, const wxString& text3, int value,
                                         bool initiallyUnchecked)
{
    CPageClassInfo* record = new CPageClassInfo(pageNumber, factory, className, title, icon, text3, value);
    record->SetChecked(!initiallyUnchecked, true);
    return record;
}

CPageClassInfo::CPageClassInfo(int pageNumber, zemPageFactory factory, const wxString& className, const wxString& title,
                               const wxBitmap& icon, const wxString& text3, int value)
    : m_title(title), m_className(className), m_text3(text3), m_icon(icon), m_factory(factory),
      m_pageNumber(pageNumber), m_value(value)
{
}

CPageClassInfo::~CPageClassInfo()
{
    while (!m_children.empty())
    {
        zemPageClassInfo* child = m_children.back();
        // Taken off the list before its release, so the list never holds a record that is already
        // gone.
        m_children.pop_back();
        if (child)
            child->Release();
    }
}

void CPageClassInfo::Release()
{
    delete this;
}

void CPageClassInfo::AddChild(zemPageClassInfo* child)
{
    if (!child || child == this)
        return;
    m_children.push_back(child);
    // A record of another class is still listed and owned, but its parent link is left as it was.
    if (CPageClassInfo* own = dynamic_cast<CPageClassInfo*>(child))
        own->SetParent(this);
}

wxBitmap CPageClassInfo::GetBitmap(int width, int height)
{
    if (!m_icon.IsOk())
        return wxBitmap();
    if (m_icon.GetWidth() == width && m_icon.GetHeight() == height)
        return m_icon;
    // Rescale needs positive sizes, so others give an empty bitmap.
    if (width <= 0 || height <= 0)
        return wxBitmap();
    wxImage image = m_icon.ConvertToImage();
    image.Rescale(width, height, wxIMAGE_QUALITY_NORMAL);
    return wxBitmap(image);
}

void CPageClassInfo::SetChecked(bool value, bool apply)
{
    m_pending = value;
    // Without apply, the shown state returns to the applied one: SetChecked(true, false) on a new
    // record gives pending true, shown false.
    m_enabled = apply ? value : m_checked;
}

void CPageClassInfo::Apply()
{
    m_checked = m_pending;
}
