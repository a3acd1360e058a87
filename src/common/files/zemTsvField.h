#pragma once

#include <cstddef>

#include <wx/string.h>

// What ended a field of tab-separated text.
enum class zemTsvEnd
{
    Nothing, // the text, or a carriage return before other text
    Tab,
    LineFeed,
};

// The next field of tab-separated text from `position`, which moves past it
// and its tab or line feed. A carriage return is left out of the field; one
// before other text also ends the field, and `position` stays on that text.
// The text is used up once `position` reaches its length. The field's
// characters stand together, so it is taken out once, at its size, however
// long the file's one field is.
wxString zemNextTsvField(const wxString& text, size_t& position, zemTsvEnd& ending);
