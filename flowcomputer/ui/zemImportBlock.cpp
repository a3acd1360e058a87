/*
 * Adds an import part to the tree as one row that points back to the part, labelled with its page
 * title if it has one, else its class name.
 */
#include "ui/zemImportSetupPage.h"

#include "common/zemPageClassInfo.h"
#include "common/zemTreeDataPtr.h"
#include "common/zemTreeListCtrl.h"
#include "ui/zemPage.h"

std::vector<zemImportBlock*> zemImportBlock::AddToImportTree(const wxTreeItemId& parent, bool)
{
    auto* page = dynamic_cast<zemPage*>(this);
    zemPageClassInfo* info = page ? page->GetClassInfo() : nullptr;
    AppendEntry(parent, info ? info->GetTitle() : GetClassName());
    return {};
}

wxTreeItemId zemImportBlock::AppendEntry(const wxTreeItemId& parent, const wxString& label)
{
    // Without a tree, m_item stays as it was.
    if (!m_tree)
        return wxTreeItemId();
    m_item = m_tree->AppendItem(parent, label, -1, -1, new zemTreeDataPtr<zemImportBlock*>(this));
    return m_item;
}
