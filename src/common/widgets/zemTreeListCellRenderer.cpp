/*
 * Measures and draws plain cell text, and keeps a bounded pool of renderers so that repeated texts
 * need no new measurement. A renderer measures at the first size request and keeps the result
 * until its text or weight changes or the size is invalidated. The installed factory decides which
 * kind of renderer a new control gets. Cells with the same text and weight share one renderer, so
 * colour and alignment have to be set before each drawing.
 */
#include "common/widgets/zemTreeListCellRenderer.h"

#include "common/html/zemHtmlCellRenderer.h"
#include "common/html/zemHtmlHelper.h"

#include <wx/dcmemory.h>
#include <wx/settings.h>

namespace
{
zemTreeListRendererFactory& DefaultFactory()
{
    static zemTreeListRendererFactory factory;
    return factory;
}

wxFont CellFont(bool bold)
{
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    if (bold)
        font.SetWeight(wxFONTWEIGHT_BOLD);
    return font;
}

wxSize MeasureWithGuiFont(const wxString& text, bool bold)
{
    wxMemoryDC dc;
    dc.SetFont(CellFont(bold));
    wxCoord w = 0, h = 0;
    dc.GetMultiLineTextExtent(text, &w, &h);
    return wxSize(w, h);
}
} // namespace

void zemSetDefaultTreeListRendererFactory(zemTreeListRendererFactory factory)
{
    DefaultFactory() = std::move(factory);
}

zemTreeListRendererFactory zemGetDefaultTreeListRendererFactory()
{
    // An empty std::function counts as none installed, so setting one brings the HTML factory
    // back.
    if (DefaultFactory())
        return DefaultFactory();
    // Cell and column texts are HTML snippets.
    return zemMakeHtmlCellRendererFactory<zemHtmlHelper>();
}

zemPlainCellRenderer::zemPlainCellRenderer() : m_measure(MeasureWithGuiFont) {}

zemPlainCellRenderer::zemPlainCellRenderer(MeasureFn measure) : m_measure(std::move(measure)) {}

void zemPlainCellRenderer::SetText(const wxString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_best = wxDefaultSize;
}

void zemPlainCellRenderer::SetBold(bool bold)
{
    if (bold == m_bold)
        return;
    m_bold = bold;
    m_best = wxDefaultSize;
}

wxSize zemPlainCellRenderer::GetBestSize()
{
    // wxDefaultSize marks a size not yet measured; empty text is (0, 0) without a call to the
    // measurer.
    if (m_best == wxDefaultSize)
        m_best = m_text.empty() ? wxSize(0, 0) : m_measure(m_text, m_bold);
    return m_best;
}

int zemPlainCellRenderer::Layout(int)
{
    // Plain text does not wrap.
    return GetBestSize().y;
}

void zemPlainCellRenderer::Draw(wxDC& dc, int x, int y, int width)
{
    if (m_text.empty())
        return;
    // Text wider than the cell keeps its left edge: 100 in a width of 80 gives max(0, -20) = 0.
    const int w = GetBestSize().x;
    if (m_align & wxALIGN_RIGHT)
        x += std::max(0, width - w);
    else if (m_align & (wxALIGN_CENTRE_HORIZONTAL | 0x800))
        x += std::max(0, (width - w) / 2);
    dc.SetFont(CellFont(m_bold));
    dc.SetTextForeground(m_colour.IsOk() ? m_colour : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    dc.DrawText(m_text, x, y);
}

zemTreeListRendererCache::zemTreeListRendererCache(zemTreeListRendererFactory factory, int limit)
    : m_factory(std::move(factory)), m_limit(limit)
{
}

zemTreeListCellRenderer* zemTreeListRendererCache::Get(const wxString& text, bool bold)
{
    const wxString key = Key(text, bold);
    auto found = m_map.find(key);
    if (found != m_map.end())
        return found->second->renderer.get();

    std::list<Entry>::iterator entry;
    if (!m_chain.empty() && m_count >= m_limit)
    {
        // The old key leaves the map before the entry is renamed. splice() keeps list iterators
        // valid, so the map's other entries still hold. A pointer returned earlier for this entry
        // now shows the new text.
        entry = m_chain.begin();
        m_map.erase(entry->key);
        m_chain.splice(m_chain.end(), m_chain, entry);
    }
    else
    {
        m_chain.push_front(Entry{m_factory(), wxString()});
        entry = m_chain.begin();
        ++m_count;
    }
    entry->key = key;
    entry->renderer->SetText(text);
    entry->renderer->SetBold(bold);
    entry->renderer->InvalidateSize();
    m_map[key] = entry;
    return entry->renderer.get();
}
