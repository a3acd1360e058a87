// The unit's profiling ring: arbitrary count, index and capacity, then
// arbitrary samples through the recording, its lane index and the time axis.
#include "zemFuzzBudget.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "diagnostics/zemProcessMonData.h"
#include "diagnostics/zemProcessMonRing.h"
#include "diagnostics/zemProcessMonView.h"

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size < 14)
        return 0;
    uint32_t figures[3];
    std::memcpy(figures, data, sizeof(figures));
    const uint8_t zoomSteps = data[12];
    const uint8_t threads = data[13];
    data += 14;
    size -= 14;
    uint32_t capacity = figures[0], count = figures[1], index = figures[2];
    if (!zemProcessMonRing::IsSound(capacity, count, index))
        return 0;
    // The read brings exactly count samples; a short input is a failed read.
    if (size / zemProcessMonRing::SAMPLE_BYTES < count)
        return 0;
    zemProcessRecording recording;
    zemMapStringToInt names;
    for (int i = 0; i < threads % 8; ++i)
        names[wxString::Format("t%d", i * 37)] = i * 37;
    recording.SetThreads(names);
    recording.ClearData();
    zemProcessMonRing::Feed(recording, data, capacity, count, index);
    recording.Recalc();

    zemProcessMonView view;
    view.SetClient(1000, 600);
    view.SetContent(recording.GetLatestTime(), int(recording.GetThreads().size()));
    double from = 0, to = 0;
    view.BeginPaint(from, to);
    for (int i = 0; i < (zoomSteps & 0x3F); ++i)
        (zoomSteps & 0x40) ? view.ZoomOut() : view.ZoomIn();
    view.BeginPaint(from, to);
    std::vector<const zemProcessThreadActivity*> found;
    for (const auto& thread : recording.GetThreads())
    {
        found.clear();
        thread->tree->Query(from, to, found);
        for (const auto* a : found)
            (void)view.ToPixel(view.ToX(a->start, from));
    }
    return 0;
}
