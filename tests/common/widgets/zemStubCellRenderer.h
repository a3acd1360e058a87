#pragma once

// A renderer whose size is read from the text, so sizing rules can be checked
// without fonts: "w40h30 ..." is 40 by 30; any other text is 7 px per
// character by 13 px. Draw calls are logged.
#include <memory>
#include <vector>

#include <wx/regex.h>

#include "common/widgets/zemTreeListCellRenderer.h"

struct zemStubDraw
{
    wxString text;
    int x, y, width, align;
    bool bold;
};

class zemStubCellRenderer : public zemTreeListCellRenderer
{
public:
    static std::vector<zemStubDraw>& Log()
    {
        static std::vector<zemStubDraw> log;
        return log;
    }
    static zemTreeListRendererFactory Factory()
    {
        return [] { return std::unique_ptr<zemTreeListCellRenderer>(new zemStubCellRenderer); };
    }
    static wxSize SizeOf(const wxString& text)
    {
        if (text.empty())
            return wxSize(0, 0);
        wxRegEx re("^w([0-9]+)h([0-9]+)");
        if (re.Matches(text))
        {
            long w = 0, h = 0;
            re.GetMatch(text, 1).ToLong(&w);
            re.GetMatch(text, 2).ToLong(&h);
            return wxSize((int)w, (int)h);
        }
        return wxSize(7 * (int)text.length(), 13);
    }

    void SetText(const wxString& text) override { m_text = text; }
    void SetBold(bool bold) override { m_bold = bold; }
    void SetColour(const wxColour&) override {}
    void SetAlignment(int flags) override { m_align = flags; }
    void InvalidateSize() override {}
    wxSize GetBestSize() override { return SizeOf(m_text); }
    // Narrower than the best width wraps onto more lines.
    int Layout(int width) override
    {
        const wxSize best = GetBestSize();
        if (width <= 0 || best.x <= width)
            return best.y;
        return best.y * ((best.x + width - 1) / width);
    }
    void Draw(wxDC&, int x, int y, int width) override { Log().push_back({m_text, x, y, width, m_align, m_bold}); }

    wxString m_text;
    bool m_bold = false;
    int m_align = 0;
};
