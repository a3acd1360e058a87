// What every block that holds a custom id names after the Custom IDs page
// stores. The store numbers the custom ids 6102, 6103, ... in tree order
// whenever the setup holds ids, and registers them again.
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../pages/logging/zemListHolders.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdChangeListener.h"
#include "setup/zemActiveDataReportBlock.h"
#include "setup/zemAdditionalDataBlock.h"
#include "setup/zemAlarmLogBlocks.h"
#include "setup/zemAuditBlock.h"
#include "setup/zemCustomIdModel.h"
#include "setup/zemCustomIdsBlock.h"
#include "setup/zemCustomStatsBlock.h"
#include "setup/zemEthernetMbslBlock.h"
#include "setup/zemHardwareBlock.h"
#include "setup/zemIdFormatModule.h"
#include "setup/zemLogBlock.h"
#include "setup/zemModbusSlaveBlock.h"
#include "setup/zemSetupData.h"
#include "zemDictionaryTestUnit.h"
#include "zemSetupTestSupport.h"
#include "zemTestSupport.h"

namespace zemCustomIdPlacesTest
{
constexpr uint16_t ARRAY_ELEMENT = 2;

// One holder of a custom id: what it names now, as the unique name of the id
// it resolves to, "(none)" when it names no id.
struct Holder
{
    const char* name;
    std::function<std::string()> names;
    std::string named = std::string(); // what it named when it was made
};

// A setup with the custom ids alpha, beta, gamma and the array delta (three
// elements), stored as the page stores them, and one block of every kind
// that holds ids, each holding beta (an element holder delta[2]).
class Places
{
public:
    // What each holder is given: beta, or delta[2] where it holds an element;
    // `pick` chooses otherwise.
    using Pick = std::function<zemIdReference(Places&, bool element)>;
    explicit Places(Pick pick = nullptr) : m_pick(std::move(pick))
    {
        Page page(*this);
        for (const char* name : {"alpha", "beta", "gamma", "delta"})
            page.Append(name, std::string(name) == "delta" ? 3 : 1);
        EXPECT_TRUE(page.Store());
        beta = zemIdReference(Named("cust_id_beta"));
        delta = zemIdReference(Dictionary().FindById(Named("cust_id_delta[0]")->GetIdNumber(), ARRAY_ELEMENT));
        EXPECT_EQ(Name(delta), "cust_id_delta[2]");
        AddHolders();
        for (Holder& holder : holders)
            holder.named = holder.names();
    }

    zemFCIdManager& Dictionary() { return *unit.manager; }
    zemIdType* Named(const char* name) { return Dictionary().FindByName(name, false); }
    std::string Name(const zemIdType* id)
    {
        if (zemIdType::IsEmptyId(id))
            return "(none)";
        return wxString(id->GetUniqueName()).utf8_string();
    }
    std::string Name(const zemIdReference& ref) { return Name(ref.GetId(Dictionary())); }
    template <class B> B* Add(const char (&tag)[5])
    {
        auto* block = dynamic_cast<B*>(setup.CreateBlock(zemMakeTag(tag)));
        EXPECT_TRUE(block && setup.AddBlock(block)) << tag;
        return block;
    }

