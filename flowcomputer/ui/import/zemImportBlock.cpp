/*
 * Gives an import part its default row in the tree: the page title if the part is a page with
 * class info, otherwise its class name, and no sub-parts.
 */
#include "ui/import/zemImportSetupPage.h"

#include "common/plugin/zemPageClassInfo.h"
#include "common/widgets/zemTreeDataPtr.h"
#include "common/widgets/zemTreeListCtrl.h"
#include "ui/page/zemPage.h"

std::vector<zemImportBlock*> zemImportBlock::AddToImportTree(const wxTreeItemId& parent, bool)
{
    auto* page = dynamic_cast<zemPage*>(this);
    zemPageClassInfo* info = page ? page->GetClassInfo() : nullptr;
    AppendEntry(parent, info ? info->GetTitle() : GetClassName());
    return {};
}

wxTreeItemId zemImportBlock::AppendEntry(const wxTreeItemId& parent, const wxString& label)
{
    // SetWindows comes first: without a tree no row is made.
    if (!m_tree)
        return wxTreeItemId();
    m_item = m_tree->AppendItem(parent, label, -1, -1, new zemTreeDataPtr<zemImportBlock*>(this));
    return m_item;
}
