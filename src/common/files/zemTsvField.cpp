/*
 * Cuts one field per call out of the text in a single forward scan, with the position carrying the
 * progress between calls.
 */
#include "common/files/zemTsvField.h"

wxString zemNextTsvField(const wxString& text, size_t& position, zemTsvEnd& ending)
{
    ending = zemTsvEnd::Nothing;
    const size_t length = text.length();
    const size_t start = position;
    size_t stop = wxString::npos;
    while (position < length)
    {
        const wxUniChar c = text[position];
        if (c == '\r')
        {
            if (stop == wxString::npos)
                stop = position;
            ++position;
            continue;
        }
        if (c == '\t' || c == '\n')
        {
            // For "ab\r\r\n" the stop is 2, so the field is "ab" and the position becomes 5.
            const size_t last = stop == wxString::npos ? position : stop;
            ++position;
            ending = c == '\t' ? zemTsvEnd::Tab : zemTsvEnd::LineFeed;
            return wxString(text, start, last - start);
        }
        // In "ab\rcd" the position stays at 3, so the next call starts with "cd".
        if (stop != wxString::npos)
            return wxString(text, start, stop - start);
        ++position;
    }
    return wxString(text, start, (stop == wxString::npos ? position : stop) - start);
}
