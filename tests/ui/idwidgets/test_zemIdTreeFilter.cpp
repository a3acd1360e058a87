/*
 * Checks which ids the tree filter lets through, and that its settings can serve as a key for
 * recorded fills. The fixture builds a small dictionary of single ids, a repeated stream id and
 * elements of other dimensions. Each case then adjusts a fresh filter or its call and compares the
 * verdict of Accepts. The second test needs no dictionary: it alters the settings of a base filter
 * and expects SettingWords to differ.
 */
#include <functional>

#include <gtest/gtest.h>

#include "ids/zemFCIdManager.h"
#include "ui/idwidgets/zemIdTreeFilter.h"
#include "zemIdFormatFixture.h"

namespace
{
// An id's flags are handled here as one 64-bit word. Both unit bits lie in its upper half and
// SHOWN in the lower one, so they can be combined freely; Row splits the word again.
constexpr uint64_t UNIT_BIT = uint64_t(0x00010000) << 32;   // subject to the unit masks only
constexpr uint64_t STREAM_BIT = uint64_t(0x00200000) << 32; // subject to the per-stream unit masks too
constexpr uint64_t SHOWN = 0x2;

class IdTreeFilterTest : public ::testing::Test
{
protected:
    IdTreeFilterTest()
    {
        m.AddGroup("Station");
        Add(1, "id_plain", SHOWN);
        Add(2, "id_unit", SHOWN | UNIT_BIT);
        zemIdDefinition battery = Row(3, "id_battery", SHOWN);
        battery.dataArea = rows.Keep("battery_data");
        m.AddId(battery);
        m.EndGroup();
        m.AddGroup("Stream");
        zemIdDefinition stream = Row(4, "id_stream", SHOWN | STREAM_BIT, 8);
        m.AddId(stream);
        // Gives id_stream[0] and id_stream[1], elements of the dimension MAX_STREAMS; the stride
        // of 8 is the size of one double. The ids added below are not repeated.
        m.RepeatGroup(2);
        // Elements of other dimensions: one name as long as the stream dimension's, one shorter.
        zemIdDefinition samples = Row(5, "id_samples", SHOWN | STREAM_BIT);
        samples.dimensionName = rows.Keep("MAX_SAMPLES");
        // Elements 3 and 9 lie beyond the single stream that the cases start with, so a filter
        // that took them for streams would turn them away.
        m.AddElementId(3, samples);
        zemIdDefinition logs = Row(6, "id_logs", SHOWN | STREAM_BIT);
        logs.dimensionName = rows.Keep("MAX_LOGS");
        m.AddElementId(9, logs);
    }
    zemIdDefinition Row(uint32_t n, const std::string& name, uint64_t flags, uint32_t stride = 0)
    {
        zemIdDefinition d = rows.Row(n, name, ZEM_TYPE_DOUBLE, 0, stride);
        // SHOWN | STREAM_BIT becomes 0x2 in the low word and 0x00200000 in the high one.
        d.flagsLow = uint32_t(flags);
        d.flagsHigh = uint32_t(flags >> 32);
        return d;
    }
    void Add(uint32_t n, const std::string& name, uint64_t flags) { m.AddId(Row(n, name, flags)); }

    zemIdRows rows;
    zemTextUnit unit;
    // Takes the address of the member above, so the order matters: members are built from top to
    // bottom and destroyed in reverse.
    zemFCIdManager m{&unit};
};

using Prepare = std::function<void(zemIdTreeFilter&, zemIdTreeFilter::Call&)>;
} // namespace

