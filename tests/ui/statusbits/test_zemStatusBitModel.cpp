/*
 * Builds the status bit tree for a made-up unit and checks its folders, rows and ticks without a
 * real tree control. The fixture gives the model an id dictionary and a row sink that only records
 * what it is told. A build sets the stream count and masks, makes the outline, adds custom alarms
 * if there are some, and makes the rows last. The model holds groups and bits, the sink holds
 * rows, and the row ids given out by the sink tie the two together. Tests then click or restore
 * selections and read the outcome from both sides.
 */
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "ids/zemFCIdManager.h"
#include "setup/zemCustomIdsBlock.h"
#include "ui/statusbits/zemStatusBitModel.h"
#include "zemIdFormatFixture.h"

namespace
{
// As the include mask it meets every gate bit; as the exclude mask it hits every id that has one.
constexpr uint64_t ALL = ~uint64_t(0);

// A unit with two custom alarm ids: "id_custom_alarm" (bits 0x1 warning,
// 0x2 of type 4, which no row shows) and each element of "id_custom_arr".
class AlarmUnit : public zemTextUnit, public zemCustomAlarmSource
{
public:
    // The masks are made anew on each call and no pointer to them is kept here, so they belong to
    // the caller. Any id other than "id_custom_alarm" gets the single fault bit, which is how both
    // elements of the array id come by theirs.
    std::vector<zemStatusMask*> GetAlarmBits(zemIdType* id) override
    {
        if (id->GetUniqueName() == "id_custom_alarm")
            return {new zemStatusMask(id, 0x1, 6800, ZEM_ALARM_TYPE_WARNING), new zemStatusMask(id, 0x2, 6801, 4)};
        return {new zemStatusMask(id, 0x10, 6802, ZEM_ALARM_TYPE_FAULT)};
    }
};

// Rows as the model makes them: "  text" indented by depth, a bit row with
// its image as "text #image". Fake items are row numbers from 1.
class RowRecord : public zemStatusRowSink
{
public:
    struct Row
    {
        wxTreeItemId parent;
        wxString text;
        int image = -1; // -1: a group row
        int state = 0;
        // Deleted rows are marked and not erased, because the next row number is taken from the
        // size of the map; erasing one would give a number out twice.
        bool deleted = false;
    };

    wxTreeItemId AppendGroupRow(const wxTreeItemId& parent, zemStatusGroup&, const wxString& text) override
    {
        return Add(parent, text, -1);
    }
    wxTreeItemId AppendBitRow(const wxTreeItemId& parent, zemStatusBit&, const wxString& text, int image) override
    {
        return Add(parent, text, image);
    }
    // Deleted children do not count, so a folder whose rows have all been taken away reads as
    // empty.
    bool HasChildRows(const wxTreeItemId& row) override
    {
        for (const auto& r : rows)
            if (!r.second.deleted && r.second.parent == row)
                return true;
        return false;
    }
    void DeleteRow(const wxTreeItemId& row) override { rows[Number(row)].deleted = true; }
    void ShowTick(const wxTreeItemId& row, int state) override
    {
        rows[Number(row)].state = state;
        ++ticksShown;
    }

    std::vector<wxString> Texts() const
    {
        std::vector<wxString> out;
        for (const auto& r : rows)
        {
            if (r.second.deleted)
                continue;
            wxString indent;
            // Climbs to the root, whose id is invalid and ends the loop. A row directly under the
            // root gets no indent, its child two spaces, a grandchild four.
            for (wxTreeItemId p = r.second.parent; p.IsOk() && Number(p) != 0; p = rows.at(Number(p)).parent)
                indent += "  ";
            out.push_back(indent + r.second.text +
                          (r.second.image >= 0 ? wxString::Format(" #%d", r.second.image) : wxString()));
        }
        return out;
    }
    // Texts of the rows right under `parent` (0: the root).
    std::vector<wxString> Children(size_t parent) const
    {
        std::vector<wxString> out;
        // The map is ordered by row number, so the texts come out in the order in which the rows
        // were appended.
        for (const auto& r : rows)
            if (!r.second.deleted && Number(r.second.parent) == parent)
                out.push_back(r.second.text);
        return out;
    }
    // A bit without a row has number 0, for which at() throws; indexing would quietly add an empty
    // row instead.
    int State(const wxTreeItemId& row) const { return rows.at(Number(row)).state; }
    // The row number travels as the pointer inside the tree item id. Number 0 is the null pointer,
    // which wxWidgets treats as an invalid id, so it can stand for the root.
    static size_t Number(const wxTreeItemId& id) { return reinterpret_cast<size_t>(id.GetID()); }

