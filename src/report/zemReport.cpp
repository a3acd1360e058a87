#include "report/zemReport.h"

#include <cwctype>

#include <wx/bitmap.h>
#include <wx/debug.h>

#include "common/zemCommon.h"

namespace
{
// Markup, plain text, Unicode, RTF. Rows apply in order, each over the
// result of the previous ones ("&amp;lt;" becomes "&lt;", not "<").
const wchar_t* const kMarkup[71][4] = {
    {L"<I>", L"", L"", L""},
    {L"<B>", L"", L"", L""},
    {L"</I>", L"", L"", L""},
    {L"</B>", L"", L"", L""},
    {L"<br>", L"", L"", L""},
    {L"<BR>", L"", L"", L""},
    {L"<sup>3</sup>", L"\x00B3", L"\x00B3", L"\x00B3"},
    {L"<sup>2</sup>", L"\x00B2", L"\x00B2", L"\x00B2"},
    {L"<sup>", L"", L"", L"{\\super "},
    {L"</sup>", L"", L"", L"}"},
    {L"<sub>", L"", L"", L"{\\sub "},
    {L"</sub>", L"", L"", L"}"},
    {L"&gt;", L">", L">", L">"},
    {L"&lt;", L"<", L"<", L"<"},
    {L"&deg;", L"\x00B0", L"\x00B0", L"\x00B0"},
    {L"&amp;", L"&", L"&", L"&"},
    {L"&alpha;", L"(alpha)", L"\x03B1", L"\\u945"},
    {L"&beta;", L"(beta)", L"\x03B2", L"\\u946"},
    {L"&gamma;", L"(gamma)", L"\x03B3", L"\\u947"},
    {L"&delta;", L"(delta)", L"\x03B4", L"\\u948"},
    {L"&epsilon;", L"(epsilon)", L"\x03B5", L"\\u949"},
    {L"&zeta;", L"(zeta)", L"\x03B6", L"\\u950"},
    {L"&eta;", L"(eta)", L"\x03B7", L"\\u951"},
    {L"&theta;", L"(theta)", L"\x03B8", L"\\u952"},
    {L"&iota;", L"(iota)", L"\x03B9", L"\\u953"},
    {L"&kappa;", L"(kappa)", L"\x03BA", L"\\u954"},
    {L"&lambda;", L"(lambda)", L"\x03BB", L"\\u955"},
    {L"&micro;", L"(mu)", L"\x03BC", L"\\u956"},
    {L"&mu;", L"(mu)", L"\x03BC", L"\\u956"},
    {L"&nu;", L"(nu)", L"\x03BD", L"\\u957"},
    {L"&xi;", L"(xi)", L"\x03BE", L"\\u958"},
    {L"&omicron;", L"(omicron)", L"\x03BF", L"\\u959"},
    {L"&pi;", L"(pi)", L"\x03C0", L"\\u960"},
    {L"&rho;", L"(rho)", L"\x03C1", L"\\u961"},
    {L"&sigmaf;", L"(sigmaf)", L"\x03C2", L"\\u962"},
    {L"&sigma;", L"(sigma)", L"\x03C3", L"\\u963"},
    {L"&tau;", L"(tau)", L"\x03C4", L"\\u964"},
    {L"&upsilon;", L"(upsilon)", L"\x03C5", L"\\u965"},
    {L"&upsih;", L"(upsih)", L"\x03D2", L"\\u978"},
    {L"&phi;", L"(phi)", L"\x03C6", L"\\u966"},
    {L"&chi;", L"(chi)", L"\x03C7", L"\\u967"},
    {L"&psi;", L"(psi)", L"\x03C8", L"\\u968"},
    {L"&omega;", L"(omega)", L"\x03C9", L"\\u969"},
    {L"&Alpha;", L"(Alpha)", L"\x0391", L"\\u913"},
    {L"&Beta;", L"(Beta)", L"\x0392", L"\\u914"},
    {L"&Gamma;", L"(Gamma)", L"\x0393", L"\\u915"},
    {L"&Delta;", L"(Delta)", L"\x0394", L"\\u916"},
    {L"&Epsilon;", L"(Epsilon)", L"\x0395", L"\\u917"},
    {L"&Zeta;", L"(Zeta)", L"\x0396", L"\\u918"},
    {L"&Eta;", L"(Eta)", L"\x0397", L"\\u919"},
    {L"&Theta;", L"(Theta)", L"\x0398", L"\\u920"},
    {L"&Iota;", L"(Iota)", L"\x0399", L"\\u921"},
    {L"&Kappa;", L"(Kappa)", L"\x039A", L"\\u922"},
    {L"&Lambda;", L"(Lambda)", L"\x039B", L"\\u923"},
    {L"&Micro;", L"(Mu)", L"\x039C", L"\\u924"},
    {L"&Mu;", L"(Mu)", L"\x039C", L"\\u924"},
    {L"&Nu;", L"(Nu)", L"\x039D", L"\\u925"},
    {L"&Xi;", L"(Xi)", L"\x039E", L"\\u926"},
    {L"&Omicron;", L"(Omicron)", L"\x039F", L"\\u927"},
    {L"&Pi;", L"(Pi)", L"\x03A0", L"\\u928"},
    {L"&Rho;", L"(Rho)", L"\x03A1", L"\\u929"},
    {L"&Sigmaf;", L"(Sigmaf)", L"\x03A2", L"\\u930"},
    {L"&Sigma;", L"(Sigma)", L"\x03A3", L"\\u931"},
    {L"&Tau;", L"(Tau)", L"\x03A4", L"\\u932"},
    {L"&Upsilon;", L"(Upsilon)", L"\x03A5", L"\\u933"},
    {L"&Upsih;", L"(Upsih)", L"\x03D2", L"\\u978"},
    {L"&Phi;", L"(Phi)", L"\x03A6", L"\\u934"},
    {L"&Chi;", L"(Chi)", L"\x03A7", L"\\u935"},
    {L"&Psi;", L"(Psi)", L"\x03A8", L"\\u936"},
    {L"&Omega;", L"(Omega)", L"\x03A9", L"\\u937"},
    {L"&radic;", L"(sqrt)", L"\x221A", L"\\u8730"},
};
} // namespace

