#pragma once

#include <functional>

class wxTextCtrl;

// Covers a number field with the "not set" checkerboard (2-pixel squares,
// teal on light cyan) while `notSet` says it holds no value, hiding its
// text. GTK draws its own entry and sends no paint event: the cover is drawn
// right after the entry has drawn itself, at every redraw.
void zemCoverWhenNotSet(wxTextCtrl* field, std::function<bool()> notSet);