    // The page's side of one visit: the tree the page extracts, its edits
    // at the top level (groups there stay empty), each of them moving the
    // index working copy as the page's command does, and the store. Nodes
    // are counted in the tree's order; a group takes two records.
    class Page
    {
    public:
        explicit Page(Places& p) : m_model(&p.setup, &p.Dictionary()), m_tree(m_model.Extract()) {}
        zemCustomIdIndexCopy& Index() { return m_model.WorkingCopy(); }
        size_t Count() const { return m_tree.nodes.size(); }
        // A new id at node `at`.
        void Insert(size_t at, const char* name, uint16_t elements = 1)
        {
            std::unique_ptr<zemIdEditType> id = m_model.NewCustomId();
            id->SetUniqueName(wxString("cust_id_") + name);
            id->SetLabel(name);
            id->SetElementCount(elements);
            PutNode(at, std::move(id));
            Index().InsertId(RecordOf(at));
        }
        void Append(const char* name, uint16_t elements = 1) { Insert(m_tree.nodes.size(), name, elements); }
        void InsertGroup(size_t at)
        {
            zemCustomIdNode node;
            node.group = true;
            node.groupName = "New Group";
            m_tree.nodes.insert(m_tree.nodes.begin() + long(at), node);
            Index().InsertGroup(RecordOf(at));
        }
        void Delete(size_t at)
        {
            const uint16_t p = RecordOf(at);
            const uint16_t records = m_tree.nodes[at].group ? 2 : 1;
            m_tree.nodes.erase(m_tree.nodes.begin() + long(at));
            Index().Remove(p, records);
        }
        // Cut the id at `from`, then Paste so that it lands at node `to` (after the cut).
        void Move(size_t from, size_t to)
        {
            const zemIdEditType source = *m_tree.nodes[from].id;
            const uint16_t slot = Index().SlotOf(RecordOf(from));
            Delete(from);
            const bool restore = Index().IsRestore({slot});
            PutNode(to, m_model.CreateItemFromId(source, true));
            Index().Shift(RecordOf(to), 1);
            EXPECT_TRUE(Index().PlaceId(RecordOf(to), restore ? slot : zemCustomIdIndexCopy::NONE));
        }
        // Copy the id at `from`, then Paste at the end under a name of its own.
        void CopyToEnd(size_t from, const char* name)
        {
            zemIdEditType source = *m_tree.nodes[from].id;
            source.SetUniqueName(wxString("cust_id_") + name);
            const size_t at = m_tree.nodes.size();
            PutNode(at, m_model.CreateItemFromId(source, true));
            Index().Shift(RecordOf(at), 1);
            Index().PlaceId(RecordOf(at), zemCustomIdIndexCopy::NONE);
        }
        // Null for a group.
        zemIdEditType* IdAt(size_t at) { return m_tree.nodes[at].id; }
        bool Store() { return m_model.Store(m_tree.nodes, nullptr); }

    private:
        uint16_t RecordOf(size_t at) const
        {
            uint16_t p = 0;
            for (size_t n = 0; n < at && n < m_tree.nodes.size(); ++n)
                p = uint16_t(p + (m_tree.nodes[n].group ? 2 : 1));
            return p;
        }
        void PutNode(size_t at, std::unique_ptr<zemIdEditType> id)
        {
            m_tree.alarms.push_back(std::make_unique<zemCustomAlarm>());
            zemCustomIdNode node;
            node.id = id.get();
            node.alarm = m_tree.alarms.back().get();
            m_tree.ids.push_back(std::move(id));
            m_tree.nodes.insert(m_tree.nodes.begin() + long(at), node);
        }

        zemCustomIdModel m_model;
        zemCustomIdModel::Tree m_tree;
    };