    std::map<size_t, Row> rows;
    int ticksShown = 0;

private:
    wxTreeItemId Add(const wxTreeItemId& parent, const wxString& text, int image)
    {
        // Numbers start at 1, as 0 would make an id that is not valid.
        const size_t n = rows.size() + 1;
        rows[n] = Row{parent, text, image, 0, false};
        return wxTreeItemId(reinterpret_cast<void*>(n));
    }
};

class StatusBitModelTest : public ::testing::Test
{
protected:
    // Dictionary and sink are set once and not again in Build, so they have to survive the model's
    // Clear.
    StatusBitModelTest()
    {
        ids.RegisterBuiltInIds();
        model.SetDictionary(&ids);
        model.SetRowSink(&rows);
    }
    // Builds a fresh tree and can be called several times in a test; group and bit pointers from
    // an earlier call are then no longer valid. Stream count and masks go in before the outline
    // that depends on them, and custom alarms before the rows, or they would get none. Without a
    // custom list there is no "Custom Alarms" folder.
    void Build(int streams, bool hide = false, uint64_t include = ALL, uint64_t exclude = 0,
               const std::vector<zemCustomIdEntry>* custom = nullptr)
    {
        model.Clear();
        // Emptied after the model has let go of its groups, so that row numbering starts again at
        // 1.
        rows.rows.clear();
        model.SetStreamCount(streams);
        model.SetUnitMasks(include, exclude);
        model.BuildOutline();
        if (custom)
            model.AddCustomAlarms(*custom);
        model.MakeRows(Root(), hide);
    }
    static wxTreeItemId Root() { return wxTreeItemId(); }
    // The element counts from zero, so element 1 is stream 2. Null when the model has no such
    // group, which several tests rely on.
    zemStatusGroup* Group(uint16_t number, uint16_t element)
    {
        return model.FindGroup(zemIdReference(number, element));
    }
    // Returns the first folder of that name in the given list, without looking deeper, or null.
    zemStatusGroup* Folder(const wxString& name, const std::vector<zemStatusGroup*>& in)
    {
        for (zemStatusGroup* g : in)
            if (g->displayName == name)
                return g;
        return nullptr;
    }
    wxString Name(uint16_t number) { return ids.FindById(number, 0)->GetFullName(); }
    // GetCheckedBits hands over selections the caller has to delete. They are copied into plain
    // pairs first, so that whole lists can be compared by value.
    std::vector<std::pair<zemIdReference, uint32_t>> Checked()
    {
        std::vector<std::pair<zemIdReference, uint32_t>> out;
        for (zemStatusBitSelection* s : model.GetCheckedBits())
        {
            out.emplace_back(s->id, s->mask);
            delete s;
        }
        return out;
    }

    // The order matters: the id manager takes the unit's address, and the model is given pointers
    // to the manager and the rows. Being declared last, the model is destroyed first, while all of
    // them still exist.
    AlarmUnit unit;
    zemFCIdManager ids{&unit};
    RowRecord rows;
    zemStatusBitModel model;
};

using Selections = std::vector<std::pair<zemIdReference, uint32_t>>;
} // namespace

