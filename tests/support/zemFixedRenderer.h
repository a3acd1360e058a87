/*
 * Gives report layout sizes that do not depend on installed fonts, so tests can work out positions
 * by hand. PageBlobs() then reads back what was placed on a page.
 */
#pragma once

#include "report/CReportBuilder.h"

// A renderer whose glyphs are all 10 units wide and whose lines are as high
// as the font's point size.
class zemFixedRenderer : public CReportBuilder
{
public:
    explicit zemFixedRenderer(wxRect area = wxRect(0, 0, 200, 100)) : m_area(area) {}
    wxSize MeasureBlob(CReportBuilderBlob* blob) override
    {
        ++measured;
        // A negative width means not measured yet: "abc" at size 12 becomes 30 by 12. A size
        // already set is kept.
        if (blob->measuredWidth < 0)
        {
            blob->measuredWidth = static_cast<int>(blob->text.length()) * 10;
            blob->measuredHeight = GetFont(blob->font).size;
        }
        m_lineHeight = blob->measuredHeight;
        return wxSize(blob->measuredWidth, blob->measuredHeight);
    }
    void BeginMeasure() override { m_lineHeight = 12; }
    wxRect GetPrintableArea() override { return m_area; }
    std::vector<const CReportBuilderBlob*> PageBlobs(int page, int kind = CReportBuilderBlob::Text) const
    {
        std::vector<const CReportBuilderBlob*> out;
        // A null page gives an empty list. The pointers returned refer to the page's own blobs.
        if (const CReportBlobList* p = GetPage(page))
            for (const CReportBuilderBlob* b : *p)
                if (b->kind == kind)
                    out.push_back(b);
        return out;
    }
    long measured = 0;

private:
    wxRect m_area;
};
