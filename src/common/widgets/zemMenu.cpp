/*
 * Turns labels written in HTML markup into the plain text a native menu can show, and keeps the
 * markup beside it. The converter walks the label once, dropping tags, decoding entities and
 * tracking whether it is inside a superscript or subscript. Menu items run their label through it
 * on construction and on each change. The menu swaps foreign items for such items on the way into
 * the base class, so both ways of adding an item end in the same conversion.
 */
#include "common/widgets/zemMenu.h"

#include <cstdlib>

#include "common/html/zemMarkup.h"

namespace
{
// Names stand without "&" and ";", as DecodeEntity cuts them out.
struct Entity
{
    const char* name;
    unsigned code;
};

// HTML entities that labels use beyond those of the markup table, which
// holds the ones reports know (zemMarkup.h).
const Entity kHtmlEntities[] = {
    {"quot", '"'},     {"apos", '\''},    {"nbsp", 0xA0},    {"sup1", 0xB9},     {"sup2", 0xB2},     {"sup3", 0xB3},
    {"plusmn", 0xB1},  {"times", 0xD7},   {"divide", 0xF7},  {"copy", 0xA9},     {"reg", 0xAE},      {"trade", 0x2122},
    {"euro", 0x20AC},  {"pound", 0xA3},   {"yen", 0xA5},     {"cent", 0xA2},     {"sect", 0xA7},     {"para", 0xB6},
    {"middot", 0xB7},  {"frac12", 0xBD},  {"frac14", 0xBC},  {"frac34", 0xBE},   {"laquo", 0xAB},    {"raquo", 0xBB},
    {"ordm", 0xBA},    {"ordf", 0xAA},    {"iquest", 0xBF},  {"iexcl", 0xA1},    {"auml", 0xE4},     {"ouml", 0xF6},
    {"uuml", 0xFC},    {"Auml", 0xC4},    {"Ouml", 0xD6},    {"Uuml", 0xDC},     {"szlig", 0xDF},    {"eacute", 0xE9},
    {"egrave", 0xE8},  {"aacute", 0xE1},  {"agrave", 0xE0},  {"hellip", 0x2026}, {"ndash", 0x2013},  {"mdash", 0x2014},
    {"le", 0x2264},    {"ge", 0x2265},    {"ne", 0x2260},    {"asymp", 0x2248},  {"infin", 0x221E},  {"rarr", 0x2192},
    {"larr", 0x2190},  {"uarr", 0x2191},  {"darr", 0x2193},  {"bull", 0x2022},   {"permil", 0x2030}, {"sum", 0x2211},
    {"minus", 0x2212}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},  {"rdquo", 0x201D},
};

// Bounds the name, so that a mnemonic "&" is not paired with a semicolon much further on in the
// label. The longest names in the table have six characters, and "#x10FFFF" has eight.
const size_t kMaxEntityLength = 10;

// Decodes the entity whose name starts at text[pos] (after the '&') and ends
// with ';'. Returns 0 when it is not one.
unsigned DecodeEntity(const wxString& text, size_t pos, size_t& length)
{
    const size_t semi = text.find(';', pos);
    if (semi == wxString::npos || semi == pos || semi - pos > kMaxEntityLength)
        return 0;
    const wxString name = text.substr(pos, semi - pos);
    unsigned code = 0;
    if (name[0] == '#')
    {
        const bool hex = name.length() > 1 && (name[1] == 'x' || name[1] == 'X');
        const wxString digits = name.substr(hex ? 2 : 1);
        if (digits.empty())
            return 0;
        for (wxUniChar c : digits)
        {
            // A hex letter counts 10 to 15; -1 marks a character that is no digit, and the next
            // test also refuses the letters in a decimal number.
            const int v = wxIsxdigit(c) ? (wxIsdigit(c) ? c - '0' : (wxTolower(c) - 'a' + 10)) : -1;
            if (v < 0 || (!hex && v > 9))
                return 0;
            code = code * (hex ? 16 : 10) + unsigned(v);
            // Tested after each digit, so the code stays far below the range of unsigned and a
            // long run of digits cannot wrap round to a valid character.
            if (code > 0x10FFFF)
                return 0;
        }
        // Surrogates and NUL are no characters.
        if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
            return 0;
    }
    else if (!(code = zemMarkupEntityCode(name)))
    {
        // Reached only when the markup table gives 0, so that table wins for a name in both. The
        // comparison minds case: "auml" is 0xE4 and "Auml" is 0xC4.
        for (const Entity& e : kHtmlEntities)
            if (name == e.name)
                code = e.code;
    }
    // Counts the name and its semicolon but not the "&": for "&sup2;" at the start of a label, pos
    // is 1, semi is 5 and length becomes 5. On failure length stays as the caller set it.
    if (code)
        length = semi - pos + 1;
    return code;
}

