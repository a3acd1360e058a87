// Reproductions, not yet in the build: what other blocks hold of a custom id
// after the Custom IDs page's store. The page's store (zemCustomIdModel::Store)
// numbers the custom ids 6102, 6103, ... in tree order whenever the setup holds
// an ids block, and registers them again as new dictionary entries.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ids/zemFCIdManager.h"
#include "setup/zemActiveDataReportBlock.h"
#include "setup/zemAdditionalDataBlock.h"
#include "setup/zemCustomIdModel.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "zemDictionaryTestUnit.h"

namespace
{
// The page's side of the tree, as the page keeps it: id objects in tree order.
class CustomIdPlacesTest : public testing::Test
{
protected:
    void Add(const char* name, size_t at)
    {
        m_objects.push_back(m_model.NewCustomId());
        m_objects.back()->SetUniqueName(wxString("cust_id_") + name);
        m_objects.back()->SetLabel(name);
        zemCustomIdNode node;
        node.id = m_objects.back().get();
        m_nodes.insert(m_nodes.begin() + long(at), node);
    }
    zemIdType* Named(const char* name) { return m_unit.manager->FindByName(wxString("cust_id_") + name, false); }
    std::string NameOf(const zemIdType* id) const
    {
        return id ? wxString(id->GetUniqueName()).utf8_string() : std::string("(none)");
    }

    zemDictionaryTestUnit m_unit{false};
    zemSetupData m_setup{&m_unit};
    zemCustomIdModel m_model{&m_setup, m_unit.manager.get()};
    std::vector<std::unique_ptr<zemIdEditType>> m_objects;
    std::vector<zemCustomIdNode> m_nodes;
};
} // namespace

// Used to go wrong: a new custom id put first on the Custom IDs page renumbers
// every custom id at the store, and the log, the id report and the FAT check
// that held "beta" then name "alpha", without a word.
TEST_F(CustomIdPlacesTest, Store_EveryBlockStillNamesTheIdItNamedBefore)
{
    Add("alpha", 0);
    Add("beta", 1);
    m_model.WorkingCopy().Assign({0, 1});
    ASSERT_TRUE(m_model.Store(m_nodes, nullptr));
    zemIdType* beta = Named("beta");
    ASSERT_TRUE(beta);

    auto* log = dynamic_cast<zemLogBlock*>(m_setup.CreateBlock(zemMakeTag("LOGS")));
    ASSERT_TRUE(log && m_setup.AddBlock(log));
    log->setupName = "Hourly";
    log->ids = {zemIdReference(beta)};
    auto* report = dynamic_cast<zemActiveDataReportBlock*>(m_setup.CreateBlock(zemMakeTag("ACTD")));
    ASSERT_TRUE(report && m_setup.AddBlock(report));
    report->ids = {beta};
    auto* fat = dynamic_cast<zemAdditionalDataBlock*>(m_setup.CreateBlock(zemMakeTag("ADDD")));
    ASSERT_TRUE(fat && m_setup.AddBlock(fat));
    fat->SetDataType(zemAdditionalDataBlock::TYPE_FAT);
    fat->GetFatItems().push_back(std::make_unique<zemFatCheckItem>());
    fat->GetFatItems().back()->values.push_back(std::make_unique<zemIdValuePair>());
    fat->GetFatItems().back()->values.back()->id = beta;

    // A new id first in the tree, as the page's New ID on the top folder makes it.
    Add("zeta", 0);
    m_model.WorkingCopy().InsertId(0);
    ASSERT_TRUE(m_model.Store(m_nodes, nullptr));

    struct Row
    {
        const char* holder;
        std::string names;
    };
    const Row rows[] = {
        {"data log id (by number)", NameOf(log->ids[0].GetId(*m_unit.manager))},
        {"id report id (pointer)", NameOf(report->ids[0])},
        {"FAT check id (pointer)", NameOf(fat->GetFatItems()[0]->values[0]->id)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.holder);
        EXPECT_EQ(row.names, "cust_id_beta");
    }
}
