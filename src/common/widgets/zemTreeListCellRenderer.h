#pragma once

#include <functional>
#include <list>
#include <memory>
#include <unordered_map>

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

// Measures and draws one cell text for the tree-list control. The HTML
// helper plugs in behind this through a small adapter; the plain-text
// renderer below is the default.
class zemTreeListCellRenderer
{
public:
    virtual ~zemTreeListCellRenderer() = default;

    // Setters keep the cached size when the value is unchanged.
    virtual void SetText(const wxString& text) = 0;
    virtual void SetBold(bool bold) = 0;
    virtual void SetColour(const wxColour& colour) = 0;
    // 0 left, wxALIGN_RIGHT (0x200), wxALIGN_CENTRE_HORIZONTAL (0x100/0x900) centre.
    virtual void SetAlignment(int flags) = 0;
    virtual void InvalidateSize() = 0;
    virtual wxSize GetBestSize() = 0;
    // Lays the text out at the width and returns its height there.
    virtual int Layout(int width) = 0;
    virtual void Draw(wxDC& dc, int x, int y, int width) = 0;
};

using zemTreeListRendererFactory = std::function<std::unique_ptr<zemTreeListCellRenderer>()>;

// The factory every new control starts with (plain text unless the
// application installs another one, e.g. the HTML one).
void zemSetDefaultTreeListRendererFactory(zemTreeListRendererFactory factory);
zemTreeListRendererFactory zemGetDefaultTreeListRendererFactory();

// Plain text in the GUI font; measurement can be replaced for tests.
class zemPlainCellRenderer : public zemTreeListCellRenderer
{
public:
    // (text, bold) -> extent of the text.
    using MeasureFn = std::function<wxSize(const wxString&, bool)>;

    zemPlainCellRenderer();
    explicit zemPlainCellRenderer(MeasureFn measure);

    void SetText(const wxString& text) override;
    void SetBold(bool bold) override;
    void SetColour(const wxColour& colour) override { m_colour = colour; }
    void SetAlignment(int flags) override { m_align = flags; }
    void InvalidateSize() override { m_best = wxDefaultSize; }
    wxSize GetBestSize() override;
    int Layout(int width) override;
    void Draw(wxDC& dc, int x, int y, int width) override;

    const wxString& GetText() const { return m_text; }
    bool IsBold() const { return m_bold; }

private:
    MeasureFn m_measure;
    wxString m_text;
    bool m_bold = false;
    wxColour m_colour;
    int m_align = 0;
    wxSize m_best = wxDefaultSize;
};

// Bounded cache of renderers keyed by (bold, text). New entries go to the
// front of the chain, the front entry is reused once the limit is reached
// and then moves to the back, so entries are reused in a fixed cycle.
class zemTreeListRendererCache
{
public:
    explicit zemTreeListRendererCache(zemTreeListRendererFactory factory, int limit = 500);

    zemTreeListCellRenderer* Get(const wxString& text, bool bold);

    int GetEntryCount() const { return m_count; }
    bool Contains(const wxString& text, bool bold) const { return m_map.count(Key(text, bold)) != 0; }
    static wxString Key(const wxString& text, bool bold) { return (bold ? wxString("B") : wxString(" ")) + text; }

private:
    struct Entry
    {
        std::unique_ptr<zemTreeListCellRenderer> renderer;
        wxString key;
    };
    zemTreeListRendererFactory m_factory;
    int m_limit;
    int m_count = 0;
    std::list<Entry> m_chain;
    std::unordered_map<wxString, std::list<Entry>::iterator, wxStringHash, wxStringEqual> m_map;
};
