#pragma once

#include <memory>

#include "common/widgets/zemTreeListCellRenderer.h"

// Puts an HTML helper (SetText, SetBold, SetColour, SetAlignment,
// InvalidateSize, GetBestSize, Layout(width), Draw(dc, x, y, width)) behind
// the tree-list renderer interface. Install it once at start-up:
//   zemSetDefaultTreeListRendererFactory(zemMakeHtmlCellRendererFactory<zemHtmlHelper>());
template <class Helper> class zemHtmlCellRenderer : public zemTreeListCellRenderer
{
public:
    void SetText(const wxString& text) override { m_helper.SetText(text); }
    void SetBold(bool bold) override { m_helper.SetBold(bold); }
    void SetColour(const wxColour& colour) override { m_helper.SetColour(colour); }
    void SetAlignment(int flags) override { m_helper.SetAlignment(flags); }
    void InvalidateSize() override { m_helper.InvalidateSize(); }
    wxSize GetBestSize() override { return m_helper.GetBestSize(); }
    // The helper caches (width, height) as its best size when laid out.
    int Layout(int width) override
    {
        m_helper.Layout(width);
        return m_helper.GetBestSize().y;
    }
    void Draw(wxDC& dc, int x, int y, int width) override { m_helper.Draw(dc, x, y, width); }

    Helper& GetHelper() { return m_helper; }

private:
    Helper m_helper;
};

template <class Helper> zemTreeListRendererFactory zemMakeHtmlCellRendererFactory()
{
    return [] { return std::unique_ptr<zemTreeListCellRenderer>(new zemHtmlCellRenderer<Helper>()); };
}
