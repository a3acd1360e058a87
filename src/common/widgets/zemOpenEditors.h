#pragma once

#include "common/plugin/zemExport.h"

class wxWindow;

// A control with an in-place editor of its own (a grid's cell editor is the
// grid's): the commit step asks it for what its open editor holds.
class ZEM_INTERFACE zemInPlaceEditing
{
public:
    virtual ~zemInPlaceEditing() = default;
    // Takes the open editor's text into the control's model, as leaving the
    // editor does; false when no editor is open.
    virtual bool CommitOpenEditor() = 0;
};

// The one commit step. Every open cell editor in and below the window, and in
// the dialogs and frames it owns, hands its text to its model through the
// control's own save path, as a focus change would: a grid's editor closes and
// the grid's cell-changed handling runs. Every road that stores, validates,
// prints or sends calls it before it reads a model, since a toolbar tool, a
// menu, a key or the close box moves no focus. Returns the editors taken.
int zemCommitOpenEditors(wxWindow* window);

// Makes the window's buttons, choices, menu commands and its close take the
// open editors below it first. Bound to the window, it runs before the
// window's event table and before the handlers bound to it earlier.
void zemCommitEditorsBeforeCommands(wxWindow* window);
