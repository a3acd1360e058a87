#pragma once

#include <vector>

#include <wx/dialog.h>
#include <wx/treebase.h>

#include "common/widgets/zemTreeListCtrl.h"

class zemFlowComputer;
class zemPrintable;

// Tree-item data carrying a part; the part is not owned.
using zemPrintPartData = zemTreeDataPtr<zemPrintable*>;

// The parts as a tree with a tick in front of every entry: state image 1
// ticked, 0 not. A click on a tick toggles the entry with its subtree, and
// ticking an entry ticks its ancestors too.
class zemPrintCheckTree : public zemTreeListCtrl
{
public:
    zemPrintCheckTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);

    zemPrintable* GetPart(const wxTreeItemId& item) const;
    // The entry's image after its part's tick.
    void UpdateImage(const wxTreeItemId& item);
    // What a click on the entry's tick does.
    void ToggleItem(const wxTreeItemId& item);
    void SetSubtreeSelected(const wxTreeItemId& item, bool selected);

private:
    void OnMouseEvent(wxMouseEvent& event);
};

// Asks which parts of the setup go into a report. The title and contents
// parts are the dialog's; the given parts stay the caller's.
class zemPrintSelectDialog : public wxDialog
{
public:
    zemPrintSelectDialog(wxWindow* parent, std::vector<zemPrintable*> parts, zemFlowComputer* unit, bool save);
    ~zemPrintSelectDialog() override;

    // Every shown part in tree order, ticked or not.
    std::vector<zemPrintable*> GetSelectedParts() const { return m_shown; }
    zemPrintCheckTree* GetTree() const { return m_tree; }

private:
    void AddPart(zemPrintable* part, const wxTreeItemId& parent);
    static bool Prints(zemPrintable* part);

    zemPrintCheckTree* m_tree = nullptr;
    zemPrintable* m_title = nullptr;
    zemPrintable* m_contents = nullptr;
    std::vector<zemPrintable*> m_shown;
};