TEST_F(IdTreeFilterTest, Accepts_MasksUnitStreamsAreaListAndShowAll)
{
    zemIdType* plain = m.FindByName("id_plain", false);
    zemIdType* unitId = m.FindByName("id_unit", false);
    zemIdType* battery = m.FindByName("id_battery", false);
    zemIdType* stream0 = m.FindByName("id_stream[0]", false);
    zemIdType* stream1 = m.FindByName("id_stream[1]", false);
    ASSERT_EQ(stream1->GetElementIndex(), 1);
    ASSERT_EQ(stream1->GetDimensionName(), "MAX_STREAMS");
    zemIdType* samples = m.FindById(5, 3);
    zemIdType* logs = m.FindById(6, 9);
    ASSERT_TRUE(samples && logs);
    ASSERT_EQ(samples->GetElementIndex(), 3);
    const std::vector<zemIdType*> onlyPlain = {plain};

    // Every case starts from one configured stream whose unit masks take the stream bit.
    struct Case
    {
        const char* what;
        zemIdType* id;
        // Gets the filter and the call by reference and may change either before Accepts is asked.
        Prepare prepare;
        bool accepted;
    } cases[] = {
        {"include hit", plain, [](auto&, auto& c) { c.include = SHOWN; }, true},
        {"include miss", plain, [](auto&, auto& c) { c.include = 0x4; }, false},
        {"exclude hit", plain, [](auto&, auto& c) { c.exclude = SHOWN; }, false},
        {"unit masks ignored without unit bits", plain, [](auto& f, auto&) { f.unitInclude = 0; }, true},
        {"unit include misses", unitId, [](auto& f, auto&) { f.unitInclude = 0x4; }, false},
        {"unit include hits", unitId, [](auto& f, auto&) { f.unitInclude = UNIT_BIT; }, true},
        {"unit exclude hits", unitId, [](auto& f, auto&) { f.unitExclude = UNIT_BIT; }, false},
        {"data area equal", battery, [](auto&, auto& c) { c.dataArea = "battery_data"; }, true},
        {"data area other", plain, [](auto&, auto& c) { c.dataArea = "battery_data"; }, false},
        {"data area is case-sensitive", battery, [](auto&, auto& c) { c.dataArea = "Battery_data"; }, false},
        {"listed", plain, [&](auto&, auto& c) { c.allowed = &onlyPlain; }, true},
        {"not listed", battery, [&](auto&, auto& c) { c.allowed = &onlyPlain; }, false},
        {"stream within count", stream0, [](auto&, auto&) {}, true},
        {"no streams", stream0, [](auto& f, auto&) { f.streamCount = 0; }, false},
        {"element beyond count", stream1, [](auto&, auto&) {}, false},
        {"second stream without its masks", stream1, [](auto& f, auto&) { f.streamCount = 2; }, false},
        {"second stream with its masks", stream1,
         [](auto& f, auto&) {
             // Element 1 needs both a count above its index and masks in its own slot; the case
             // before this one raises only the count and is refused. The first value of the pair
             // is the include mask, the second the exclude mask.
             f.streamCount = 2;
             f.unitStream[1] = {STREAM_BIT, 0};
         },
         true},
        {"element of another dimension beyond the stream count", samples, [](auto&, auto&) {}, true},
        {"element of a shorter dimension name", logs, [](auto&, auto&) {}, true},
        {"other dimensions without streams", samples, [](auto& f, auto&) { f.streamCount = 0; }, true},
        {"stream type filter ignored for an id of its own", plain,
         [](auto& f, auto&) {
             // An id that has the flag in the second value must also have the one in the first.
             // id_plain has SHOWN but not 0x8 and would fail, yet it is no stream element, so the
             // slot does not apply to it.
             f.streamFilter[0] = {0x8, SHOWN};
         },
         true},
        {"other dimensions ignore the stream type filter", logs,
         [](auto& f, auto&) {
             // Either of these settings would turn id_stream[0] away; id_logs belongs to another
             // dimension and passes.
             f.streamFilter[0] = {0x8, SHOWN};
             f.unitStream[0] = {0, STREAM_BIT};
         },
         true},
        {"stream unit exclude", stream0, [](auto& f, auto&) { f.unitStream[0].second = STREAM_BIT; }, false},
        {"stream type condition unmet", stream0,
         [](auto& f, auto&) {
             // id_stream[0] has SHOWN, so the condition applies; it lacks 0x8, so it is refused.
             f.streamFilter[0] = {0x8, SHOWN};
         },
         false},
        {"stream type condition met", stream0,
         [](auto& f, auto&) {
             // The same flag raises the condition and meets it.
             f.streamFilter[0] = {SHOWN, SHOWN};
         },
         true},
        {"stream type condition not applying", stream0,
         [](auto& f, auto&) {
             // The id lacks 0x4, so the demand for 0x8 does not arise.
             f.streamFilter[0] = {0x8, 0x4};
         },
         true},
        {"stream filter of another slot", stream0,
         [](auto& f, auto&) {
             // Slot 1 belongs to element 1 and has no say over element 0.
             f.streamFilter[1] = {0x8, SHOWN};
         },
         true},
        {"show all overrides every test", stream1,
         [&](auto& f, auto& c) {
             // Each setting after this one would refuse id_stream[1] by itself, so its acceptance
             // shows that showAllIds outranks them all.
             f.showAllIds = true;
             f.streamCount = 0;
             c.include = 0;
             c.exclude = SHOWN;
             c.dataArea = "battery_data";
             c.allowed = &onlyPlain;
         },
         true},
    };
    for (const Case& c : cases)
    {
        // New for each case, so no change carries over. Slot 0 gets its masks here because a
        // stream without them is refused, as the case of the second stream shows.
        zemIdTreeFilter filter;
        filter.streamCount = 1;
        filter.unitStream[0] = {STREAM_BIT, 0};
        zemIdTreeFilter::Call call;
        c.prepare(filter, call);
        EXPECT_EQ(filter.Accepts(*c.id, call), c.accepted) << c.what;
    }
}