TEST_F(StatusBitModelTest, Outline_OneStreamFolderPerStreamAndAtLeastOne)
{
    const struct
    {
        int streams;
        std::vector<wxString> top;
    } cases[] = {
        {0, {"Port Alarms", "SD Card Alarms", "Station", "Stream.1"}},
        {1, {"Port Alarms", "SD Card Alarms", "Station", "Stream.1"}},
        {3, {"Port Alarms", "SD Card Alarms", "Station", "Stream.1", "Stream.2", "Stream.3"}},
    };
    for (const auto& c : cases)
    {
        // A count of 0 is built as if it were 1, so the first two cases expect the same folders.
        Build(c.streams);
        EXPECT_EQ(rows.Children(0), c.top) << c.streams;
    }

    // Inside stream k every plain folder carries ".k"; the stream's own
    // status id leads.
    Build(2);
    // Three folders common to the unit come first, then "Stream.1" at index 3 and "Stream.2" at 4.
    zemStatusGroup* second = model.GetGroups()[4];
    ASSERT_EQ(second->displayName, "Stream.2");
    std::vector<wxString> inside;
    for (zemStatusGroup* g : second->subGroups)
        inside.push_back(model.GetGroupText(*g));
    EXPECT_EQ(inside,
              (std::vector<wxString>{Name(4440) + ".2", "Chromatograph.2", "General.2", "Ultrasonic.2", "Pressure.2",
                                     "Temperature.2", "Gas &rho;<sub>1</sub>.2", "Gas &rho;<sub>s</sub>.2", "AGA10.2",
                                     "Relative Density.2", "Heating Values.2", "Gas Composition.2"}));
    // Folder compares displayName, which for plain folders already carries the stream number, so
    // ".2" is part of the name looked for.
    EXPECT_EQ(Folder("Gas Composition.2", second->subGroups)->subGroups.size(), 55u);
    EXPECT_EQ(Folder("VELTRANOX T36.2", Folder("Ultrasonic.2", second->subGroups)->subGroups)->subGroups.size(), 8u);
    // 4442 has no described bits: its folder stays in the model but gets no row.
    EXPECT_FALSE(Group(4442, 1)->item.IsOk());
    // For a status id the suffix is the element plus one, and element 0 has none. Plain folders
    // differ in this: those of the first stream are numbered as well.
    EXPECT_EQ(model.GetGroupText(*Group(4441, 1)), Name(4441) + ".2");
    EXPECT_EQ(model.GetGroupText(*Group(4441, 0)), Name(4441));
}

