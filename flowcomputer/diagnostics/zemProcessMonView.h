#pragma once

#include <cstdint>

// The arithmetic of the process monitor graph, free of windows: scale and
// zoom of the time axis, the visible range, both scrollbars, the zoom steps
// and the selection. Times are ticks; positions are pixels. Nothing here
// divides by a zero scale, zoom or width.
class zemProcessMonView
{
public:
    static constexpr int AXIS_HEIGHT = 16;
    static constexpr int LANE_HEIGHT = 88;
    static constexpr int BOX_TOP = 48; // of the first lane
    static constexpr int BOX_HEIGHT = 24;

    struct Scrollbar
    {
        bool shown = false;
        int position = 0;
        int range = 0;
    };
    enum ScrollKind
    {
        SCROLL_LINE_UP,
        SCROLL_LINE_DOWN,
        SCROLL_PAGE_UP,
        SCROLL_PAGE_DOWN,
        SCROLL_THUMB, // track and release
        SCROLL_OTHER,
    };

    // The client area and what the recording holds.
    void SetClient(int width, int height)
    {
        m_width = width;
        m_height = height;
    }
    void SetContent(uint32_t latest, int lanes)
    {
        m_latest = latest;
        m_lanes = lanes;
    }

    // The range a paint shows; the first paint with a recording fixes the
    // scale so that the whole recording fits. Returns true when it did.
    bool BeginPaint(double& from, double& to);
    // x of a time in the current range, limited to what an int holds safely.
    double ToX(double tick, double from) const;
    static int ToPixel(double x);
    // The tick under a mouse position.
    double TickAt(int x) const;
    double TickAtLimited(int x) const;

    // Recomputes both scrollbars; true when the graph must repaint.
    bool UpdateScrollbars();
    void ZoomIn();
    void ZoomOut();
    // The new position for a scroll event; true when it changed.
    bool Scroll(bool vertical, ScrollKind kind, int eventPosition);

    // The selection: anchor and moving end in ticks.
    bool selectionShown = false;
    double anchor = 0, moving = 0;

    double GetScale() const { return m_scale; }
    double GetZoom() const { return m_zoom; }
    void SetScale(double scale) { m_scale = scale; }
    const Scrollbar& Horizontal() const { return m_h; }
    const Scrollbar& Vertical() const { return m_v; }
    void SetHorizontalPosition(int position);
    int LanesThatFit() const { return m_height / LANE_HEIGHT; }

private:
    double Visible() const;

    int m_width = 0, m_height = 0;
    uint32_t m_latest = 0;
    int m_lanes = 0;
    double m_scale = 0;
    double m_zoom = 1.0;
    Scrollbar m_h, m_v;
};
