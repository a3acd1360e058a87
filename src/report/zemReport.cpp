/*
 * Records a report as one flat, ordered list of elements: calls such as BeginTable and EndTable
 * append markers, and nesting exists only through their order, so callers must pair them. TOCEntry
 * also grows a tree of contents entries, and Prepare later replaces contents markers with lines
 * built from that tree. The report owns the elements and the tree, while m_tocMap only points into
 * the tree. Clone copies the list after that expansion.
 */
#include "report/zemReport.h"

#include <cwctype>

#include <wx/bitmap.h>
#include <wx/debug.h>

#include "common/html/zemMarkup.h"
#include "common/zemCommon.h"

// Deletes the whole subtree recursively, which is why the report itself deletes only the top-level
// entries in m_contents.
zemReportTocEntry::~zemReportTocEntry()
{
    for (zemReportTocEntry* child : children)
        delete child;
}

zemReport::zemReport()
{
    // Takes index 0 of the list without an entry in m_fontMap; 0 is also what FindFontIndex
    // returns for a face that was not registered.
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

// Adds at the end of the list, so callers can fill the remaining fields through m_elements.back()
// straight afterwards.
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
void zemReport::AddDecodedText(const wxString& text)
{
    // Column 2 selects the unicode form of each markup row.
    AddPlainText(TranslateMarkup(text, 2));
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
    // A face is registered once, under its position in m_fontList: the first new one gets index 1,
    // after the constructor's entry. An empty face registers nothing, and the element then carries
    // just a size.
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
    // A span of 0 is stored as 1; other values are kept as given.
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
    // An invalid bitmap cannot be converted, so it is recorded as an element with an empty image.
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

// Adds an entry to the contents tree and writes its numbered heading at the current position. A
// parent must be registered before its children: an empty or unknown parent key makes the entry
// top-level. Each unique key should be used once, since the map keeps just the latest entry for a
// key.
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
        // The size after the push gives a number starting at 1 among the siblings.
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
    // Walks up to the root and puts each number in front: the third child of the second top-level
    // entry starts as "3" and ends as "2.3".
    for (zemReportTocEntry* e = entry; e; e = e->parent)
        label = label.empty() ? wxString::Format("%d", e->number) : wxString::Format("%d", e->number) + "." + label;
    // A contents line and a heading are one line each: a line break in a
    // caption (a page title such as "Meter Stats<br>variable frequency")
    // stands between two words.
    auto oneLine = [](wxString text) {
        // "\r\n" has to come before "\n", or a stray "\r" would stay in the text.
        for (const char* lineBreak : {"<br>", "<BR>", "\r\n", "\n"})
            text.Replace(lineBreak, " ");
        return text;
    };
    entry->line = wxString::Format("%s) %s", label, oneLine(caption));
    entry->heading = wxString::Format("%s) %s", label, oneLine(heading.empty() ? caption : heading));

    // The anchor precedes the heading and carries the same key as the link in the contents line.
    AddAnchor(unique);
    Append(zemRK_FontBegin, fontSize);
    BeginStyle(zemRS_Bold | zemRS_Underline);
    AddText(entry->heading);
    EndStyle(zemRS_Bold | zemRS_Underline);
    PopFont();
}

// Emits an entry's line and then its children, depth first, so the lines follow the numbering.
// Each level indents by five spaces: an entry of level 2 gets ten.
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
    // A blank line closes each top-level group, after its last descendant.
    if (entry->level == 0)
        add(zemRK_LineBreak);
}

// Expands the contents markers in place. Doing this late lets a marker near the start list
// headings added after it. No marker is left afterwards, so a second call changes nothing until
// another one is added.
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
        // Every marker gets its own copies, because the destructor deletes each element separately
        // and a shared pointer would be deleted twice.
        for (const zemReportElement* src : list)
            expanded.push_back(new zemReportElement(*src));
        delete e;
    }
    // The old vector now holds stale and moved pointers and is dropped without deleting them; only
    // the template elements in list remain to be freed.
    m_elements.swap(expanded);
    for (zemReportElement* e : list)
        delete e;
}

// The copy receives neither m_contents nor m_tocMap, so a marker left unexpanded could not be
// filled in there. The file system pointer is not carried over either. The caller owns the result.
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

// Replaces markup by the form in the chosen column: 1 plain, 2 unicode, 3 RTF. Any other column
// returns the text unchanged.
wxString zemReport::TranslateMarkup(const wxString& text, int column)
{
    if (column <= 0 || column > 3)
        return text;
    wxString result = text;
    const zemMarkupRow* rows = zemMarkupTable();
    for (size_t i = 0; i < ZEM_MARKUP_ROWS; ++i)
    {
        const wchar_t* forms[] = {rows[i].plain, rows[i].unicode, rows[i].rtf};
        // Rows apply one after another to the same string, so the table's order matters: a later
        // row also sees what earlier rows inserted.
        result.Replace(rows[i].markup, forms[column - 1], true);
    }
    return result;
}

// Gives two upper-case hex digits per channel, so (255, 128, 0) becomes "#FF8000". An unset colour
// counts as black.
wxString zemReport::ColourText(const wxColour& colour)
{
    if (!colour.IsOk())
        return "#000000";
    return wxString::Format("#%02X%02X%02X", colour.Red(), colour.Green(), colour.Blue());
}

// Replaces each character that iswalnum rejects with an underscore: "a b.1" becomes "a_b_1".
wxString zemReport::MakeAnchorName(const wxString& key)
{
    wxString name;
    for (wxUniChar c : key)
        name += iswalnum(static_cast<wint_t>(c.GetValue())) ? wxString(c) : wxString("_");
    return name;
}

// An unset time gives an empty string. The format itself goes through translation, so a language
// can arrange the date its own way.
wxString zemReport::TimeText() const
{
    if (!m_time.IsValid())
        return wxString();
    return m_time.Format(zemTranslate("%d/%b/%Y %H:%M.%S"));
}
