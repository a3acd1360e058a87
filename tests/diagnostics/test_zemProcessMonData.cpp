#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/zemProcessMonData.h"

namespace
{
using R = zemProcessRecording;

const zemProcessThread* Find(const R& r, const wxString& name)
{
    for (const auto& t : r.GetThreads())
        if (t->name == name)
            return t.get();
    return nullptr;
}

std::vector<wxString> Lanes(const R& r)
{
    std::vector<wxString> names;
    for (const auto& t : r.GetThreads())
        names.push_back(t->name);
    return names;
}
} // namespace

TEST(zemProcessRecording, AddData_WrappingStampsGrowTheRunningTime)
{
    R r;
    r.SetThreads({{"main", 1}});
    r.ClearData();
    struct Step
    {
        uint16_t stamp;
        uint32_t running;
    } steps[] = {
        {65000, 0},     // the first sample sets the origin
        {65000, 0},     // a repeated stamp adds 0
        {100, 636},     // wrapped
        {65535, 66071}, // almost a full turn
        {65535, 66071}, {0, 66072}, {32768, 98840},
    };
    for (const auto& s : steps)
    {
        r.AddData(s.stamp, R::KIND_MARKER, 1, 0);
        EXPECT_EQ(s.running, r.GetRunningTime()) << s.stamp;
    }
    EXPECT_EQ(98840u, r.GetLatestTime());
}

TEST(zemProcessRecording, AddData_StoresStartsStopsMarkersAndCycles)
{
    R r;
    r.SetThreads({{"main", 1}, {"dfi", 2}});
    r.ClearData();
    r.AddData(0, R::KIND_STOP, 1, 0); // a stop without a start
    r.AddData(10, R::KIND_CYCLE, 1, 0);
    r.AddData(20, R::KIND_START, 1, 0);
    r.AddData(25, R::KIND_MARKER, 1, 9); // inside the running period
    r.AddData(30, R::KIND_START, 1, 0);  // a start while running: a new period
    r.AddData(40, R::KIND_STOP, 1, 0);
    r.AddData(50, R::KIND_MARKER, 2, 1); // two loose markers: a period each
    r.AddData(60, R::KIND_MARKER, 2, 2);
    r.AddData(65, R::KIND_CYCLE, 2, 0);
    r.AddData(70, 4, 2, 0); // unknown kind: nothing
    r.Recalc();

    ASSERT_EQ(2u, r.GetCycles().size());
    EXPECT_EQ(nullptr, r.GetCycles()[0]->previous);
    EXPECT_EQ(10u, r.GetCycles()[0]->time);
    EXPECT_EQ(r.GetCycles()[0].get(), r.GetCycles()[1]->previous);
    EXPECT_EQ(70u, r.GetLatestTime());

    const zemProcessThread* main = Find(r, "main");
    ASSERT_TRUE(main);
    ASSERT_EQ(3u, main->activities.size());
    const auto& a = main->activities;
    EXPECT_EQ(zemProcessTimeUnset, a[0]->start);
    EXPECT_EQ(0u, a[0]->end);
    EXPECT_EQ(nullptr, a[0]->cycle);
    EXPECT_EQ(20u, a[1]->start);
    EXPECT_EQ(zemProcessTimeUnset, a[1]->end); // never stopped
    EXPECT_EQ(r.GetCycles()[0].get(), a[1]->cycle);
    ASSERT_EQ(1u, a[1]->markers.size());
    EXPECT_EQ(25u, a[1]->markers[0].time);
    EXPECT_EQ(9, a[1]->markers[0].value);
    EXPECT_EQ(a[1].get(), a[1]->markers[0].activity);
    EXPECT_EQ(30u, a[2]->start);
    EXPECT_EQ(40u, a[2]->end);
    EXPECT_EQ(20u, main->firstStart);
    EXPECT_EQ(30u, main->lastStart);
    EXPECT_EQ(nullptr, main->current);

    const zemProcessThread* dfi = Find(r, "dfi");
    ASSERT_TRUE(dfi);
    ASSERT_EQ(2u, dfi->activities.size());
    for (const auto& loose : dfi->activities)
    {
        EXPECT_EQ(zemProcessTimeUnset, loose->start);
        EXPECT_EQ(1u, loose->markers.size());
    }
    EXPECT_EQ(nullptr, dfi->current);

    // The tree holds only what has a start: the stop without a start is not drawn.
    std::vector<const zemProcessThreadActivity*> found;
    main->tree->Query(0, 1000, found);
    EXPECT_EQ((std::vector<const zemProcessThreadActivity*>{a[1].get(), a[2].get()}), found);
    found.clear();
    dfi->tree->Query(0, 1000, found);
    EXPECT_TRUE(found.empty());
}

TEST(zemProcessRecording, Recalc_SortsLanesCaseSensitivelyWithUnknownThreads)
{
    R r;
    r.SetThreads(
        {{"main", 1}, {"RT clock", 2}, {"dfi", 7 + 1}, {"SOAP", 9}, {"late", 254}, {"no slot", 255}, {"negative", -1}});
    r.ClearData();
    r.AddData(1, R::KIND_START, 7, 0);
    r.AddData(2, R::KIND_START, 255, 0); // no slot: dropped
    r.Recalc();
    EXPECT_EQ((std::vector<wxString>{"RT clock", "SOAP", "Unknown[7]", "dfi", "late", "main"}), Lanes(r));
    for (const auto& t : r.GetThreads())
        EXPECT_TRUE(t->tree) << t->name;
    // Lane order holds until the next SetThreads.
    r.AddData(3, R::KIND_START, 1, 0);
    EXPECT_TRUE(Find(r, "main")->activities.empty());
}