TEST_F(StatusBitModelTest, Streams_AddressedThroughTheRegisteredIdAndTheStreamIndex)
{
    // Taken before the build, so that an id registered while the outline is made would show as a
    // higher count.
    const size_t pool = ids.GetIdPoolCount();
    Build(2);
    EXPECT_EQ(pool, ids.GetIdPoolCount()) << "no id is made per stream";
    zemStatusGroup* first = Group(4455, 0);
    zemStatusGroup* second = Group(4455, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both streams point to one registered id; only the element in the reference and key tells
    // them apart.
    EXPECT_EQ(first->statusId, second->statusId);
    EXPECT_EQ(second->key, "id_sav_ca_acc_pressure[1]");
    // With two streams the elements are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(Group(4455, 2), nullptr);
    // Checked first, because bits[0] of both groups is read below.
    ASSERT_EQ(first->bits.size(), second->bits.size());
    // The bit rows of stream 2 end in ".2", those of stream 1 carry nothing.
    const wxString text = ids.GetText(first->bits[0]->GetTextId());
    EXPECT_EQ(model.GetBitText(*first->bits[0]), text);
    EXPECT_EQ(model.GetBitText(*second->bits[0]), text + ".2");
    EXPECT_EQ(second->bits[0]->GetReference(), zemIdReference(4455, 1));
    EXPECT_EQ(first->bits[0]->GetReference(), zemIdReference(4455, 0));
    EXPECT_EQ(second->bits[0]->GetGroup(), second);
    // Single ids are not repeated.
    EXPECT_NE(Group(2518, 0), nullptr);
    EXPECT_EQ(Group(2518, 1), nullptr);
}

TEST_F(StatusBitModelTest, Filter_UnitMasksGateStreamIdsAndEmptyFoldersLeave)
{
    // The stream ids carry gate bits, the port alarms none: an unconfigured
    // unit's masks leave no stream folder at all.
    Build(1, false, 0, 0);
    EXPECT_EQ(rows.Children(0), (std::vector<wxString>{"Port Alarms", "SD Card Alarms", "Station"}));
    EXPECT_EQ(model.GetGroups().size(), 3u) << "the empty stream folder is removed from the model";
    // Exclusion wins: every gate bit is included here as well, and the stream folder still goes.
    // The three folders without gate bits stay.
    Build(1, false, ALL, ALL);
    EXPECT_EQ(rows.Children(0), (std::vector<wxString>{"Port Alarms", "SD Card Alarms", "Station"}));
}

TEST_F(StatusBitModelTest, Rows_ImagesByAlarmTypeAndTheHideFlag)
{
    const struct
    {
        // In the last two columns -1 means that the bit gets no row. Type -1 is the only one here
        // that the hide flag changes: image 6 when shown, no row when hidden. The types 4, -2 and
        // 99 have no row either way.
        int type;
        int shown, hidden;
    } cases[] = {{1, 0, 0}, {0, 1, 1}, {2, 4, 4}, {3, 5, 5}, {-1, 6, -1}, {4, -1, -1}, {-2, -1, -1}, {99, -1, -1}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(zemStatusBitModel::BitImage(c.type, false), c.shown) << c.type;
        EXPECT_EQ(zemStatusBitModel::BitImage(c.type, true), c.hidden) << c.type;
    }

    // 4459: every bit without an alarm type. 4443: one accountable bit, nine without.
    Build(1, true);
    EXPECT_FALSE(Group(4459, 0)->item.IsOk());
    EXPECT_EQ(Group(4459, 0)->bits.size(), 10u) << "hidden bits stay in the model";
    size_t shown = 0;
    // A hidden bit is known by its invalid row id. Of the ten bits of 4443, only the one with an
    // alarm type gets a row.
    for (zemStatusBit* bit : Group(4443, 0)->bits)
        shown += bit->row.IsOk() ? 1 : 0;
    EXPECT_EQ(shown, 1u);
    // The groups are looked up again afterwards, since this build has discarded the earlier ones.
    Build(1, false);
    EXPECT_TRUE(Group(4459, 0)->item.IsOk());
    EXPECT_EQ(rows.rows[RowRecord::Number(Group(4459, 0)->bits[0]->row)].image, zemStatusBitModel::IMAGE_NONE);
}

TEST_F(StatusBitModelTest, CustomAlarms_FoldersOfTheBlockAndRepeatedIds)
{
    zemIdRows defs;
    // The ids are registered before the model is built, because the block's entries refer to them
    // by name. "id_unknown" is left out on purpose, so that one entry finds nothing.
    ids.OpenCustomIdGroup("Custom IDs");
    ids.AddId(defs.Row(6102, "id_custom_alarm", ZEM_TYPE_ULONG));
    zemIdDefinition arr = defs.Row(6103, "id_custom_arr", ZEM_TYPE_ULONG, 0, 4);
    arr.elementCount = 2;
    // Both elements share the number 6103 and differ in the element, 0 or 1, and in the index at
    // the end of the name.
    for (uint32_t i = 0; i < 2; ++i)
    {
        arr.uniqueName = defs.Keep("id_custom_arr[" + std::to_string(i) + "]");
        ids.AddElementId(i, arr);
    }
    ids.EndGroup();

    auto entry = [](uint32_t flags, const wxString& name, uint32_t elements = 1) {
        zemCustomIdEntry e;
        e.flags = flags;
        e.SetUniqueName(name);
        e.id.SetLabel(name);
        e.id.SetElementCount(elements);
        return e;
    };
    // "Mine" ends up with three folders: one for the alarm id listed twice and one for each of the
    // two array elements. The unknown id adds nothing, and the second end finds no folder of the
    // block left to close.
    const std::vector<zemCustomIdEntry> custom = {
        entry(zemCustomIdEntry::GROUP_START, "Mine"),
        entry(zemCustomIdEntry::ALARM, "id_custom_alarm"),
        entry(zemCustomIdEntry::ALARM, "id_custom_alarm"),
        entry(zemCustomIdEntry::ALARM, "id_custom_arr", 2),
        entry(zemCustomIdEntry::ALARM, "id_unknown"),
        entry(zemCustomIdEntry::GROUP_END, ""),
        // A stray end never closes "Custom Alarms" itself.
        entry(zemCustomIdEntry::GROUP_END, ""),
        entry(zemCustomIdEntry::ALARM | zemCustomIdEntry::GROUP_END, "id_custom_alarm"),
        entry(zemCustomIdEntry::GROUP_START | zemCustomIdEntry::ALARM, "Open"),
    };
    Build(1, false, ALL, 0, &custom);
    ASSERT_EQ(model.GetGroups().back()->displayName, "Custom Alarms");
    zemStatusGroup* alarms = model.GetGroups().back();
    // The entry flagged both ALARM and GROUP_END counts as an end only. Taken as an alarm it would
    // either stand here beside "Mine" or raise the bits of the alarm folder inside it above four.
    ASSERT_EQ(alarms->subGroups.size(), 1u) << "the empty folder left open is closed and removed";
    zemStatusGroup* mine = alarms->subGroups[0];
    EXPECT_EQ(mine->displayName, "Mine");
    ASSERT_EQ(mine->subGroups.size(), 3u);
    // Listed twice: its bits twice in one folder; the bit of type 4 has no row.
    zemStatusGroup* alarm = mine->subGroups[0];
    // Two masks for each of two listings. They alternate, so index 0 is the warning bit and index
    // 1 the one of type 4.
    ASSERT_EQ(alarm->bits.size(), 4u);
    EXPECT_TRUE(alarm->bits[0]->row.IsOk());
    EXPECT_FALSE(alarm->bits[1]->row.IsOk());
    // Elements of an array id: one folder each, their bits end in ".n".
    EXPECT_EQ(mine->subGroups[2]->element, 1);
    EXPECT_EQ(model.GetBitText(*mine->subGroups[2]->bits[0]), ids.GetText(6802) + ".2");
    EXPECT_EQ(mine->subGroups[2]->bits[0]->GetReference(), zemIdReference(6103, 1));
}

TEST_F(StatusBitModelTest, Ticks_SelectionsOredPerIdAndStream)
{
    Build(2);
    zemStatusGroup* pressure = Group(4455, 0);
    zemStatusGroup* pressure2 = Group(4455, 1);
    model.ClickBit(pressure->bits[0]);
    model.ClickBit(pressure->bits[1]);
    model.ClickBit(pressure2->bits[0]);
    const uint32_t first = pressure->bits[0]->GetMask(), second = pressure->bits[1]->GetMask();
    // One entry per id and stream: the two ticked bits of stream 1 are joined in one mask, and the
    // tick in stream 2 stays apart although the id is the same.
    EXPECT_EQ(Checked(), (Selections{{zemIdReference(4455, 0), first | second}, {zemIdReference(4455, 1), first}}));
    EXPECT_EQ(pressure->tickState, zemStatusGroup::PARTLY_TICKED);
    EXPECT_EQ(pressure->parent->tickState, zemStatusGroup::PARTLY_TICKED);
    EXPECT_EQ(rows.State(pressure->bits[0]->row), 1);
    EXPECT_EQ(rows.State(pressure->item), zemStatusGroup::PARTLY_TICKED);
    // A second click takes the tick back, so only the other bit's mask is left for stream 1.
    model.ClickBit(pressure->bits[0]);
    EXPECT_EQ(Checked(), (Selections{{zemIdReference(4455, 0), second}, {zemIdReference(4455, 1), first}}));

    // Ticking every bit of a folder ticks it and, with its sibling unticked,
    // leaves the parent partly ticked.
    zemStatusGroup* velt = Group(4447, 0);
    // The folder itself is never clicked; its state has to be worked out from its bits, and the
    // state of its parent from the folders in it.
    for (zemStatusBit* bit : velt->bits)
        model.ClickBit(bit);
    EXPECT_EQ(velt->tickState, zemStatusGroup::TICKED);
    EXPECT_EQ(velt->parent->tickState, zemStatusGroup::PARTLY_TICKED);
}

TEST_F(StatusBitModelTest, Ticks_HiddenBitsCountAndAGroupClickTicksThemToo)
{
    Build(1, true);
    zemStatusGroup* general = Group(4443, 0);
    zemStatusBit* visible = nullptr;
    uint32_t all = 0;
    // Gathers the masks of all bits, hidden ones included, and remembers the one bit that has a
    // row and so could be clicked by a user.
    for (zemStatusBit* bit : general->bits)
    {
        all |= bit->GetMask();
        if (bit->row.IsOk())
            visible = bit;
    }
    ASSERT_NE(visible, nullptr);
    model.ClickBit(visible);
    EXPECT_EQ(general->tickState, zemStatusGroup::PARTLY_TICKED) << "hidden bits are counted";
    // A click on a partly ticked group ticks everything in it; only a fully ticked group is
    // cleared by one. The ticks of the hidden bits therefore appear in the result.
    model.ClickGroup(general);
    EXPECT_EQ(general->tickState, zemStatusGroup::TICKED);
    EXPECT_EQ(Checked(), (Selections{{zemIdReference(4443, 0), all}}));
    EXPECT_EQ(general->parent->tickState, zemStatusGroup::PARTLY_TICKED) << "4444 beside it is unticked";
    model.ClickGroup(general);
    EXPECT_TRUE(Checked().empty());
    EXPECT_EQ(general->parent->tickState, zemStatusGroup::UNTICKED);

    // A plain folder ticks everything below it; a click on a ticked one unticks.
    zemStatusGroup* ports = model.GetGroups()[0];
    model.ClickGroup(ports);
    // Counts ids and not bits, since the bits of one id share a selection.
    EXPECT_EQ(Checked().size(), 5u);
    model.ClickGroup(ports);
    EXPECT_TRUE(Checked().empty());
}

TEST_F(StatusBitModelTest, SetStatusIds_RestoresAndSkipsWhatTheTreeDoesNotShow)
{
    Build(2);
    zemStatusGroup* pressure = Group(4455, 0);
    model.ClickGroup(model.GetGroups()[0]); // cleared by the restore
    const uint32_t a = pressure->bits[0]->GetMask(), b = pressure->bits[1]->GetMask();
    // The records stay the test's own: SetStatusIds gets bare pointers and does not take them
    // over. The vector may grow meanwhile, because that moves the owners and not the records.
    std::vector<std::unique_ptr<zemStatusBitSelection>> owned;
    auto record = [&](uint16_t number, uint16_t element, uint32_t mask) {
        owned.emplace_back(new zemStatusBitSelection(zemIdReference(number, element), mask));
        return owned.back().get();
    };
    // Only the first two records leave a tick. Bit 0x80000000 matches no bit of 4455 and is
    // dropped, leaving a | b. The ids 0xFFF0 and 0 are not in the tree, element 5 is past the two
    // streams, and the mask given for 4457 matches none of its bits.
    model.SetStatusIds({record(4455, 0, a | b | 0x80000000u), record(4455, 1, a), record(0xFFF0, 0, 0xFFFFu),
                        record(4455, 5, a), record(0, 0, 1), record(4457, 0, 0x80000000u)});
    // The stream past the unit's count is not stream 1; a mask of no bit
    // unticks the id.
    EXPECT_EQ(Checked(), (Selections{{zemIdReference(4455, 0), a | b}, {zemIdReference(4455, 1), a}}));
    EXPECT_EQ(pressure->tickState, zemStatusGroup::PARTLY_TICKED);
    EXPECT_EQ(rows.State(pressure->bits[1]->row), 1);
    // The ports folder was ticked before the restore and is not in the list, so a restore replaces
    // the earlier ticks and does not add to them.
    EXPECT_EQ(rows.State(model.GetGroups()[0]->item), zemStatusGroup::UNTICKED);
    EXPECT_EQ(Group(4457, 0)->tickState, zemStatusGroup::UNTICKED);

    // What GetCheckedBits gives, SetStatusIds takes back.
    model.ClickGroup(Group(4457, 1));
    // Kept through the clearing and the restore, and deleted at the end. Checked makes a list of
    // its own, so it does not touch these.
    std::vector<zemStatusBitSelection*> saved = model.GetCheckedBits();
    const Selections before = Checked();
    // An empty list clears all ticks, so that the next restore has to bring every one of them
    // back.
    model.SetStatusIds({});
    EXPECT_TRUE(Checked().empty());
    model.SetStatusIds(saved);
    EXPECT_EQ(Checked(), before);
    for (zemStatusBitSelection* s : saved)
        delete s;
}
