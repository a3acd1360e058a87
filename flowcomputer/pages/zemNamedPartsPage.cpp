/*
 * Lets a page of named blocks be imported whole or block by block. Once AttachSource has set a
 * source, AddToImportTree lists that setup's blocks, otherwise the page's own; a single part
 * dropped with a window becomes a new part given to the import dialog.
 */
#include "pages/zemNamedPartsPage.h"

#include <memory>

#include "ui/import/zemImportDialog.h"
#include "ui/import/zemImportParts.h"

bool zemNamedPartsPage::IsSameAs(zemImportBlock* other)
{
    return other && (other->GetClassName() == GetClassName() || other->GetClassName() == GetPartClassName());
}

bool zemNamedPartsPage::AttachSource(zemImportBlock* dragged, wxWindow* window)
{
    auto* single = dynamic_cast<zemImportNamedPart*>(dragged);
    if (!single || single->GetClassName() != GetPartClassName())
        return zemBlockImportPart::AttachSource(dragged, window);
    const zemImportNamedRef& from = single->GetOwn();
    // With no window to ask over, the part's whole setup becomes the page's source.
    if (!window)
    {
        m_source = from.setup;
        m_attached = true;
        return true;
    }
    zemImportNamedRef copy{Target(GetUnit()), -1, wxString(), -1};
    if (!AskCopy(from, window, copy))
        return false;
    zemImportNamedPart* part = MakePart(copy);
    part->SetWindows(GetDialog(), zemImportBlock::GetTree());
    part->AttachSource(dragged, nullptr);
    // The dialog takes the new part over; without one nobody would own it, so it is deleted.
    if (zemNewImportDialog* dialog = GetDialog())
        dialog->MarkBlock(this, part, dragged->GetColour());
    else
        delete part;
    return false;
}

std::vector<zemImportBlock*> zemNamedPartsPage::AddToImportTree(const wxTreeItemId& parent, bool inCurrentTree)
{
    // The page's entry must exist first, as the parts are hung below GetTreeItem().
    zemImportBlock::AddToImportTree(parent, inCurrentTree);
    std::vector<zemImportBlock*> parts;
    zemSetupData* own = Target(GetUnit());
    for (int index : GetPartIndexes(m_attached ? m_source : own))
    {
        zemImportNamedPart* part = MakePart({own, index, wxString(), -1});
        part->SetWindows(GetDialog(), zemImportBlock::GetTree());
        if (m_attached)
        {
            // The source part lives only for this round of the loop.
            const std::unique_ptr<zemImportNamedPart> from(MakePart({m_source, index, wxString(), -1}));
            part->AttachSource(from.get(), nullptr);
        }
        part->AddToImportTree(GetTreeItem(), inCurrentTree);
        parts.push_back(part);
    }
    return parts;
}
