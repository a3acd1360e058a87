/*
 * Turns a stream of stamped samples into threads with their periods of running and markers, plus a
 * list of cycle marks. The order of calls matters: SetThreads makes the slots, ClearData resets
 * the clock, AddData takes samples in time order, and Recalc turns the slots into sorted, indexed
 * lanes, after which AddData ignores samples. Threads, activities and cycles are owned by
 * unique_ptr and refer to each other by raw pointers, which survive growing vectors because the
 * objects themselves do not move. LoadBuiltIn follows the same path with generated samples.
 */
#include "zemProcessMonData.h"

#include <algorithm>
#include <tuple>

zemProcessRecording::zemProcessRecording() = default;

zemProcessRecording::~zemProcessRecording() = default;

void zemProcessRecording::SetThreads(const zemMapStringToInt& threads)
{
    m_cycles.clear();
    // Pointed into the cycles just destroyed.
    m_currentCycle = nullptr;
    m_threads.clear();
    m_threads.resize(THREAD_SLOTS);
    m_laneOrder = false;
    for (const auto& entry : threads)
    {
        if (entry.second < 0 || entry.second >= THREAD_SLOTS)
            continue;
        auto thread = std::make_unique<zemProcessThread>();
        thread->name = entry.first;
        thread->number = entry.second;
        m_threads[entry.second] = std::move(thread);
    }
}

void zemProcessRecording::ClearData()
{
    for (auto& thread : m_threads)
    {
        if (!thread)
            continue;
        thread->current = nullptr;
        thread->activities.clear();
    }
    m_cycles.clear();
    m_currentCycle = nullptr;
    m_latest = 0;
    m_running = 0;
    m_firstSample = true;
}

void zemProcessRecording::AddData(uint16_t stamp, uint8_t kind, uint8_t number, uint8_t value)
{
    // After Recalc the table is in lane order; only a new SetThreads makes slots again.
    if (m_laneOrder || m_threads.size() != THREAD_SLOTS || number >= THREAD_SLOTS)
        return;
    std::unique_ptr<zemProcessThread>& slot = m_threads[number];
    if (!slot)
    {
        slot = std::make_unique<zemProcessThread>();
        slot->name = wxString::Format("Unknown[%d]", int(number));
        slot->number = number;
    }
    zemProcessThread& thread = *slot;
    if (m_firstSample)
    {
        // The first stamp becomes time 0, and later times count from it.
        m_origin = stamp;
        m_running = 0;
        m_firstSample = false;
    }
    else
    {
        // Extends the 16-bit stamp to 32 bits by adding the ticks since the previous sample,
        // modulo 65536. With origin 56780 and 8000 ticks running, stamp 100 gives 856, so the time
        // becomes 8856. Consecutive samples must lie less than 65536 ticks, about 1.05 s, apart,
        // or whole wraps are lost.
        m_running += uint16_t(stamp - m_origin - m_running);
    }

    // Adds a period to the thread, tied to the current cycle and with its end unset. The thread
    // owns it; the caller gets a plain pointer.
    auto newActivity = [&](uint32_t start) {
        auto activity = std::make_unique<zemProcessThreadActivity>();
        activity->cycle = m_currentCycle;
        activity->thread = &thread;
        activity->start = start;
        thread.activities.push_back(std::move(activity));
        return thread.activities.back().get();
    };
    switch (kind)
    {
    case KIND_CYCLE: {
        auto cycle = std::make_unique<zemCycleTime>();
        // The link to the previous mark lets CycleLabel work out the length without searching the
        // list.
        cycle->previous = m_currentCycle;
        cycle->time = m_running;
        m_currentCycle = cycle.get();
        m_cycles.push_back(std::move(cycle));
        break;
    }
    case KIND_START:
        thread.firstStart = std::min(thread.firstStart, m_running);
        thread.lastStart = std::max(thread.lastStart, m_running);
        thread.current = newActivity(m_running);
        break;
    case KIND_STOP: {
        // A stop with no period open means the thread was already running, so the new period keeps
        // its start unset.
        zemProcessThreadActivity* activity = thread.current ? thread.current : newActivity(zemProcessTimeUnset);
        activity->end = m_running;
        thread.current = nullptr;
        break;
    }
    case KIND_MARKER: {
        // A marker outside a running period gets a period of its own, not made current.
        zemProcessThreadActivity* activity = thread.current ? thread.current : newActivity(zemProcessTimeUnset);
        activity->markers.push_back({activity, m_currentCycle, m_running, value});
        break;
    }
    default:
        break;
    }
    m_latest = std::max(m_latest, m_running);
}

void zemProcessRecording::Recalc()
{
    // Must come before the sort and the loop below, which both dereference each entry.
    m_threads.erase(std::remove(m_threads.begin(), m_threads.end(), nullptr), m_threads.end());
    std::stable_sort(m_threads.begin(), m_threads.end(),
                     [](const std::unique_ptr<zemProcessThread>& a, const std::unique_ptr<zemProcessThread>& b) {
                         return a->name.Cmp(b->name) < 0;
                     });
    m_laneOrder = true;
    for (auto& thread : m_threads)
    {
        // The tree spans the lane's first to last start. It receives plain pointers, while the
        // periods remain owned by the thread.
        thread->tree = std::make_unique<zemQuadTree>(double(thread->firstStart), double(thread->lastStart));
        for (int i = 0; i < 4; ++i)
            thread->tree->Split();
        for (const auto& activity : thread->activities)
            thread->tree->Insert(activity.get());
    }
}

