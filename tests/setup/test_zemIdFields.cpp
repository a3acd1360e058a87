/*
 * Sends id references through each block field listed here that stores one as a name in a file,
 * and checks what comes back. A table of roads describes each field by a block tag, a function
 * that puts a reference in and one that reads it out; Through creates two blocks of the tag,
 * writes the first, reads the file into the second and returns the result as text. The last test
 * checks the two name functions, zemIdNameOf and zemIdReferenceNamed, directly against the
 * built-in dictionary. Both rest on one rule: an element the dictionary does not register is
 * written with its index after the name, so it is not lost or taken for element 0.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "setup/zemAlarmLogBlocks.h"
#include "setup/zemAuditBlock.h"
#include "setup/zemCustomStatsBlock.h"
#include "setup/zemHardwareBlock.h"
#include "setup/zemIdFields.h"
#include "setup/zemIdFormatModule.h"
#include "setup/zemLogBlock.h"
#include "setup/zemModbusSlaveBlock.h"
#include "zemBlockTestHelpers.h"
#include "zemFakeMainCallback.h"
#include "zemSetupDictionary.h"

namespace
{
// What a road gives back: "number/element", or "-" when the reference is gone.
wxString Shown(const zemIdReference& ref)
{
    // No id prints as "0/0", which is how a block that keeps an entry without its reference shows
    // it.
    return wxString::Format("%d/%d", int(ref.GetIdNumber()), int(ref.GetElementIndex()));
}

// Callers name T themselves, because a lambda does not let the compiler deduce it from the
// std::function parameter. An empty list gives "-", the sign that the entry was dropped.
template <class T> wxString FirstShown(const std::vector<T>& list, const std::function<zemIdReference(const T&)>& ref)
{
    return list.empty() ? wxString("-") : Shown(ref(list.front()));
}

class IdReferenceFileRoads : public zemBlockTest::SetupTestOf<zemDictionarySetupUnit>
{
protected:
    // One road of an id reference into the typed file form and back: a block
    // of the tag holding the reference, then what the block read back holds.
    struct Road
    {
        const char* name;
        uint32_t tag;
        std::function<void(zemSetupBlock&, const zemIdReference&)> put;
        std::function<wxString(zemSetupBlock&)> get;
        // A reference that is gone: its entry dropped, or else kept as no id.
        bool dropsGone;
        // The map's text export instead of the block's file section.
        bool csv = false;
    };

    // Writes the reference from one block and reads it into a second one of the same tag, so
    // nothing can come back except through the file. It returns "failed" when writing or reading
    // fails, a text that no expected result equals.
    wxString Through(const Road& road, const zemIdReference& ref, int mode)
    {
        std::unique_ptr<zemSetupBlock> block(m_setup.CreateBlock(road.tag));
        std::unique_ptr<zemSetupBlock> back(m_setup.CreateBlock(road.tag));
        road.put(*block, ref);
        const wxString path = m_dir.File(wxString::Format("%s%d", road.name, mode));
        if (road.csv)
        {
            // Lives through the export and the import, so messages from either are caught and not
            // shown.
            zemMessageRecorder quiet;
            auto* from = dynamic_cast<zemModbusSlaveBlock*>(block.get());
            auto* into = dynamic_cast<zemModbusSlaveBlock*>(back.get());
            // The export has to come first, as the import reads the file it made; if it fails, the
            // import is not tried. The mode plays no part on this branch except in the file name.
            if (!from->ExportCsv(path) || !into->ImportCsv(path))
                return "failed";
        }
        else if (!zemFileRoundTrip(*block, *back, path, mode))
            return "failed";
        return road.get(*back);
    }

    // A block's list of references, of which the road fills and reads the first.
    template <class B> static Road ListRoad(const char* name, uint32_t tag, std::vector<zemIdReference> B::*list)
    {
        // The member pointer lets one pair of functions serve each block that keeps a plain list.
        // Assigning {r} replaces the list, so the reference under test is its only entry. The
        // reference cast throws if the tag creates a block of another class.
        return {name, tag, [list](zemSetupBlock& b, const zemIdReference& r) { dynamic_cast<B&>(b).*list = {r}; },
                [list](zemSetupBlock& b) {
                    return FirstShown<zemIdReference>(dynamic_cast<B&>(b).*list,
                                                      [](const zemIdReference& r) { return r; });
                },
                true};
    }

    static std::vector<Road> Roads()
    {
        // Builds a register that differs between runs only in its id, so the result depends on the
        // reference alone. The entry is handed to the block's records and not deleted here.
        auto entry = [](const zemIdReference& ref) {
            auto* e = new zemModbusEntry;
            e->flags = 1;
            e->addr = 40001;
            e->id = ref;
            e->type = 5;
            e->size = 2;
            return e;
        };
        // The slave roads expect a register to be kept even when its reference is gone, so a "-"
        // from here fails the test.
        auto firstRecord = [](zemSetupBlock& b) {
            auto& records = static_cast<zemModbusSlaveBlock&>(b).GetRecords();
            return records.empty() ? wxString("-") : Shown(records.front()->id);
        };
        return {
            {"log on-change id", zemMakeTag("LOGS"),
             [](zemSetupBlock& b, const zemIdReference& r) { static_cast<zemLogBlock&>(b).onChangeId = r; },
             [](zemSetupBlock& b) { return Shown(static_cast<zemLogBlock&>(b).onChangeId); }, false},
            ListRoad("logged id", zemMakeTag("LOGS"), &zemLogBlock::ids),
            ListRoad("audit id", zemMakeTag("AUD "), &zemFixedLogBlock::m_ids),
            ListRoad("power log id", zemMakeTag("POW "), &zemFixedLogBlock::m_ids),
            {"alarm details trigger", zemMakeTag("ADET"),
             [](zemSetupBlock& b, const zemIdReference& r) {
                 // The trigger is allocated here and passed on as a raw pointer; only its
                 // reference is compared later, not the 4.
                 static_cast<zemAlarmDetailsBlock&>(b).SetAlarms({new zemAlarmTrigger{r, 4}});
             },
             [](zemSetupBlock& b) {
                 return FirstShown<zemAlarmTrigger*>(static_cast<zemAlarmDetailsBlock&>(b).GetAlarms(),
                                                     [](zemAlarmTrigger* const& t) { return t->reference; });
             },
             true},
            {"id format", zemMakeTag("IDFM"),
             [](zemSetupBlock& b, const zemIdReference& r) {
                 // An id format stays in the list when its id is gone, so this road expects "0/0"
                 // and not an empty list.
                 zemIdFormatModule::zemIdFormatInfo info;
                 info.id = r;
                 info.sigFigs = 3;
                 static_cast<zemIdFormatModule&>(b).GetFormats() = {info};
             },
             [](zemSetupBlock& b) {
                 return FirstShown<zemIdFormatModule::zemIdFormatInfo>(
                     static_cast<zemIdFormatModule&>(b).GetFormats(),
                     [](const zemIdFormatModule::zemIdFormatInfo& f) { return f.id; });
             },
             false},
            {"statistic input", zemMakeTag("STAT"),
             [](zemSetupBlock& b, const zemIdReference& r) {
                 zemCustomStatItem item;
                 item.input = r;
                 static_cast<zemCustomStatsBlock&>(b).SetItems({item});
             },
             [](zemSetupBlock& b) {
                 return FirstShown<zemCustomStatItem>(static_cast<zemCustomStatsBlock&>(b).GetItems(),
                                                      [](const zemCustomStatItem& i) { return i.input; });
             },
             false},
            {"statistic output", zemMakeTag("STAT"),
             [](zemSetupBlock& b, const zemIdReference& r) {
                 zemCustomStatItem item;
                 // The input is an id the dictionary holds, so the item is not one without an
                 // input and only the output is in question.
                 item.input = zemIdReference(10, 0);
                 // A late slot is used, so an output that came back at another position would not
                 // be found at index 7.
                 item.outputs[7] = r;
                 static_cast<zemCustomStatsBlock&>(b).SetItems({item});
             },
             [](zemSetupBlock& b) {
                 return FirstShown<zemCustomStatItem>(static_cast<zemCustomStatsBlock&>(b).GetItems(),
                                                      [](const zemCustomStatItem& i) { return i.outputs[7]; });
             },
             false},
            {"serial slave register", zemMakeTag("MBSL"),
             [entry](zemSetupBlock& b, const zemIdReference& r) {
                 static_cast<zemModbusSlaveBlock&>(b).GetRecords().push_back(entry(r));
             },
             firstRecord, false},
            {"serial slave map export", zemMakeTag("MBSL"),
             [entry](zemSetupBlock& b, const zemIdReference& r) {
                 // Same register as on the road before, but it travels through the text export, as
                 // the csv flag on this road selects.
                 static_cast<zemModbusSlaveBlock&>(b).GetRecords().push_back(entry(r));
             },
             firstRecord, false, true},
            {"HART transmitter", zemMakeTag("HARD"),
             [](zemSetupBlock& b, const zemIdReference& r) {
                 static_cast<zemHardwareBlock&>(b).GetStage()->GetHartLoop()->GetTransmitter(0)->SetId(2, r);
             },
             [](zemSetupBlock& b) {
                 return Shown(static_cast<zemHardwareBlock&>(b).GetStage()->GetHartLoop()->GetTransmitter(0)->GetId(2));
             },
             false},
            {"digital output", zemMakeTag("HARD"),
             [](zemSetupBlock& b, const zemIdReference& r) {
                 // The mode stays at its default of 0, for which the image leaves the id out. The
                 // file section has to carry it all the same.
                 static_cast<zemHardwareBlock&>(b).GetStage()->GetDigitalOutput()->SetId(r);
             },
             [](zemSetupBlock& b) {
                 return Shown(static_cast<zemHardwareBlock&>(b).GetStage()->GetDigitalOutput()->GetId());
             },
             false},
            {"digital output alarm", zemMakeTag("HARD"),
             [](zemSetupBlock& b, const zemIdReference& r) {
                 // Again in mode 0, so the file must hold alarms the mode does not use. An alarm
                 // whose id is gone is dropped here, unlike the output's own id.
                 static_cast<zemHardwareBlock&>(b).GetStage()->GetDigitalOutput()->SetAlarms(
                     {new zemDigitalOutputAlarm(r, 2)});
             },
             [](zemSetupBlock& b) {
                 return FirstShown<zemDigitalOutputAlarm*>(
                     static_cast<zemHardwareBlock&>(b).GetStage()->GetDigitalOutput()->GetAlarms(),
                     [](zemDigitalOutputAlarm* const& a) { return a->GetId(); });
             },
             true},
        };
    }

    // Declared before the scope that takes its address. Members are destroyed in reverse order, so
    // the scope ends while the host still exists.
    zemFakeMainCallback m_host;
    zemScopedMainCallback m_hostScope{&m_host};
    zemTempDir m_dir;
};
} // namespace

// The small dictionary holds id_flow[0] to id_flow[3] (id 258) and the plain
// id_pressure (id 10), nothing under 999.
TEST_F(IdReferenceFileRoads, EveryWriter_GivesBackTheReferenceItWrote)
{
    // The first three have to come back unchanged although two of them name elements the
    // dictionary does not register. Each of these would reach the file as the array's or id's name
    // with the index behind it.
    const struct
    {
        const char* what;
        zemIdReference ref;
        const char* back; // null: the reference is gone
    } cases[] = {
        {"a named element", {258, 2}, "258/2"},
        // Regression: written under no name, so the reference was gone.
        {"an element past the array", {258, 7}, "258/7"},
        // Regression: written as element 0's name, so it came back as element 0.
        {"an element of a plain id", {10, 2}, "10/2"},
        {"an id the dictionary does not hold", {999, 0}, nullptr},
    };
    for (const Road& road : Roads())
        for (const auto& c : cases)
            for (int mode : {0, 1})
            {
                // The text export has a single form, so a second mode would only repeat the first.
                if (road.csv && mode == 1)
                    continue;
                SCOPED_TRACE(wxString::Format("%s, %s, mode %d", road.name, c.what, mode).ToStdString());
                // The conditionals group to the right: a given text is expected as it stands, and
                // otherwise the road decides between a dropped entry, "-", and one kept without an
                // id, "0/0".
                EXPECT_EQ(Through(road, c.ref, mode), c.back ? c.back : road.dropsGone ? "-" : "0/0");
            }
}

// Names the file holds for elements the dictionary registers stay as they
// were; the others carry their index after the array's name.
TEST(IdFileNames, BuiltInDictionary_ElementsComeBackFromTheirNames)
{
    zemBlockTest::DictionaryUnit unit;
    zemFCIdManager* ids = &unit.ids;
    const wxString plain = ids->FindById(44, 0)->GetUniqueName();
    const wxString none = ids->GetNoneId()->GetUniqueName();
    // The expected names below are built from this one, so it must not be empty or already end in
    // an index.
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(plain.EndsWith("]"));
    // A registered element, as 1228/0 or 1228/19, uses its own name. Element 3 of the plain id 44
    // has none and gets the plain name with "[3]". Id 6500 is not in the dictionary, so it takes
    // the none id's name, index or not, and reads back as no id.
    const struct
    {
        zemIdReference ref;
        wxString name;
        zemIdReference back;
    } cases[] = {
        {{1228, 0}, "id_min_id_ch[0]", {1228, 0}},
        {{1228, 19}, "id_min_id_ch[19]", {1228, 19}},
        // Regression: written as "id_min_id_ch[0]", so it came back as element 0.
        {{1228, 20}, "id_min_id_ch[20]", {1228, 20}},
        {{1228, 65535}, "id_min_id_ch[65535]", {1228, 65535}},
        {{44, 0}, plain, {44, 0}},
        {{44, 3}, plain + "[3]", {44, 3}},
        {{6500, 0}, none, {}},
        {{6500, 2}, none, {}},
        {{0, 0}, none, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name.ToStdString());
        EXPECT_EQ(zemIdNameOf(ids, c.ref), c.name);
        // The reverse lookup is checked against its own column, because an id the dictionary lacks
        // does not return as the reference it started from.
        EXPECT_EQ(zemIdReferenceNamed(ids, c.name), c.back);
    }
    // Only the form the writer gives reads as an element.
    for (const wxString odd :
         {"id_min_id_ch[020]", "id_min_id_ch[]", "id_min_id_ch[x]", "id_min_id_ch[65536]", "id_min_id_ch[-1]",
          "id_min_id_ch[+1]", "id_min_id_ch[1] ", "[3]", "id_not_there[2]", "id_min_id_ch[1][2]"})
        EXPECT_EQ(zemIdReferenceNamed(ids, odd), zemIdReference()) << odd;
    // Without a dictionary the name is empty, not the none id's name, and the way back gives no
    // id.
    EXPECT_EQ(zemIdNameOf(nullptr, {44, 3}), "");
    EXPECT_EQ(zemIdReferenceNamed(nullptr, plain), zemIdReference());
}
