#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <wx/hashmap.h>
#include <wx/string.h>

#include "zemQuadTree.h"

// The process monitor's recording, free of windows: the unit's samples turned
// into threads, their periods of running, markers and cycle marks. Times are
// ticks of the unit's 16 µs profiling clock.

// Thread name to thread number, as the unit's thread table gives them.
using zemMapStringToInt = std::unordered_map<wxString, int, wxStringHash, wxStringEqual>;

constexpr uint32_t zemProcessTimeUnset = 0xFFFFFFFF;
constexpr double zemProcessMsPerTick = 0.016;

struct zemCycleTime
{
    virtual ~zemCycleTime() = default;
    zemCycleTime* previous = nullptr;
    uint32_t time = 0;
};

struct zemProcessThread;
struct zemProcessThreadActivity;

struct zemProcessThreadMarker
{
    zemProcessThreadActivity* activity = nullptr;
    zemCycleTime* cycle = nullptr;
    uint32_t time = 0;
    uint8_t value = 0;
};

struct zemProcessThreadActivity
{
    virtual ~zemProcessThreadActivity() = default;
    zemCycleTime* cycle = nullptr;
    zemProcessThread* thread = nullptr;
    uint32_t start = zemProcessTimeUnset; // unset: began before the recording
    uint32_t end = zemProcessTimeUnset;   // unset: still running
    std::vector<zemProcessThreadMarker> markers;
};

struct zemProcessThread
{
    virtual ~zemProcessThread() = default;
    wxString name;
    int number = 0;
    uint32_t firstStart = zemProcessTimeUnset;
    uint32_t lastStart = 0;
    std::unique_ptr<zemQuadTree> tree;
    zemProcessThreadActivity* current = nullptr; // also in activities
    std::vector<std::unique_ptr<zemProcessThreadActivity>> activities;
};

class zemProcessRecording
{
public:
    enum SampleKind : uint8_t
    {
        KIND_MARKER = 0,
        KIND_START = 1,
        KIND_STOP = 2,
        KIND_CYCLE = 3,
    };
    // Samples carry six bits of thread number; the table has a slot for each
    // number up to 254.
    static constexpr int THREAD_SLOTS = 255;

    zemProcessRecording();
    virtual ~zemProcessRecording();

    // Replaces the threads; entries numbered outside 0..254 have no slot and are dropped.
    void SetThreads(const zemMapStringToInt& threads);
    void ClearData();
    void AddData(uint16_t stamp, uint8_t kind, uint8_t thread, uint8_t value);
    // Drops the empty slots, sorts the lanes by name and indexes each lane.
    // AddData needs a new SetThreads after this.
    void Recalc();
    // The recording shown before the first capture: ten named threads.
    void LoadBuiltIn();

    const std::vector<std::unique_ptr<zemProcessThread>>& GetThreads() const { return m_threads; }
    const std::vector<std::unique_ptr<zemCycleTime>>& GetCycles() const { return m_cycles; }
    uint32_t GetLatestTime() const { return m_latest; }
    uint32_t GetRunningTime() const { return m_running; }

    // "%.4gms" below 1000 ms, else seconds "%2.2fs": cycle and selection labels.
    static wxString FormatDuration(double ms);
    // The length of the cycle that ends at the mark, as FormatDuration gives
    // it; empty for the first mark, which ends none.
    static wxString CycleLabel(const zemCycleTime& cycle);
    // "%.3gms" up to 1000 ms, else seconds "%2.2fs": activity and marker labels.
    static wxString FormatActivityTime(double ms);

private:
    std::vector<std::unique_ptr<zemProcessThread>> m_threads; // slots, then lanes
    std::vector<std::unique_ptr<zemCycleTime>> m_cycles;
    zemCycleTime* m_currentCycle = nullptr;
    uint32_t m_running = 0;
    uint16_t m_origin = 0;
    bool m_firstSample = true;
    bool m_laneOrder = false; // after Recalc, until SetThreads
    uint32_t m_latest = 0;
};