    zemMessageRecorder boxes;
    zemDictionaryTestUnit unit{false};
    zemSetupData setup{&unit};
    zemIdReference beta;
    zemIdReference delta;
    std::vector<Holder> holders;

private:
    Pick m_pick;
    zemIdReference Given(bool element = false)
    {
        if (m_pick)
            return m_pick(*this, element);
        return element ? delta : beta;
    }
    void AddHolders()
    {
        auto* log = Add<zemLogBlock>("LOGS");
        log->setupName = "Hourly";
        log->ids = {zemIdReference(Named("cust_id_alpha")), Given(), Given(true)};
        log->onChangeId = Given();
        holders.push_back({"data log id", [this, log] { return Name(log->ids[1]); }});
        holders.push_back({"data log id, an array's element", [this, log] { return Name(log->ids[2]); }});
        holders.push_back({"data log on-change id", [this, log] { return Name(log->onChangeId); }});

        auto* report = Add<zemActiveDataReportBlock>("ACTD");
        report->ids = {Given()};
        holders.push_back({"id report id", [this, report] { return Name(report->ids[0]); }});

        auto* fat = Add<zemAdditionalDataBlock>("ADDD");
        fat->SetDataType(zemAdditionalDataBlock::TYPE_FAT);
        fat->GetFatItems().push_back(std::make_unique<zemFatCheckItem>());
        fat->GetFatItems().back()->values.push_back(std::make_unique<zemIdValuePair>());
        fat->GetFatItems().back()->values.back()->id = Given();
        holders.push_back({"FAT check id", [this, fat] { return Name(fat->GetFatItems()[0]->values[0]->id); }});
        auto* values = Add<zemAdditionalDataBlock>("ADDD");
        values->SetDataType(zemAdditionalDataBlock::TYPE_VALUES);
        values->GetValues().push_back(std::make_unique<zemIdValuePair>());
        values->GetValues().back()->id = Given();
        holders.push_back({"id value", [this, values] { return Name(values->GetValues()[0]->id); }});

        auto* serial = Add<zemModbusSlaveBlock>("MBSL");
        serial->GetRecords().push_back(new zemModbusEntry());
        serial->GetRecords().back()->id = Given();
        holders.push_back({"serial Modbus register", [this, serial] { return Name(serial->GetRecords()[0]->id); }});
        auto* port = Add<zemEthernetBlock>("NET1");
        auto* tcp = dynamic_cast<zemEthernetBlock::zemMbslBlock*>(port->FindInnerBlock("MBSL", 1));
        tcp->GetRecords().push_back(new zemModbusEntry());
        tcp->GetRecords().back()->id = Given();
        holders.push_back({"Modbus TCP register", [this, tcp] { return Name(tcp->GetRecords()[0]->id); }});

        auto* stats = Add<zemCustomStatsBlock>("STAT");
        zemCustomStatItem item;
        item.input = Given();
        item.outputs[zemCustomStatItem::OutputIndex(2, 1)] = Given();
        stats->SetItems({item});
        holders.push_back({"custom statistic input", [this, stats] { return Name(stats->GetItems()[0].input); }});
        holders.push_back({"custom statistic output", [this, stats] {
                               return Name(stats->GetItems()[0].outputs[zemCustomStatItem::OutputIndex(2, 1)]);
                           }});

        auto* hardware = Add<zemHardwareBlock>("HARD");
        zemHardwareStage* stage = hardware->GetStage();
        stage->GetAnalogueOutput()->SetId(Given());
        stage->GetDigitalOutput()->SetMode(zemDigitalOutput::MODE_ALARMS);
        stage->GetDigitalOutput()->SetAlarms({new zemDigitalOutputAlarm(Given(), 0x4)});
        stage->GetHartLoop()->GetTransmitter(1)->SetId(2, Given());
        holders.push_back({"current output id", [this, stage] { return Name(stage->GetAnalogueOutput()->GetId()); }});
        holders.push_back({"digital output alarm",
                           [this, stage] { return Name(stage->GetDigitalOutput()->GetAlarms()[0]->GetId()); }});
        holders.push_back(
            {"HART transmitter id", [this, stage] { return Name(stage->GetHartLoop()->GetTransmitter(1)->GetId(2)); }});

        auto* alarms = Add<zemAlarmListBlock>("ALIS");
        alarms->SetIdCount(1);
        const zemIdReference slot = Given();
        alarms->SetId(0, slot.GetIdNumber());
        alarms->SetIdElement(0, slot.GetElementIndex());
        holders.push_back({"alarm list slot",
                           [this, alarms] { return Name(zemIdReference(alarms->GetId(0), alarms->GetIdElement(0))); }});
        auto* details = Add<zemAlarmDetailsBlock>("ADET");
        details->SetAlarms({new zemAlarmTrigger{Given(), 0x1}});
        holders.push_back(
            {"alarm details trigger", [this, details] { return Name(details->GetAlarms()[0]->reference); }});
        auto* audit = Add<zemAuditBlock>("AUD ");
        audit->m_ids = {Given()};
        holders.push_back({"audit log id", [this, audit] { return Name(audit->m_ids[0]); }});
        auto* power = Add<zemPowerBlock>("POW ");
        power->m_ids = {Given(), Given(true)};
        holders.push_back({"power log id, an array's element", [this, power] { return Name(power->m_ids[1]); }});
        auto* formats = Add<zemIdFormatModule>("IDFM");
        formats->GetFormats().push_back({Given(), false, 4, 2});
        holders.push_back({"id format", [this, formats] { return Name(formats->GetFormats()[0].id); }});

        auto* sheet = Add<zemCustomCalcBlock>("CCAL");
        sheet->name = "Sheet";
        // The sheet's emulation names its ids by number and element.
        auto given = [this](auto& emulated) {
            const zemIdReference id = Given();
            emulated.idNumber = id.GetIdNumber();
            emulated.element = id.GetElementIndex();
        };
        zemCustomCalcEmuId emulated;
        given(emulated);
        emulated.value = 12.5;
        sheet->emuIds = {emulated};
        zemCustomCalcEmuAlarm alarm;
        given(alarm);
        alarm.mask = 0x2;
        sheet->emuAlarms = {alarm};
        sheet->eventId = Given();
        sheet->comparisonId = Given();
        holders.push_back({"sheet's emulated id", [this, sheet] {
                               return Name(zemIdReference(sheet->emuIds[0].idNumber, sheet->emuIds[0].element));
                           }});
        holders.push_back({"sheet's emulated alarm", [this, sheet] {
                               return Name(zemIdReference(sheet->emuAlarms[0].idNumber, sheet->emuAlarms[0].element));
                           }});
        holders.push_back({"sheet's event id", [this, sheet] { return Name(sheet->eventId); }});
        holders.push_back({"sheet's comparison id", [this, sheet] { return Name(sheet->comparisonId); }});
    }
};

// One road of the Custom IDs page to a store, and what every holder of beta
// and the holder of delta[2] then name.
struct Road
{
    const char* name;
    std::function<void(Places::Page&)> edit;
    const char* beta;  // what a holder of beta names
    const char* delta; // what the holder of delta[2] names
};

// A holder names the id it named, whatever the store renumbers; one that
// named an id deleted names none.
const Road ROADS[] = {
    {"a new id first", [](Places::Page& p) { p.Insert(0, "new"); }, "cust_id_beta", "cust_id_delta[2]"},
    {"a new group first", [](Places::Page& p) { p.InsertGroup(0); }, "cust_id_beta", "cust_id_delta[2]"},
    {"alpha deleted", [](Places::Page& p) { p.Delete(0); }, "cust_id_beta", "cust_id_delta[2]"},
    {"beta deleted", [](Places::Page& p) { p.Delete(1); }, "(none)", "cust_id_delta[2]"},
    {"gamma cut and pasted first", [](Places::Page& p) { p.Move(2, 0); }, "cust_id_beta", "cust_id_delta[2]"},
    {"the array cut and pasted first", [](Places::Page& p) { p.Move(3, 0); }, "cust_id_beta", "cust_id_delta[2]"},
    {"alpha copied to the end", [](Places::Page& p) { p.CopyToEnd(0, "alpha2"); }, "cust_id_beta", "cust_id_delta[2]"},
    {"beta renamed", [](Places::Page& p) { p.IdAt(1)->SetUniqueName("cust_id_bravo"); }, "cust_id_bravo",
     "cust_id_delta[2]"},
    {"stored again as it was", [](Places::Page&) {}, "cust_id_beta", "cust_id_delta[2]"},
};
} // namespace zemCustomIdPlacesTest

