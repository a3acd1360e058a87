/*
 * Edits one name that lives in a setup block. Extract copies it from the block to the text field
 * and Store copies it back, while Import copies from block to block without touching the field.
 * Printing uses the field's content, so it includes typing not yet stored.
 */
#include "pages/general/zemUnitIdentificationPage.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "common/plugin/zemPageClassInfo.h"
#include "common/zemCommon.h"
#include "report/zemReport.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "setup/zemUnitNameBlock.h"
#include "ui/controls/zemLimitedTextCtrl.h"
#include "unit/zemFlowComputer.h"

namespace
{
constexpr uint32_t kTag = zemMakeTag("NAME");
} // namespace

void zemUnitIdentificationPage::CreateControls()
{
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Tag Name:")), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    m_name = new zemLimitedTextCtrl(this, wxID_ANY, MAX_NAME_LENGTH);
    grid->Add(m_name, 1, wxEXPAND);
    SetSizer(grid);
    DoLayout();
}

void zemUnitIdentificationPage::Extract()
{
    auto* block = dynamic_cast<zemUnitNameBlock*>(PageBlock(kTag));
    // The field exists only after CreateControls, so an earlier call does nothing.
    if (block && m_name)
        m_name->ShowStored(block->m_unitName);
}

void zemUnitIdentificationPage::Store()
{
    auto* block = dynamic_cast<zemUnitNameBlock*>(PageBlock(kTag));
    if (block && m_name)
        block->m_unitName = m_name->GetValueToStore();
}

void zemUnitIdentificationPage::Print(zemReport* report, wxProgressDialog*)
{
    if (!report)
        return;
    // GetValueToStore is also what Store writes, so the printed name matches what would be saved.
    zemPrintTextTable(report, {{zemTranslate("Tag Name:"), m_name ? m_name->GetValueToStore() : wxString()}});
}

wxString zemUnitIdentificationPage::GetClassName()
{
    return GetClassInfo() ? GetClassInfo()->GetClassName() : wxString("zemUnitIdentificationPage");
}

bool zemUnitIdentificationPage::Import()
{
    // The source is checked before the target is looked up, because that lookup may add a block; a
    // failed import must leave the setup unchanged.
    auto* source = m_source ? dynamic_cast<zemUnitNameBlock*>(m_source->FindBlock(kTag)) : nullptr;
    if (!source)
        return false;
    auto* block = dynamic_cast<zemUnitNameBlock*>(zemFindOrAddBlock(Target(GetUnit()), kTag));
    if (!block)
        return false;
    // An empty source name is copied too and replaces the present one.
    block->m_unitName = source->m_unitName;
    return true;
}
