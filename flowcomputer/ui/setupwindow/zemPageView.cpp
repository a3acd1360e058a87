/*
 * Saves which tree folders of a page are open, together with the page's own view if it keeps one,
 * and brings both back later. Trees are matched by a name made of their owning page and a running
 * number, folders by the item texts from the root down. A restore therefore relies on the windows
 * being in the same order and the texts being unchanged. The field functions pack several strings
 * into one and split them again.
 */
#include "ui/setupwindow/zemPageView.h"

#include <wx/window.h>

#include "common/plugin/zemPageClassInfo.h"
#include "common/widgets/zemTreeListCtrl.h"
#include "ui/page/zemPage.h"

namespace
{
// The page a tree belongs to: the nearest page window around it.
wxString OwnerName(wxWindow* window, wxWindow* top)
{
    // The cast comes before the test for `top`, so `top` itself can be the owner. If no page is
    // found up to there, the name is empty.
    for (wxWindow* w = window->GetParent(); w; w = w->GetParent())
    {
        if (auto* page = dynamic_cast<zemPage*>(w))
        {
            if (zemPageClassInfo* info = page->GetClassInfo())
                return zemPageViewKey(*info);
            return wxString(w->GetClassInfo()->GetClassName());
        }
        if (w == top)
            break;
    }
    return wxString();
}

// The trees under the window in window order, each with its name.
void CollectTrees(wxWindow* window, wxWindow* top, std::map<wxString, int>& counts,
                  std::vector<std::pair<wxString, zemTreeListCtrl*>>& trees)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* tree = dynamic_cast<zemTreeListCtrl*>(child))
        {
            const wxString owner = OwnerName(tree, top);
            // Numbers run per owner and start at 0, so two trees of one page end in "#0" and "#1".
            // The counts are shared through the whole recursion, which keeps the names unique.
            trees.emplace_back(owner + wxString::Format("#%d", counts[owner]++), tree);
        }
        CollectTrees(child, top, counts, trees);
    }
}

std::vector<std::pair<wxString, zemTreeListCtrl*>> TreesOf(wxWindow* page)
{
    std::map<wxString, int> counts;
    std::vector<std::pair<wxString, zemTreeListCtrl*>> trees;
    if (page)
        CollectTrees(page, page, counts, trees);
    return trees;
}

// Pre-order, so that a folder's parents open before it does. A hidden root
// reads as shut, yet its children show.
void SaveOpen(const zemTreeListCtrl& tree, const wxTreeItemId& item, std::vector<wxString>& path,
              std::vector<std::vector<wxString>>& open)
{
    path.push_back(tree.GetItemText(item));
    const bool expanded = tree.IsExpanded(item);
    if (expanded)
        open.push_back(path);
    // Folders inside a shut folder are not visited, so their open state is not recorded.
    if (expanded || item == tree.GetRootItem())
    {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
             child = tree.GetNextChild(item, cookie))
            SaveOpen(tree, child, path, open);
    }
    path.pop_back();
}

// Walks down one text per level, starting with the root's own. Among siblings with equal text the
// first is taken, without trying the others if the rest of the path fails there.
wxTreeItemId Find(const zemTreeListCtrl& tree, const std::vector<wxString>& path)
{
    wxTreeItemId item = tree.GetRootItem();
    if (!item.IsOk() || path.empty() || tree.GetItemText(item) != path[0])
        return wxTreeItemId();
    for (size_t i = 1; i < path.size() && item.IsOk(); ++i)
    {
        wxTreeItemIdValue cookie;
        wxTreeItemId child = tree.GetFirstChild(item, cookie);
        while (child.IsOk() && tree.GetItemText(child) != path[i])
            child = tree.GetNextChild(item, cookie);
        item = child;
    }
    return item;
}
} // namespace

// Tabs separate the fields, so a tab, line feed or backslash inside a field is escaped, leaving no
// raw tab except the separators.
wxString zemJoinViewFields(const std::vector<wxString>& fields)
{
    wxString view;
    for (size_t i = 0; i < fields.size(); ++i)
    {
        if (i)
            view += '\t';
        for (wxUniChar c : fields[i])
        {
            if (c == '\\')
                view += "\\\\";
            else if (c == '\t')
                view += "\\t";
            else if (c == '\n')
                view += "\\n";
            else
                view += c;
        }
    }
    return view;
}

std::vector<wxString> zemSplitViewFields(const wxString& view)
{
    std::vector<wxString> fields;
    if (view.empty())
        return fields;
    // The first field exists before any character is read, so two tabs give three fields, and a
    // trailing tab gives an empty last one.
    fields.emplace_back();
    bool escaped = false;
    for (wxUniChar c : view)
    {
        if (escaped)
        {
            // Any escaped character other than t or n stands for itself, which is how a doubled
            // backslash becomes one again.
            fields.back() += c == 't' ? wxUniChar('\t') : c == 'n' ? wxUniChar('\n') : c;
            escaped = false;
        }
        else if (c == '\\')
            escaped = true;
        else if (c == '\t')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

wxString zemPageViewKey(zemPageClassInfo& record)
{
    // Class zemUnitsPage with page number 0x0100000C and value 0 gives "zemUnitsPage:16777228:0".
    return record.GetClassName() + wxString::Format(":%d:%d", record.GetPageNumber(), record.GetValue());
}

zemPageView zemSavePageView(wxWindow* page)
{
    zemPageView view;
    for (const auto& [name, tree] : TreesOf(page))
    {
        const wxTreeItemId root = tree->GetRootItem();
        if (!root.IsOk())
            continue;
        std::vector<wxString> path;
        // The entry is made even when no folder turns out to be open.
        std::vector<std::vector<wxString>>& open = view.openFolders[name];
        SaveOpen(*tree, root, path, open);
    }
    if (auto* keeper = dynamic_cast<zemPageViewKeeper*>(page))
    {
        view.own = keeper->SaveView();
        // Tells an empty view returned by the page from a page that keeps none.
        view.kept = true;
    }
    return view;
}

void zemRestorePageView(wxWindow* page, const zemPageView& view)
{
    // The page's own view goes first because TreesOf then lists the trees as RestoreView left
    // them.
    if (view.kept)
        if (auto* keeper = dynamic_cast<zemPageViewKeeper*>(page))
            keeper->RestoreView(view.own);
    for (const auto& [name, tree] : TreesOf(page))
    {
        const auto found = view.openFolders.find(name);
        if (found == view.openFolders.end())
            continue;
        // Folders are only opened, never shut, and a path that no longer exists is skipped. Saved
        // order puts parents ahead of their children.
        for (const std::vector<wxString>& path : found->second)
        {
            const wxTreeItemId item = Find(*tree, path);
            if (item.IsOk() && !tree->IsExpanded(item))
                tree->Expand(item);
        }
    }
}