using namespace zemCustomIdPlacesTest;

// Every road of the page to a store, against every block that holds a
// custom id: what each holder names afterwards.
TEST(CustomIdPlaces, Table_WhatEveryHolderNamesAfterEachStore)
{
    for (const Road& road : ROADS)
    {
        SCOPED_TRACE(road.name);
        Places places;
        Places::Page page(places);
        road.edit(page);
        ASSERT_TRUE(page.Store());
        for (const Holder& holder : places.holders)
        {
            SCOPED_TRACE(holder.name);
            const bool element = std::string(holder.name).find("element") != std::string::npos;
            EXPECT_EQ(holder.names(), element ? road.delta : road.beta);
        }
    }
}

// Every holder the setup has, given a custom id or an array's element at
// random, across a seeded run of the page's edits and stores: each names the
// id it named (under a new name once that id was renamed), none once the id
// was deleted, and never an id made afterwards.
TEST(CustomIdPlaces, Sweep_EveryHolderNamesItsIdAcrossEveryStore)
{
    std::mt19937 random(20260611);
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
    Places places([&](Places& p, bool element) {
        const char* names[] = {"cust_id_alpha", "cust_id_beta", "cust_id_gamma", "cust_id_delta[0]"};
        zemIdType* id = p.Named(names[element ? 3 : pick(4)]);
        return zemIdReference(id->GetIdNumber(), id->IsElement() ? uint16_t(pick(3)) : uint16_t(0));
    });
    std::map<std::string, std::string> expected; // holder -> the name it should give
    for (const Holder& holder : places.holders)
        expected[holder.name] = holder.named;
    // A name and its elements' names follow a rename, or name none once the id went.
    auto follow = [&](const wxString& from, const std::string& to) {
        const std::string name = from.utf8_string();
        for (auto& [holder, named] : expected)
            if (named == name || named.rfind(name + "[", 0) == 0)
                named = to.empty() ? "(none)" : to + named.substr(name.size());
    };
    int made = 0;
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE(round);
        Places::Page page(places);
        for (int edit = int(pick(4)); edit >= 0; --edit)
        {
            const size_t count = page.Count();
            const size_t at = count ? pick(count) : 0;
            zemIdEditType* id = count ? page.IdAt(at) : nullptr;
            switch (pick(7))
            {
            case 0: {
                const std::string name = "made" + std::to_string(made++);
                page.Insert(pick(count + 1), name.c_str(), pick(3) == 0 ? 2 : 1);
                break;
            }
            case 1:
                page.InsertGroup(pick(count + 1));
                break;
            case 2:
                if (count > 1)
                {
                    if (id)
                        follow(id->GetUniqueName(), std::string());
                    page.Delete(at);
                }
                break;
            case 3:
            case 4:
                if (id)
                    page.Move(at, pick(count));
                break;
            case 5:
                if (id)
                    page.CopyToEnd(at, ("copy" + std::to_string(made++)).c_str());
                break;
            default:
                if (id)
                {
                    const std::string name = "cust_id_renamed" + std::to_string(made++);
                    follow(id->GetUniqueName(), name);
                    id->SetUniqueName(name);
                }
                break;
            }
        }
        ASSERT_TRUE(page.Store());
        for (const Holder& holder : places.holders)
            EXPECT_EQ(holder.names(), expected[holder.name]) << holder.name;
    }
}

