// The ID Report and FAT check pages across a change of the custom ids while
// they are shown: another road's Custom IDs store, or a tool's read from
// another tab of a unit whose custom ids another program changed, registers
// them anew.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/combobox.h>

#include "pages/general/zemFATCheckPage.h"
#include "pages/general/zemIdReportPage.h"
#include "setup/zemActiveDataReportBlock.h"
#include "setup/zemCustomIdModel.h"
#include "setup/zemCustomIdsBlock.h"
#include "ui/idwidgets/zemIDList.h"
#include "zemCustomIdSeed.h"
#include "zemDictionaryTestUnit.h"
#include "zemGeneralPagesFixture.h"

namespace
{
class IdReportPlacesTest : public zemGeneralPagesFixture
{
protected:
    // A fresh unit with the custom ids alpha and beta, two reports and a FAT
    // item, each naming beta.
    void Start()
    {
        // The old unit and its host go first, then the new one takes its place.
        t.reset();
        records.clear();
        t.reset(new zemPageTestUnit());
        t->unit->NewOffline(zemVersionNumber(0x00090000, 0));
        for (zemSetupBlock* block : Current().FindBlocks({zemMakeTag("ACTD"), zemMakeTag("ADDD")}))
        {
            Current().RemoveBlock(block);
            delete block;
        }
        ASSERT_TRUE(zemSeedCustomIds(Current(), t->Ids(), {"alpha", "beta"}));
        AddReport("Shown", zemIdReference(Named("cust_id_beta")));
        AddReport("Beta's report", zemIdReference(Named("cust_id_beta")));
        zemFatItemList items;
        items.push_back(std::make_unique<zemFatCheckItem>());
        items.back()->values.push_back(std::make_unique<zemIdValuePair>());
        items.back()->values.back()->id = zemIdReference(Named("cust_id_beta"));
        zemStoreFatItems(Current(), items);
    }
    zemIdType* Named(const char* name) { return t->Ids().FindByName(name, false); }
    std::string Name(zemIdType* id)
    {
        return zemIdType::IsEmptyId(id) ? std::string("(none)") : wxString(id->GetUniqueName()).utf8_string();
    }
    void AddReport(const wxString& name, const zemIdReference& id)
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

public:
    void RegisterAnew() { static_cast<zemCustomIdsBlock*>(Current().FindBlock(zemMakeTag("IDS ")))->RegisterAnew(); }
    // The Custom IDs blocks of a unit whose custom ids are these, read into
    // the setup as a read of the unit replaces blocks it finds changed.
    void ReadCustomIdsFromUnit(const std::vector<const char*>& names)
    {
        zemDictionaryTestUnit other(false);
        zemSetupData onUnit(&other);
        ASSERT_TRUE(zemSeedCustomIds(onUnit, *other.manager, names));
        for (const char* tag : {"TEXT", "IDS "})
        {
            const uint32_t type = tag[0] == 'T' ? zemMakeTag("TEXT") : zemMakeTag("IDS ");
            zemSetupBlock* sent = onUnit.FindBlock(type);
            sent->ResetCachedSize();
            std::vector<uint8_t> image(sent->GetCachedSize());
            sent->WriteImage(image.data());
            onUnit.ClearFixups();
            zemSetupBlock* probe = Current().CreateBlock(type);
            ASSERT_TRUE(probe->ReadImage(image.data(), image.size()));
            zemSetupBlock* old = Current().FindBlock(type);
            Current().ReplaceBlock(old, probe);
            delete old;
        }
    }
};

// One event that registers the custom ids anew while the pages are shown,
// and what each holder names afterwards.
struct Road
{
    const char* name;
    std::function<void(IdReportPlacesTest&)> change;
    const char* shown;    // the report shown
    const char* notShown; // a report not shown, once chosen
    const char* fat;      // the FAT page's item
};
} // namespace

// Used to go wrong: the ID Report page kept the ids of the reports it did not
// show as dictionary pointers, and the FAT page its items' ids by number;
// once the custom ids were registered anew, "Beta's report" showed
// "cust_id_alpha", and the stores wrote that. The shown report's list let go
// of its ids as they were taken out, before they came back.
TEST_F(IdReportPlacesTest, Table_TheHoldersAcrossCustomIdsRegisteredAnew)
{
    const Road roads[] = {
        {"the unit's custom ids read with a new one first",
         [](IdReportPlacesTest& f) {
             f.ReadCustomIdsFromUnit({"zeta", "alpha", "beta"});
         },
         "cust_id_beta", "cust_id_beta", "cust_id_beta"},
        {"the unit's custom ids read in another order",
         [](IdReportPlacesTest& f) {
             f.ReadCustomIdsFromUnit({"beta", "alpha"});
         },
         "cust_id_beta", "cust_id_beta", "cust_id_beta"},
        // Beta went: the reports leave it out, the FAT item keeps a number that names no id.
        {"the unit's custom ids read without beta", [](IdReportPlacesTest& f) { f.ReadCustomIdsFromUnit({"alpha"}); },
         "(none)", "(none)", "(none)"},
        {"the unit's custom ids read as they were",
         [](IdReportPlacesTest& f) {
             f.ReadCustomIdsFromUnit({"alpha", "beta"});
         },
         "cust_id_beta", "cust_id_beta", "cust_id_beta"},
        {"registered anew as the import and the card's backup do", [](IdReportPlacesTest& f) { f.RegisterAnew(); },
         "cust_id_beta", "cust_id_beta", "cust_id_beta"},
    };
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.name);
        Start();
        auto* reports = Host<zemIdReportPage>(34, "zemIdReportPage", "ID Report");
        auto* fat = Host<zemFATCheckPage>(35, "zemFATCheckPage", "FAT Check");
        ASSERT_EQ(reports->GetReportChoice()->GetStringSelection(), "Shown");
        road.change(*this);
        auto first = [this](const std::vector<zemIdType*>& ids) {
            return ids.empty() ? std::string("(none)") : Name(ids[0]);
        };
        EXPECT_EQ(first(reports->GetList()->GetIdTypes()), road.shown) << "report shown";
        Choose(reports, 1);
        ASSERT_EQ(reports->GetReportChoice()->GetStringSelection(), "Beta's report");
        EXPECT_EQ(first(reports->GetList()->GetIdTypes()), road.notShown) << "report not shown";
        EXPECT_EQ(Name(fat->GetItems()[0]->values[0]->id.GetId(t->Ids())), road.fat) << "FAT item";
        // What the pages store is what they show.
        reports->Store();
        fat->Store();
        std::vector<zemSetupBlock*> stored = Current().FindBlocks({zemMakeTag("ACTD")});
        ASSERT_EQ(stored.size(), 2u);
        const std::vector<zemIdReference>& ids = dynamic_cast<zemActiveDataReportBlock*>(stored[1])->ids;
        EXPECT_EQ(ids.empty() ? std::string("(none)") : Name(ids[0].GetId(t->Ids())), road.notShown) << "stored";
        zemAdditionalDataBlock* block = zemFindFatBlock(Current());
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Name(block->GetFatItems()[0]->values[0]->id.GetId(t->Ids())), road.fat) << "stored FAT item";
    }
}
