/*
 * Builds a note from two parts joined by a control character, then splits it there to insert the
 * wording for a failure or an abort.
 */
#include "common/threads/zemSentNote.h"

#include "common/zemCommon.h"

namespace
{
// Between the two parts of a note; never in a part.
const wxUniChar kBetween = wxUniChar(0x1F);

wxString WithoutBetween(wxString part)
{
    // Find splits at the first separator, so one inside a part would cut the note in the wrong
    // place.
    part.Replace(wxString(kBetween), " ");
    return part;
}
} // namespace

wxString zemSentNote(const wxString& what, const wxString& mayHold)
{
    return WithoutBetween(what) + kBetween + WithoutBetween(mayHold);
}

wxString zemSentNoteTold(const wxString& note, bool failed)
{
    const int between = note.Find(kBetween);
    if (between == wxNOT_FOUND)
        return note;
    return wxString::Format(failed ? zemTranslate("%s before the failure, and %s")
                                   : zemTranslate("%s before the abort, and %s"),
                            note.Left(size_t(between)), note.Mid(size_t(between) + 1));
}
