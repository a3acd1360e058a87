// Reproduction, not yet in the build: the ID Report page across a change of
// the custom ids while it is shown (a tool's read from another tab of a unit
// whose custom ids another program changed registers them anew).
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/combobox.h>

#include "pages/general/zemIdReportPage.h"
#include "setup/zemActiveDataReportBlock.h"
#include "setup/zemCustomIdModel.h"
#include "ui/idwidgets/zemIDList.h"
#include "zemGeneralPagesFixture.h"

namespace
{
class IdReportPlacesTest : public zemGeneralPagesFixture
{
protected:
    void SetUp() override
    {
        zemGeneralPagesFixture::SetUp();
        if (IsSkipped())
            return;
        for (zemSetupBlock* block : Current().FindBlocks({zemMakeTag("ACTD")}))
        {
            Current().RemoveBlock(block);
            delete block;
        }
        m_model.reset(new zemCustomIdModel(&Current(), &t->Ids()));
    }
    void TearDown() override
    {
        m_model.reset();
        zemGeneralPagesFixture::TearDown();
    }
    // The custom ids in this tree order, stored as the Custom IDs page stores them.
    void StoreCustomIds(const std::vector<const char*>& names)
    {
        m_objects.clear();
        std::vector<zemCustomIdNode> nodes;
        for (const char* name : names)
        {
            m_objects.push_back(m_model->NewCustomId());
            m_objects.back()->SetUniqueName(wxString("cust_id_") + name);
            m_objects.back()->SetLabel(name);
            zemCustomIdNode node;
            node.id = m_objects.back().get();
            nodes.push_back(node);
        }
        ASSERT_TRUE(m_model->Store(nodes, nullptr));
    }
    void AddReport(const wxString& name, zemIdType* id)
    {
        auto* block = dynamic_cast<zemActiveDataReportBlock*>(Current().CreateBlock(zemMakeTag("ACTD")));
        block->setupName = name;
        block->ids = {id};
        ASSERT_TRUE(Current().AddBlock(block));
    }
    static void Choose(zemIdReportPage* page, int item)
    {
        page->GetReportChoice()->SetSelection(item);
        wxCommandEvent picked(wxEVT_COMBOBOX, zemIdReportPage::ID_REPORTS);
        picked.SetEventObject(page->GetReportChoice());
        page->GetReportChoice()->GetEventHandler()->ProcessEvent(picked);
    }

    std::unique_ptr<zemCustomIdModel> m_model;
    std::vector<std::unique_ptr<zemIdEditType>> m_objects;
};
} // namespace

// Used to go wrong: the page kept the ids of the reports not shown as
// dictionary pointers; once the custom ids were registered anew, "Beta's
// report" showed "cust_id_alpha", and its store wrote that.
TEST_F(IdReportPlacesTest, CustomIdsRegisteredAnew_AReportNotShownKeepsItsIds)
{
    StoreCustomIds({"alpha", "beta"});
    AddReport("Flow", t->Ids().FindById(64, 0));
    AddReport("Beta's report", t->Ids().FindByName("cust_id_beta", false));
    auto* page = Host<zemIdReportPage>(34, "zemIdReportPage", "ID Report");
    ASSERT_EQ(page->GetReportChoice()->GetStringSelection(), "Flow");

    StoreCustomIds({"zeta", "alpha", "beta"});
    Choose(page, 1);
    ASSERT_EQ(page->GetReportChoice()->GetStringSelection(), "Beta's report");
    const std::vector<zemIdType*> shown = page->GetList()->GetIdTypes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(wxString(shown[0]->GetUniqueName()).utf8_string(), "cust_id_beta");
}