// Every kind of block the factory makes either has a holder above or holds
// no id a custom id could be: a new kind that holds ids joins the table.
TEST(CustomIdPlaces, EveryKindOfBlockThatHoldsIdsHasAHolder)
{
    Places places;
    std::set<uint32_t> held;
    for (int slot = 0; slot < places.setup.GetSlotCount(); ++slot)
        if (zemSetupBlock* block = places.setup.GetBlock(slot))
            held.insert(block->GetType());
    // Their settings are no id references, or only built-in ids (the presets)
    // or names (the FAT script of the calculation block).
    const std::set<uint32_t> without = {
        zemMakeTag("IDS "), zemMakeTag("TEXT"), zemMakeTag("LANG"), zemMakeTag("NAME"),
        zemMakeTag("RWBF"), zemMakeTag("SECU"), zemMakeTag("SILV"), zemMakeTag("TIME"),
        zemMakeTag("WDOG"), zemMakeTag("MBMA"), zemMakeTag("CALC"), zemMakeTag("PRST"),
    };
    for (uint32_t tag : zemRegisteredSetupTags())
    {
        const char text[5] = {char(tag), char(tag >> 8), char(tag >> 16), char(tag >> 24), 0};
        EXPECT_TRUE(held.count(tag) || without.count(tag)) << text;
    }
}

// Ids inside groups, several levels down, are numbered among the others: a
// new id first in a group renumbers those after it, and they follow as well.
TEST(CustomIdPlaces, IdsInsideGroups_FollowAsTheOthers)
{
    Places places;
    {
        // Custom IDs / Outer { alpha, Inner { beta } }, gamma, delta.
        zemCustomIdModel model(&places.setup, &places.Dictionary());
        zemCustomIdModel::Tree tree = model.Extract();
        ASSERT_EQ(tree.nodes.size(), 4u);
        zemCustomIdNode outer, inner;
        outer.group = inner.group = true;
        outer.groupName = "Outer";
        inner.groupName = "Inner";
        inner.parent = 0;
        tree.nodes.insert(tree.nodes.begin(), outer);
        tree.nodes[1].parent = 0; // alpha
        tree.nodes.insert(tree.nodes.begin() + 2, inner);
        tree.nodes[3].parent = 2; // beta
        // Records: Outer 0, alpha 1, Inner 2, beta 3, ends 4 and 5, gamma 6, delta 7.
        model.WorkingCopy().Assign({1, 3, 6, 7});
        ASSERT_TRUE(model.Store(tree.nodes, nullptr));
    }
    zemCustomIdModel model(&places.setup, &places.Dictionary());
    zemCustomIdModel::Tree tree = model.Extract();
    ASSERT_EQ(tree.nodes.size(), 6u);
    ASSERT_EQ(tree.nodes[3].parent, 2);
    // A new id first in Inner, before beta.
    tree.ids.push_back(model.NewCustomId());
    tree.ids.back()->SetUniqueName("cust_id_inner");
    zemCustomIdNode node;
    node.parent = 2;
    node.id = tree.ids.back().get();
    tree.nodes.insert(tree.nodes.begin() + 3, node);
    model.WorkingCopy().InsertId(3);
    ASSERT_TRUE(model.Store(tree.nodes, nullptr));
    EXPECT_EQ(places.Named("cust_id_inner")->GetIdNumber(), 6103);
    for (const Holder& holder : places.holders)
        EXPECT_EQ(holder.names(), holder.named) << holder.name;
}

