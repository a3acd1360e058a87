#pragma once

#include <vector>

#include <wx/colour.h>
#include <wx/string.h>
#include <wx/treebase.h>

#include "common/widgets/zemTreeListCtrl.h"

class wxWindow;
class zemNewImportDialog;
class zemSetupData;

// One importable part of a setup, as the import dialog drives it: parts of
// the current setup get a source part of the same kind attached, then the
// dialog imports them in ascending priority. The dialog owns the parts.
class zemImportBlock
{
public:
    virtual ~zemImportBlock() {}
    // Lower values are imported first.
    virtual int GetPriority() = 0;
    // False when the source lacks what the part copies; the dialog then stops.
    virtual bool Import() = 0;
    // Whether a dragged part may be the source of this one.
    virtual bool IsSameAs(zemImportBlock* other) = 0;
    virtual wxString GetClassName() = 0;
    virtual bool HasSource() = 0;
    // May ask the user for options in a dialog over `window` (null when a
    // part hands a source down to its sub-parts).
    virtual bool AttachSource(zemImportBlock* dragged, wxWindow* window) = 0;
    // Appends the part's entry under `parent` in its tree and makes its
    // sub-parts; returns those (not the part itself), the caller owns them.
    // A page part shows its record's title and has no sub-parts.
    virtual std::vector<zemImportBlock*> AddToImportTree(const wxTreeItemId& parent, bool inCurrentTree);

    void SetWindows(zemNewImportDialog* dialog, zemTreeListCtrl* tree)
    {
        m_dialog = dialog;
        m_tree = tree;
    }
    zemNewImportDialog* GetDialog() const { return m_dialog; }
    zemTreeListCtrl* GetTree() const { return m_tree; }
    wxTreeItemId GetTreeItem() const { return m_item; }
    void SetTreeItem(const wxTreeItemId& item) { m_item = item; }
    // The colour of the part's source; invalid outside the source tree.
    const wxColour& GetColour() const { return m_colour; }
    void SetColour(const wxColour& colour) { m_colour = colour; }

protected:
    // Appends the part's entry, carrying the part, and remembers it.
    wxTreeItemId AppendEntry(const wxTreeItemId& parent, const wxString& label);

private:
    wxColour m_colour;
    zemTreeItemRef m_item; // reads as gone once the row is deleted
    zemNewImportDialog* m_dialog = nullptr;
    zemTreeListCtrl* m_tree = nullptr;
};

// The part of a setup page that takes part in the import.
class zemImportSetupPage : public zemImportBlock
{
public:
    // The setup the page's import writes into; not owned.
    virtual void SetTargetSetup(zemSetupData* setup) = 0;
    // The setup the page's import reads; not owned. No source is attached by it.
    virtual void SetSourceSetup(zemSetupData* setup) = 0;
};