TEST(zemProcessRecording, Recalc_WithoutSamplesKeepsEveryNamedLane)
{
    R r;
    r.SetThreads({{"b", 3}, {"a", 4}});
    r.ClearData();
    r.Recalc();
    EXPECT_EQ((std::vector<wxString>{"a", "b"}), Lanes(r));
    EXPECT_EQ(0u, r.GetLatestTime());
    std::vector<const zemProcessThreadActivity*> found;
    r.GetThreads()[0]->tree->Query(0, 4294967295.0, found);
    EXPECT_TRUE(found.empty());
}

TEST(zemProcessRecording, AddData_BeforeSetThreadsDoesNothing)
{
    R r;
    r.AddData(1, R::KIND_START, 3, 0);
    r.Recalc();
    EXPECT_TRUE(r.GetThreads().empty());
}

TEST(zemProcessRecording, ClearData_KeepsThreadsDropsSamples)
{
    R r;
    r.SetThreads({{"main", 1}});
    r.ClearData();
    r.AddData(100, R::KIND_CYCLE, 1, 0);
    r.AddData(200, R::KIND_START, 1, 0);
    r.ClearData();
    EXPECT_TRUE(r.GetCycles().empty());
    EXPECT_EQ(0u, r.GetLatestTime());
    r.AddData(7, R::KIND_START, 1, 0); // a new origin
    EXPECT_EQ(0u, r.GetRunningTime());
    r.Recalc();
    ASSERT_EQ(1u, r.GetThreads().size());
    EXPECT_EQ(1u, r.GetThreads()[0]->activities.size());
}

TEST(zemProcessRecording, Labels_SwitchToSecondsAtTheirLimits)
{
    struct Case
    {
        double ms;
        const char* duration;
        const char* activity;
    } cases[] = {
        {999.9, "999.9ms", "1e+03ms"}, {1000, "1.00s", "1e+03ms"}, {1001, "1.00s", "1.00s"},
        {1234.5, "1.23s", "1.23s"},    {12.5, "12.5ms", "12.5ms"}, {0.016, "0.016ms", "0.016ms"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.duration, R::FormatDuration(c.ms)) << c.ms;
        EXPECT_EQ(c.activity, R::FormatActivityTime(c.ms)) << c.ms;
    }
}

TEST(zemProcessRecording, CycleLabel_TheDurationOfTheCycleBeforeTheMark)
{
    // Regression: every mark, the first included, was labelled with its time
    // since the recording began ("200ms", "1.20s", "2.20s", "3.20s" for
    // cycles 1 s apart from 0.2 s in).
    struct Mark
    {
        uint32_t ticks; // since the previous mark (the first: since the start)
        const char* label;
    } marks[] = {
        {12500, ""},        // the first mark has no cycle before it
        {62500, "1.00s"},   // 1000 ms
        {62500, "1.00s"},   // cycles of equal length read the same
        {62493, "999.9ms"}, // 999.888 ms
        {781250, "12.50s"}, // longer than a turn of the 16-bit stamp
        {1, "0.016ms"},     // one tick
        {0, "0ms"},         // two cycle samples of one stamp
        {3125, "50ms"},
    };
    R r;
    r.SetThreads({{"script", 10}});
    r.ClearData();
    r.AddData(1000, R::KIND_START, 10, 0);
    uint32_t now = 0;
    std::vector<uint32_t> times;
    for (const Mark& m : marks)
    {
        // A sample at least every 60,000 ticks keeps the running time whole.
        uint32_t left = m.ticks;
        for (; left > 60000; left -= 60000)
        {
            now += 60000;
            r.AddData(uint16_t(1000 + now), R::KIND_MARKER, 10, 0);
        }
        now += left;
        times.push_back(now);
        r.AddData(uint16_t(1000 + now), R::KIND_CYCLE, 10, 0);
    }
    r.Recalc();
    ASSERT_EQ(std::size(marks), r.GetCycles().size());
    for (size_t i = 0; i < std::size(marks); ++i)
    {
        ASSERT_EQ(times[i], r.GetCycles()[i]->time) << i;
        EXPECT_EQ(wxString(marks[i].label), R::CycleLabel(*r.GetCycles()[i])) << i;
    }
}

TEST(zemProcessRecording, BuiltIn_TenNamedLanesAboutSixSeconds)
{
    R r;
    r.LoadBuiltIn();
    EXPECT_EQ((std::vector<wxString>{"RT clock", "SOAP", "dfi", "drivers", "main", "script", "usb", "usb dma",
                                     "usb isr", "z"}),
              Lanes(r));
    EXPECT_EQ(377979u, r.GetLatestTime());
    EXPECT_EQ(6u, r.GetCycles().size());
    EXPECT_TRUE(Find(r, "dfi")->activities.empty());
    EXPECT_EQ(2u, Find(r, "usb dma")->activities.size());
}