// A sheet kept as the unit sent it cannot follow: the user hears of it once,
// and the other holders follow all the same.
TEST(CustomIdPlaces, KeptSheet_CannotFollowAndIsTold)
{
    Places places;
    zemAddKeptSheet(places.setup);
    zemMessageRecorder boxes;
    Places::Page page(places);
    page.Insert(0, "new");
    ASSERT_TRUE(page.Store());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].message,
              "These changed places: the custom ids' numbers. A calculation sheet this program cannot read is kept "
              "as the unit sent it and could not follow them: its blocks may now read other values.");
    for (const Holder& holder : places.holders)
        EXPECT_EQ(holder.names(), holder.named) << holder.name;
}

namespace zemCustomIdPlacesTest
{
// Hears the dictionary's changes, and at each looks beta up again by name
// as the windows' id lists do.
class Listening : public zemIdChangeListener
{
public:
    explicit Listening(zemFCIdManager& ids) : m_ids(ids) { ListenToIds(&ids); }
    void IdsReplacing() override
    {
        ++replacing;
        m_kept = zemKeptId(m_ids.FindByName("cust_id_beta", false));
    }
    void IdsReplaced() override
    {
        ++replaced;
        found += m_kept.Find(m_ids) ? 1 : 0;
    }
    int replacing = 0, replaced = 0, found = 0;

private:
    zemFCIdManager& m_ids;
    zemKeptId m_kept;
};
} // namespace zemCustomIdPlacesTest

// Every road that registers the custom ids anew (a read of the unit, a setup
// file, each case of the page's store, the import and the card's backup)
// is one change of the dictionary's ids: an id list lets go of its ids once
// and finds beta again by name. Used to go wrong: the ids went in one change
// and came back in another, so every list dropped its custom ids for good.
TEST(CustomIdPlaces, Sweep_EveryRoadThatRegistersCustomIdsIsOneChange)
{
    zemTempDir dir;
    const struct
    {
        const char* road;
        std::function<void(Places&)> run;
    } roads[] = {
        {"the unit's image read",
         [](Places& p) {
             zemSetupBlock* sent = p.setup.FindBlock(zemMakeTag("IDS "));
             sent->ResetCachedSize();
             std::vector<uint8_t> image(sent->GetCachedSize());
             sent->WriteImage(image.data());
             p.setup.ClearFixups();
             std::unique_ptr<zemSetupBlock> probe(p.setup.CreateBlock(zemMakeTag("IDS ")));
             ASSERT_TRUE(probe->ReadImage(image.data(), image.size()));
         }},
        {"a setup file's section read",
         [&dir](Places& p) {
             std::unique_ptr<zemSetupBlock> back(p.setup.CreateBlock(zemMakeTag("IDS ")));
             ASSERT_TRUE(zemFileRoundTrip(*p.setup.FindBlock(zemMakeTag("IDS ")), *back, dir.File("ids"), 0));
         }},
        {"the page's store with a new id",
         [](Places& p) {
             Places::Page page(p);
             page.Insert(0, "new");
             ASSERT_TRUE(page.Store());
         }},
        {"the page's store with a new label only",
         [](Places& p) {
             Places::Page page(p);
             page.IdAt(1)->SetLabel("Beta");
             ASSERT_TRUE(page.Store());
         }},
        {"the page's first store into a setup without ids",
         [](Places& p) {
             for (uint32_t tag : {zemMakeTag("IDS "), zemMakeTag("TEXT")})
             {
                 zemSetupBlock* block = p.setup.FindBlock(tag);
                 p.setup.RemoveBlock(block);
                 delete block;
             }
             Places::Page page(p);
             for (const char* name : {"alpha", "beta"})
                 page.Append(name);
             ASSERT_TRUE(page.Store());
         }},
        {"registered anew (import, card backup)",
         [](Places& p) { static_cast<zemCustomIdsBlock*>(p.setup.FindBlock(zemMakeTag("IDS ")))->RegisterAnew(); }},
    };
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.road);
        Places places;
        Listening list(places.Dictionary());
        road.run(places);
        EXPECT_EQ(list.replacing, 1);
        EXPECT_EQ(list.replaced, 1);
        EXPECT_EQ(list.found, 1);
    }
}