// "&name;" or "&#digits;": meant as an entity, even when none is known by
// that name.
bool IsEntityShaped(const wxString& text, size_t pos)
{
    size_t end = pos;
    // A "#" is accepted only as the first character. "&File" stops at the end of the text without
    // a semicolon and so remains a mnemonic.
    while (end < text.length() && end - pos <= kMaxEntityLength &&
           (wxIsalnum(text[end]) || (end == pos && text[end] == '#')))
        ++end;
    return end < text.length() && text[end] == ';' && (end > pos);
}

// A positive script raises, a negative one lowers, and characters other than digits, plus and
// minus pass unchanged. "10<sup>-3</sup>" thus ends in 0x207B and 0xB3.
wxUniChar Shifted(wxUniChar c, int script)
{
    // Superscript 1, 2 and 3 lie apart from the other digits in Unicode, hence a table; the
    // subscripts are consecutive and can be computed.
    static const unsigned sup[] = {0x2070, 0xB9, 0xB2, 0xB3, 0x2074, 0x2075, 0x2076, 0x2077, 0x2078, 0x2079};
    if (script == 0)
        return c;
    if (c >= '0' && c <= '9')
        return wxUniChar(script > 0 ? sup[c - '0'] : 0x2080 + unsigned(c - '0'));
    if (c == '+')
        return wxUniChar(script > 0 ? 0x207A : 0x208A);
    if (c == '-')
        return wxUniChar(script > 0 ? 0x207B : 0x208B);
    return c;
}
} // namespace

wxString zemMenuLabelToPlain(const wxString& markup)
{
    wxString plain;
    int script = 0; // 1 inside <sup>, -1 inside <sub>
    size_t i = 0;
    const size_t n = markup.length();
    while (i < n)
    {
        const wxUniChar c = markup[i];
        if (c == '<')
        {
            const size_t close = markup.find('>', i + 1);
            if (close == wxString::npos)
            {
                // A "<" that is never closed is plain text; the rest is copied as it stands,
                // entities included.
                plain += markup.substr(i);
                break;
            }
            wxString tag = markup.substr(i + 1, close - i - 1).Lower().Trim().Trim(false);
            const bool ending = tag.StartsWith("/");
            if (ending)
                tag = tag.substr(1);
            // The leading slash must be gone by now, or cutting at "/" would leave an empty name.
            // The cuts reduce "br/" and "sup class=x" to "br" and "sup".
            tag = tag.BeforeFirst(' ').BeforeFirst('/');
            if (tag == "sup")
                script = ending ? 0 : 1;
            else if (tag == "sub")
                script = ending ? 0 : -1;
            else if (tag == "br")
                plain += ' ';
            i = close + 1;
        }
        else if (c == '&')
        {
            size_t length = 0;
            const unsigned code = DecodeEntity(markup, i + 1, length);
            // With "&#38;" the whole entity becomes "&&". With an unknown "&foo;" length is still
            // 0, so only the "&" is consumed and "foo;" follows through the loop.
            if (code == '&' || (!code && IsEntityShaped(markup, i + 1)))
                plain += "&&"; // shown as it stands, not taken for a mnemonic
            else if (code)
                plain += Shifted(wxUniChar(code), script);
            else
                plain += c; // a mnemonic marker
            i += 1 + length;
        }
        else
        {
            // A menu label has one line, so line breaks become spaces.
            plain += (c == '\n' || c == '\r') ? wxUniChar(' ') : Shifted(c, script);
            ++i;
        }
    }
    return plain;
}

zemMenuItem::zemMenuItem(wxMenu* parentMenu, int id, const wxString& label, const wxString& help, wxItemKind kind,
                         wxMenu* subMenu)
    : wxMenuItem(parentMenu, id, zemMenuLabelToPlain(label), help, kind, subMenu), m_markupLabel(label)
{
}

void zemMenuItem::SetItemLabel(const wxString& label)
{
    m_markupLabel = label;
    wxMenuItem::SetItemLabel(zemMenuLabelToPlain(label));
}

// Takes over the item passed in: a zemMenuItem comes back as it is, any other is deleted after
// copying. Callers must go on with the returned pointer, since the old one may be dead.
zemMenuItem* zemMenu::Replace(wxMenuItem* item)
{
    if (!item)
        return nullptr;
    zemMenuItem* replacement = dynamic_cast<zemMenuItem*>(item);
    if (replacement)
        return replacement;
    const wxString label = item->GetItemLabel();
    replacement = new zemMenuItem(item->GetMenu() ? item->GetMenu() : this, item->GetId(), label, item->GetHelp(),
                                  item->GetKind(), item->GetSubMenu());
    // The submenu now belongs to the replacing item.
    item->SetSubMenu(nullptr);
    // A wxMenuItem deletes the submenu it holds, so this must come after the submenu has been
    // detached.
    delete item;
    return replacement;
}

// The base class returns the item really added, which lets the caller of Append reach the
// replacement.
wxMenuItem* zemMenu::DoAppend(wxMenuItem* item)
{
    return wxMenu::DoAppend(Replace(item));
}

wxMenuItem* zemMenu::DoInsert(size_t pos, wxMenuItem* item)
{
    return wxMenu::DoInsert(pos, Replace(item));
}
