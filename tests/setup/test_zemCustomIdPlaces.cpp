// What every block that holds a custom id names after the Custom IDs page
// stores. The store numbers the custom ids 6102, 6103, ... in tree order
// whenever the setup holds ids, and registers them again.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "customcalc/zemCustomCalcBlock.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemActiveDataReportBlock.h"
#include "setup/zemAdditionalDataBlock.h"
#include "setup/zemAlarmLogBlocks.h"
#include "setup/zemAuditBlock.h"
#include "setup/zemCustomIdModel.h"
#include "setup/zemCustomStatsBlock.h"
#include "setup/zemEthernetMbslBlock.h"
#include "setup/zemHardwareBlock.h"
#include "setup/zemIdFormatModule.h"
#include "setup/zemLogBlock.h"
#include "setup/zemModbusSlaveBlock.h"
#include "setup/zemSetupData.h"
#include "zemDictionaryTestUnit.h"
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
};

// A setup with the custom ids alpha, beta, gamma and the array delta (three
// elements), stored as the page stores them, and one block of every kind
// that holds ids, each holding beta (an element holder delta[2]).
class Places
{
public:
    Places()
    {
        Page page(*this);
        for (const char* name : {"alpha", "beta", "gamma", "delta"})
            page.Append(name, std::string(name) == "delta" ? 3 : 1);
        EXPECT_TRUE(page.Store());
        beta = zemIdReference(Named("cust_id_beta"));
        delta = zemIdReference(Dictionary().FindById(Named("cust_id_delta[0]")->GetIdNumber(), ARRAY_ELEMENT));
        EXPECT_EQ(Name(delta), "cust_id_delta[2]");
        AddHolders();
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

    // The page's side of one visit: the tree the page extracts, its edits,
    // each of them moving the index working copy as the page's command
    // does, and the store.
    class Page
    {
    public:
        explicit Page(Places& p) : m_model(&p.setup, &p.Dictionary()), m_tree(m_model.Extract()) {}
        zemCustomIdIndexCopy& Index() { return m_model.WorkingCopy(); }
        zemCustomIdModel::Tree& Tree() { return m_tree; }
        // A new id at the tree's top level, at record position `at`.
        void Insert(size_t at, const char* name, uint16_t elements = 1)
        {
            std::unique_ptr<zemIdEditType> id = m_model.NewCustomId();
            id->SetUniqueName(wxString("cust_id_") + name);
            id->SetLabel(name);
            id->SetElementCount(elements);
            PutNode(at, std::move(id));
            Index().InsertId(uint16_t(at));
        }
        void Append(const char* name, uint16_t elements = 1) { Insert(m_tree.nodes.size(), name, elements); }
        void InsertGroup(size_t at)
        {
            zemCustomIdNode node;
            node.group = true;
            node.groupName = "New Group";
            m_tree.nodes.insert(m_tree.nodes.begin() + long(at), node);
            Index().InsertGroup(uint16_t(at));
        }
        void Delete(size_t at)
        {
            m_tree.nodes.erase(m_tree.nodes.begin() + long(at));
            Index().Remove(uint16_t(at), 1);
        }
        // Cut at `from`, then Paste so that the id lands at `to` (after the cut).
        void Move(size_t from, size_t to)
        {
            const zemIdEditType source = *m_tree.nodes[from].id;
            const uint16_t slot = Index().SlotOf(uint16_t(from));
            Delete(from);
            const bool restore = Index().IsRestore({slot});
            PutNode(to, m_model.CreateItemFromId(source, true));
            Index().Shift(uint16_t(to), 1);
            EXPECT_TRUE(Index().PlaceId(uint16_t(to), restore ? slot : zemCustomIdIndexCopy::NONE));
        }
        // Copy at `from`, then Paste at the end under a name of its own.
        void CopyToEnd(size_t from, const char* name)
        {
            zemIdEditType source = *m_tree.nodes[from].id;
            source.SetUniqueName(wxString("cust_id_") + name);
            const size_t at = m_tree.nodes.size();
            PutNode(at, m_model.CreateItemFromId(source, true));
            Index().Shift(uint16_t(at), 1);
            Index().PlaceId(uint16_t(at), zemCustomIdIndexCopy::NONE);
        }
        zemIdEditType& IdAt(size_t at) { return *m_tree.nodes[at].id; }
        bool Store() { return m_model.Store(m_tree.nodes, nullptr); }

    private:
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
    void AddHolders()
    {
        auto* log = Add<zemLogBlock>("LOGS");
        log->setupName = "Hourly";
        log->ids = {zemIdReference(Named("cust_id_alpha")), beta, delta};
        log->onChangeId = beta;
        holders.push_back({"data log id", [this, log] { return Name(log->ids[1]); }});
        holders.push_back({"data log id, an array's element", [this, log] { return Name(log->ids[2]); }});
        holders.push_back({"data log on-change id", [this, log] { return Name(log->onChangeId); }});

        auto* report = Add<zemActiveDataReportBlock>("ACTD");
        report->ids = {beta};
        holders.push_back({"id report id", [this, report] { return Name(report->ids[0]); }});

        auto* fat = Add<zemAdditionalDataBlock>("ADDD");
        fat->SetDataType(zemAdditionalDataBlock::TYPE_FAT);
        fat->GetFatItems().push_back(std::make_unique<zemFatCheckItem>());
        fat->GetFatItems().back()->values.push_back(std::make_unique<zemIdValuePair>());
        fat->GetFatItems().back()->values.back()->id = beta;
        holders.push_back({"FAT check id", [this, fat] { return Name(fat->GetFatItems()[0]->values[0]->id); }});
        auto* values = Add<zemAdditionalDataBlock>("ADDD");
        values->SetDataType(zemAdditionalDataBlock::TYPE_VALUES);
        values->GetValues().push_back(std::make_unique<zemIdValuePair>());
        values->GetValues().back()->id = beta;
        holders.push_back({"id value", [this, values] { return Name(values->GetValues()[0]->id); }});

        auto* serial = Add<zemModbusSlaveBlock>("MBSL");
        serial->GetRecords().push_back(new zemModbusEntry());
        serial->GetRecords().back()->id = beta;
        holders.push_back({"serial Modbus register", [this, serial] { return Name(serial->GetRecords()[0]->id); }});
        auto* port = Add<zemEthernetBlock>("NET1");
        auto* tcp = dynamic_cast<zemEthernetBlock::zemMbslBlock*>(port->FindInnerBlock("MBSL", 1));
        tcp->GetRecords().push_back(new zemModbusEntry());
        tcp->GetRecords().back()->id = beta;
        holders.push_back({"Modbus TCP register", [this, tcp] { return Name(tcp->GetRecords()[0]->id); }});

        auto* stats = Add<zemCustomStatsBlock>("STAT");
        zemCustomStatItem item;
        item.input = beta;
        item.outputs[zemCustomStatItem::OutputIndex(2, 1)] = beta;
        stats->SetItems({item});
        holders.push_back({"custom statistic input", [this, stats] { return Name(stats->GetItems()[0].input); }});
        holders.push_back({"custom statistic output", [this, stats] {
                               return Name(stats->GetItems()[0].outputs[zemCustomStatItem::OutputIndex(2, 1)]);
                           }});

        auto* hardware = Add<zemHardwareBlock>("HARD");
        zemHardwareStage* stage = hardware->GetStage();
        stage->GetAnalogueOutput()->SetId(beta);
        stage->GetDigitalOutput()->SetMode(zemDigitalOutput::MODE_ALARMS);
        stage->GetDigitalOutput()->SetAlarms({new zemDigitalOutputAlarm(beta, 0x4)});
        stage->GetHartLoop()->GetTransmitter(1)->SetId(2, beta);
        holders.push_back({"current output id", [this, stage] { return Name(stage->GetAnalogueOutput()->GetId()); }});
        holders.push_back({"digital output alarm",
                           [this, stage] { return Name(stage->GetDigitalOutput()->GetAlarms()[0]->GetId()); }});
        holders.push_back(
            {"HART transmitter id", [this, stage] { return Name(stage->GetHartLoop()->GetTransmitter(1)->GetId(2)); }});

        auto* alarms = Add<zemAlarmListBlock>("ALIS");
        alarms->SetIdCount(1);
        alarms->SetId(0, beta.GetIdNumber());
        holders.push_back({"alarm list slot",
                           [this, alarms] { return Name(zemIdReference(alarms->GetId(0), alarms->GetIdElement(0))); }});
        auto* details = Add<zemAlarmDetailsBlock>("ADET");
        details->SetAlarms({new zemAlarmTrigger{beta, 0x1}});
        holders.push_back(
            {"alarm details trigger", [this, details] { return Name(details->GetAlarms()[0]->reference); }});
        auto* audit = Add<zemAuditBlock>("AUD ");
        audit->m_ids = {beta};
        holders.push_back({"audit log id", [this, audit] { return Name(audit->m_ids[0]); }});
        auto* formats = Add<zemIdFormatModule>("IDFM");
        formats->GetFormats().push_back({beta, false, 4, 2});
        holders.push_back({"id format", [this, formats] { return Name(formats->GetFormats()[0].id); }});

        auto* sheet = Add<zemCustomCalcBlock>("CCAL");
        sheet->name = "Sheet";
        zemCustomCalcEmuId emulated;
        emulated.idNumber = beta.GetIdNumber();
        emulated.value = 12.5;
        sheet->emuIds = {emulated};
        sheet->eventId = beta;
        holders.push_back({"sheet's emulated id", [this, sheet] {
                               return Name(zemIdReference(sheet->emuIds[0].idNumber, sheet->emuIds[0].element));
                           }});
        holders.push_back({"sheet's event id", [this, sheet] { return Name(sheet->eventId); }});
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
    {"beta renamed", [](Places::Page& p) { p.IdAt(1).SetUniqueName("cust_id_bravo"); }, "cust_id_bravo",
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