wxString zemProcessRecording::FormatDuration(double ms)
{
    // 150.4 gives "150.4ms" and 1500 gives "1.50s".
    if (ms < 1000)
        return wxString::Format("%.4gms", ms);
    return wxString::Format("%2.2fs", ms / 1000);
}

wxString zemProcessRecording::CycleLabel(const zemCycleTime& cycle)
{
    if (!cycle.previous)
        return wxString();
    // Marks 12500 ticks apart give 12500 * 0.016 = 200 ms, shown as "200ms".
    return FormatDuration(double(cycle.time - cycle.previous->time) * zemProcessMsPerTick);
}

wxString zemProcessRecording::FormatActivityTime(double ms)
{
    if (ms <= 1000)
        return wxString::Format("%.3gms", ms);
    return wxString::Format("%2.2fs", ms / 1000);
}

void zemProcessRecording::LoadBuiltIn()
{
    enum
    {
        MAIN = 1,
        RT_CLOCK,
        DRIVERS,
        USB,
        USB_DMA,
        USB_ISR,
        DFI,
        Z,
        SOAP,
        SCRIPT
    };
    const zemMapStringToInt names = {{"main", MAIN},       {"RT clock", RT_CLOCK}, {"drivers", DRIVERS}, {"usb", USB},
                                     {"usb dma", USB_DMA}, {"usb isr", USB_ISR},   {"dfi", DFI},         {"z", Z},
                                     {"SOAP", SOAP},       {"script", SCRIPT}};
    // About 6 s: the RT clock every 10 ms, main 50 ms in every 150 ms, SOAP
    // every 200 ms, a script cycle each second with its markers, some usb.
    constexpr uint32_t LENGTH = 377979;
    // The order field is the sample's position at insertion. It decides between equal times before
    // kind is compared, so such samples keep the order in which they were added.
    std::vector<std::tuple<uint32_t, int, uint8_t, uint8_t, uint8_t>> samples; // time, order, kind, thread, value
    auto add = [&](uint32_t t, uint8_t kind, uint8_t thread, uint8_t value = 0) {
        if (t <= LENGTH)
            samples.emplace_back(t, int(samples.size()), kind, thread, value);
    };
    // A stop without a start gives usb a period that began before the recording. As the sample at
    // time 0 it also sets the origin, so recorded times equal the t values used here.
    add(0, KIND_STOP, USB);
    for (uint32_t t = 40; t < LENGTH; t += 625)
    {
        add(t, KIND_START, RT_CLOCK);
        add(t + 5, KIND_STOP, RT_CLOCK);
    }
    for (uint32_t t = 1000; t < LENGTH; t += 9375)
    {
        add(t, KIND_START, MAIN);
        add(t + 3125, KIND_STOP, MAIN);
    }
    for (uint32_t t = 5000, n = 0; t < LENGTH; t += 12500, ++n)
    {
        add(t, KIND_START, SOAP);
        add(t + 1 + n % 2, KIND_STOP, SOAP);
    }
    for (uint32_t t = 2000, n = 0; n < 6; t += 62500, ++n)
    {
        add(t, KIND_CYCLE, SCRIPT);
        add(t + 300, KIND_START, SCRIPT);
        add(t + 8000, KIND_MARKER, SCRIPT, 1);
        add(t + 20000, KIND_MARKER, SCRIPT, 2);
        add(t + 300 + 26875, KIND_STOP, SCRIPT);
    }
    // Falls into the third script period, 127300 to 154175, and gives it a third marker.
    add(150000, KIND_MARKER, SCRIPT, 1);
    // The remainder varies the gaps without random numbers, so each load gives the same picture:
    // the first gap is 17000 ticks, the second 17000 + 7919 = 24919.
    for (uint32_t t = 3000, n = 0; t < LENGTH; t += 17000 + (n * 7919) % 23000, ++n)
    {
        add(t, KIND_START, USB);
        add(t + 20 + (n * 37) % 300, KIND_STOP, USB);
    }
    add(90000, KIND_START, USB_DMA);
    add(90400, KIND_STOP, USB_DMA);
    add(260000, KIND_START, USB_DMA);
    add(260350, KIND_STOP, USB_DMA);
    // Puts the latest time exactly at LENGTH.
    add(LENGTH, KIND_STOP, USB);
    // The loops above add thread by thread, but AddData needs the samples of all threads in time
    // order.
    std::sort(samples.begin(), samples.end());

    // Makes slots again in case an earlier Recalc left the table in lane order, where AddData
    // would drop each sample.
    SetThreads(names);
    ClearData();
    // The stamps wrap after 65536 - 56780 = 8756 ticks, so the built-in data also goes through the
    // extension in AddData.
    constexpr uint16_t FIRST_STAMP = 56780;
    for (const auto& s : samples)
        AddData(uint16_t(FIRST_STAMP + std::get<0>(s)), std::get<2>(s), std::get<3>(s), std::get<4>(s));
    Recalc();
}