zemReportTocEntry::~zemReportTocEntry()
{
    for (zemReportTocEntry* child : children)
        delete child;
}

zemReport::zemReport()
{
    m_fontList.Add("Arial");
}

zemReport* zemReport::Create()
{
    return new zemReport();
}

void zemReport::Delete(zemReport* report)
{
    delete report;
}

zemReport::~zemReport()
{
    for (zemReportElement* element : m_elements)
        delete element;
    for (zemReportTocEntry* entry : m_contents)
        delete entry;
}

int zemReport::FindFontIndex(const wxString& face) const
{
    auto it = m_fontMap.find(face);
    return it == m_fontMap.end() ? 0 : it->second;
}

void zemReport::Append(uint32_t kind, int32_t value, int32_t extent, const wxString& text)
{
    auto* element = new zemReportElement;
    element->kind = kind;
    element->value = value;
    element->extent = extent;
    element->text = text;
    m_elements.push_back(element);
}

void zemReport::AddText(const wxString& text)
{
    Append(zemRK_Text, 0, 0, text);
}
void zemReport::AddPlainText(const wxString& text)
{
    Append(zemRK_PlainText, 0, 0, text);
}
void zemReport::AddLineBreak()
{
    Append(zemRK_LineBreak);
}
void zemReport::AddPageBreak()
{
    Append(zemRK_PageBreak);
}
void zemReport::BeginStyle(int32_t flags)
{
    Append(zemRK_StyleBegin, flags);
}
void zemReport::EndStyle(int32_t flags)
{
    Append(zemRK_StyleEnd, flags);
}

void zemReport::PushFont(const wxString& face, int32_t size)
{
    if (!face.empty() && m_fontMap.find(face) == m_fontMap.end())
    {
        m_fontList.Add(face);
        m_fontMap[face] = static_cast<int32_t>(m_fontList.size() - 1);
    }
    Append(zemRK_FontBegin, size, 0, face);
}

void zemReport::PopFont()
{
    Append(zemRK_FontEnd);
}

void zemReport::BeginTable(const wxColour& colour, int32_t border)
{
    Append(zemRK_TableBegin, 0, border);
    m_elements.back()->colour = colour;
}

void zemReport::EndTable()
{
    Append(zemRK_TableEnd);
}

void zemReport::BeginRow(const wxColour& colour)
{
    Append(zemRK_RowBegin);
    m_elements.back()->colour = colour;
}

void zemReport::EndRow()
{
    Append(zemRK_RowEnd);
}

void zemReport::BeginCell(const wxColour& colour, int32_t span, bool key)
{
    Append(zemRK_CellBegin, 0, span == 0 ? 1 : span);
    m_elements.back()->colour = colour;
    m_elements.back()->key = key ? 1 : 0;
}

void zemReport::EndCell()
{
    Append(zemRK_CellEnd);
}

void zemReport::AddImage(const wxImage& picture, double scaleX, double scaleY)
{
    Append(zemRK_Image);
    m_elements.back()->picture = picture;
    m_elements.back()->scaleX = scaleX;
    m_elements.back()->scaleY = scaleY;
}

void zemReport::AddImage(const wxBitmap& picture, double scaleX, double scaleY)
{
    AddImage(picture.IsOk() ? picture.ConvertToImage() : wxImage(), scaleX, scaleY);
}

void zemReport::BeginLink(const wxString& key)
{
    Append(zemRK_LinkBegin, 0, 0, key);
}
void zemReport::EndLink()
{
    Append(zemRK_LinkEnd);
}
void zemReport::AddAnchor(const wxString& key)
{
    Append(zemRK_Anchor, 0, 0, key);
}
void zemReport::AddTableOfContents()
{
    Append(zemRK_Contents);
}