TEST(zemIdTreeFilter, SettingWords_EveryMemberCounts)
{
    // Windows whose filters differ in any member may list other ids: each
    // member must change the words a recorded fill is kept under.
    using Change = std::function<void(zemIdTreeFilter&)>;
    // Both values of slots 0 and 7 are changed in turn, so words that left out a late slot or one
    // half of a pair would be noticed.
    const std::pair<const char*, Change> changes[] = {
        {"show all", [](zemIdTreeFilter& f) { f.showAllIds = true; }},
        {"stream count", [](zemIdTreeFilter& f) { f.streamCount = 1; }},
        {"unit include", [](zemIdTreeFilter& f) { f.unitInclude = 0x8; }},
        {"unit exclude", [](zemIdTreeFilter& f) { f.unitExclude = 0x8; }},
        {"stream 0 require", [](zemIdTreeFilter& f) { f.streamFilter[0].first = 0x8; }},
        {"stream 0 condition", [](zemIdTreeFilter& f) { f.streamFilter[0].second = 0x8; }},
        {"stream 7 require", [](zemIdTreeFilter& f) { f.streamFilter[7].first = 0x8; }},
        {"stream 7 condition", [](zemIdTreeFilter& f) { f.streamFilter[7].second = 0x8; }},
        {"unit stream 0 include", [](zemIdTreeFilter& f) { f.unitStream[0].first = 0x8; }},
        {"unit stream 0 exclude", [](zemIdTreeFilter& f) { f.unitStream[0].second = 0x8; }},
        {"unit stream 7 include", [](zemIdTreeFilter& f) { f.unitStream[7].first = 0x8; }},
        {"unit stream 7 exclude", [](zemIdTreeFilter& f) { f.unitStream[7].second = 0x8; }},
        {"stream 0 and 1 swapped",
         [](zemIdTreeFilter& f) {
             // The base filter has 0x1 in slot 0 and 0x2 in slot 1. Exchanged, the values are the
             // same and only their places differ, so words that ignored the position would come
             // out equal.
             f.streamFilter[0].first = 0x2;
             f.streamFilter[1].first = 0x1;
         }},
    };
    zemIdTreeFilter base;
    base.streamFilter[1].first = 0x2;
    base.streamFilter[0].first = 0x1;
    const std::vector<uint64_t> words = base.SettingWords();
    // Equal settings have to give equal words, or the inequalities below would prove nothing.
    EXPECT_EQ(words, zemIdTreeFilter(base).SettingWords());
    for (const auto& change : changes)
    {
        // Starts from the base filter each time, so a difference in the words comes from this one
        // change alone.
        zemIdTreeFilter changed = base;
        change.second(changed);
        EXPECT_NE(words, changed.SettingWords()) << change.first;
    }
}
