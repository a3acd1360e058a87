#pragma once

#include <cstddef>

#include <wx/string.h>

// The markup of report texts and menu labels: tags and character entities
// with their plain-text, Unicode and RTF forms. Reports, their PDF form and
// menus read this one table.
struct zemMarkupRow
{
    const wchar_t* markup;
    const wchar_t* plain;
    const wchar_t* unicode;
    const wchar_t* rtf;
};

constexpr size_t ZEM_MARKUP_ROWS = 71;

// Rows apply in order, each over the result of the previous ones
// ("&amp;lt;" becomes "&lt;", not "<").
const zemMarkupRow* zemMarkupTable();

// The character of a markup entity given by its name between '&' and ';'
// ("alpha"), 0 when the table has no such entity. Case-sensitive.
unsigned zemMarkupEntityCode(const wxString& name);