void zemReport::TOCEntry(const wxString& unique, const wxString& parentKey, const wxString& caption, int32_t fontSize,
                         const wxString& heading)
{
    const wxString& sUnique = unique;
    auto* entry = new zemReportTocEntry;
    entry->unique = unique;
    entry->fontSize = fontSize;
    wxASSERT_MSG(m_tocMap.find(sUnique) == m_tocMap.end(), "m_tocMap.find(sUnique) == m_tocMap.end()");

    auto parent = parentKey.empty() ? m_tocMap.end() : m_tocMap.find(parentKey);
    if (parent != m_tocMap.end())
    {
        parent->second->children.push_back(entry);
        entry->number = static_cast<int32_t>(parent->second->children.size());
        entry->level = parent->second->level + 1;
        entry->parent = parent->second;
    }
    else
    {
        m_contents.push_back(entry);
        entry->number = static_cast<int32_t>(m_contents.size());
        entry->level = 0;
    }
    m_tocMap[unique] = entry;

    wxString label;
    for (zemReportTocEntry* e = entry; e; e = e->parent)
        label = label.empty() ? wxString::Format("%d", e->number) : wxString::Format("%d", e->number) + "." + label;
    entry->line = wxString::Format("%s) %s", label, caption);
    entry->heading = wxString::Format("%s) %s", label, heading.empty() ? caption : heading);

    AddAnchor(unique);
    Append(zemRK_FontBegin, fontSize);
    BeginStyle(zemRS_Bold | zemRS_Underline);
    AddText(entry->heading);
    EndStyle(zemRS_Bold | zemRS_Underline);
    PopFont();
}

void zemReport::BuildTableOfContents(zemReportTocEntry* entry, std::vector<zemReportElement*>& out)
{
    auto add = [&out](uint32_t kind, int32_t value = 0, const wxString& text = wxString()) {
        auto* e = new zemReportElement;
        e->kind = kind;
        e->value = value;
        e->text = text;
        out.push_back(e);
    };
    for (int i = 0; i < entry->level; ++i)
        add(zemRK_Text, 0, "     ");
    add(zemRK_LinkBegin, 0, entry->unique);
    add(zemRK_Text, 0, entry->line);
    add(zemRK_LinkEnd);
    add(zemRK_LineBreak);
    for (zemReportTocEntry* child : entry->children)
        BuildTableOfContents(child, out);
    if (entry->level == 0)
        add(zemRK_LineBreak);
}

void zemReport::Prepare()
{
    bool any = false;
    for (const zemReportElement* e : m_elements)
        any = any || e->kind == zemRK_Contents;
    if (!any)
        return;

    std::vector<zemReportElement*> list;
    auto* begin = new zemReportElement;
    begin->kind = zemRK_FontBegin;
    begin->value = 2;
    list.push_back(begin);
    for (zemReportTocEntry* entry : m_contents)
        BuildTableOfContents(entry, list);
    auto* end = new zemReportElement;
    end->kind = zemRK_FontEnd;
    list.push_back(end);

    std::vector<zemReportElement*> expanded;
    expanded.reserve(m_elements.size() + list.size());
    for (zemReportElement* e : m_elements)
    {
        if (e->kind != zemRK_Contents)
        {
            expanded.push_back(e);
            continue;
        }
        for (const zemReportElement* src : list)
            expanded.push_back(new zemReportElement(*src));
        delete e;
    }
    m_elements.swap(expanded);
    for (zemReportElement* e : list)
        delete e;
}

zemReport* zemReport::Clone()
{
    Prepare();
    zemReport* copy = Create();
    copy->m_header = m_header;
    copy->m_pageNumbers = m_pageNumbers;
    copy->m_title = m_title;
    copy->m_orientation = m_orientation;
    copy->m_reference = m_reference;
    copy->m_serial = m_serial;
    copy->m_time = m_time;
    copy->m_fontMap = m_fontMap;
    copy->m_fontList = m_fontList;
    copy->m_rtfFontStack = m_rtfFontStack;
    copy->m_cellStart = m_cellStart;
    copy->m_elements.reserve(m_elements.size());
    for (const zemReportElement* e : m_elements)
        copy->m_elements.push_back(new zemReportElement(*e));
    return copy;
}

wxString zemReport::TranslateMarkup(const wxString& text, int column)
{
    if (column <= 0 || column > 3)
        return text;
    wxString result = text;
    for (const auto& row : kMarkup)
        result.Replace(row[0], row[column], true);
    return result;
}

wxString zemReport::ColourText(const wxColour& colour)
{
    if (!colour.IsOk())
        return "#000000";
    return wxString::Format("#%02X%02X%02X", colour.Red(), colour.Green(), colour.Blue());
}

wxString zemReport::MakeAnchorName(const wxString& key)
{
    wxString name;
    for (wxUniChar c : key)
        name += iswalnum(static_cast<wint_t>(c.GetValue())) ? wxString(c) : wxString("_");
    return name;
}

wxString zemReport::TimeText() const
{
    if (!m_time.IsValid())
        return wxString();
    return m_time.Format(zemTranslate("%d/%b/%Y %H:%M.%S"));
}
