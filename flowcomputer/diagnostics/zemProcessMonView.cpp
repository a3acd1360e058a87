/*
 * Converts between ticks and pixels and keeps the scroll and zoom state within limits. Pixels per
 * tick are the product of a scale, fixed by the first paint with data, and a zoom that starts at
 * 1. Client size and content must be set before the bars are computed, and zoom changes recompute
 * the bars before setting a position, because the new range limits it.
 */
#include "zemProcessMonView.h"

#include <algorithm>
#include <cmath>

namespace
{
// Zoom keeps far from the ends of a double so that its products stay finite.
constexpr double MIN_ZOOM = 1e-12;
constexpr double MAX_ZOOM = 1e12;
// Far below the largest int, so small offsets can be added to a limited position without overflow.
constexpr double PIXEL_LIMIT = 1e8;
} // namespace

bool zemProcessMonView::BeginPaint(double& from, double& to)
{
    if (m_scale == 0)
    {
        from = 0;
        to = m_latest;
        // An empty recording leaves the scale unset until one arrives.
        if (m_latest == 0 || m_width <= 0)
            return false;
        // A width of 1000 and 4000 ticks give 0.25 pixels per tick.
        m_scale = double(m_width) / double(m_latest);
        m_zoom = 1;
        UpdateScrollbars();
        return true;
    }
    from = m_h.position;
    // At scale 0.25, zoom 2 and position 1000, a width of 1000 shows ticks 1000 to 3000.
    to = std::min(std::trunc(from + m_width / m_scale / m_zoom), double(m_latest));
    return false;
}

double zemProcessMonView::ToX(double tick, double from) const
{
    const double x = (tick - from) * m_scale * m_zoom;
    // Written as a negated comparison so that a NaN lands here too.
    if (!(x > -PIXEL_LIMIT))
        return -PIXEL_LIMIT;
    return std::min(x, PIXEL_LIMIT);
}

int zemProcessMonView::ToPixel(double x)
{
    if (!(x > -PIXEL_LIMIT))
        return int(-PIXEL_LIMIT);
    return int(std::min(x, PIXEL_LIMIT));
}

double zemProcessMonView::TickAt(int x) const
{
    const double perTick = m_zoom * m_scale;
    return perTick > 0 ? x / perTick + m_h.position : m_h.position;
}

double zemProcessMonView::TickAtLimited(int x) const
{
    return std::clamp(TickAt(x), 0.0, double(m_latest));
}

double zemProcessMonView::Visible() const
{
    return m_scale > 0 ? m_width / m_scale / m_zoom : 0;
}

bool zemProcessMonView::UpdateScrollbars()
{
    const bool vBefore = m_v.shown;
    const bool hBefore = m_h.shown;
    const int fit = std::max(0, m_height / LANE_HEIGHT);
    if (m_lanes >= fit + 1)
    {
        m_v.shown = true;
        // Five lanes where three fit give positions 0 to 3.
        m_v.range = m_lanes - fit + 1;
        m_v.position = std::clamp(m_v.position, 0, m_v.range);
    }
    else
    {
        m_v = Scrollbar();
    }
    const double perTick = m_scale * m_zoom;
    const double content = perTick * m_latest;
    if (perTick > 0 && content > m_width)
    {
        // The extra 10 pixels let the end of the recording scroll clear of the window's side.
        const double range = (content - m_width + 10) / perTick;
        m_h.shown = true;
        m_h.range = int(std::min(range, 2147483647.0));
        m_h.position = std::clamp(m_h.position, 0, m_h.range);
    }
    else
    {
        m_h = Scrollbar();
    }
    return vBefore != m_v.shown || hBefore;
}

void zemProcessMonView::SetHorizontalPosition(int position)
{
    m_h.position = std::clamp(position, 0, m_h.range);
}

void zemProcessMonView::ZoomIn()
{
    if (!(m_scale > 0) || m_width <= 0)
        return;
    double position;
    const double lo = std::min(anchor, moving), hi = std::max(anchor, moving);
    // A selection without width zooms as if there were none.
    if (selectionShown && hi > lo)
    {
        // Makes the selection fill the width: 400 ticks in 1000 pixels at scale 0.25 need zoom 10.
        m_zoom = std::clamp(m_width / (hi - lo) / m_scale, MIN_ZOOM, MAX_ZOOM);
        position = lo;
    }
    else
    {
        // Taken before the zoom changes: a quarter of the old range in, the halved range keeps its
        // centre.
        position = m_h.position + Visible() * 0.25;
        m_zoom = std::min(m_zoom * 2, MAX_ZOOM);
    }
    UpdateScrollbars();
    SetHorizontalPosition(int(std::min(position, 2147483647.0)));
}

void zemProcessMonView::ZoomOut()
{
    if (!(m_scale > 0) || m_width <= 0)
        return;
    // The old range is needed after the zoom has changed, to move the start back by half of it.
    const double visible = Visible();
    m_zoom = std::max(m_zoom * 0.5, MIN_ZOOM);
    UpdateScrollbars();
    SetHorizontalPosition(int(std::max(m_h.position - visible * 0.5, -1.0)));
}

bool zemProcessMonView::Scroll(bool vertical, ScrollKind kind, int eventPosition)
{
    Scrollbar& bar = vertical ? m_v : m_h;
    const int line = vertical ? 1 : 16;
    const int page = vertical ? 5 : 160;
    // Wider than int, so a page step near the largest range can't overflow.
    long long position = bar.position;
    switch (kind)
    {
    case SCROLL_LINE_UP:
        position -= line;
        break;
    case SCROLL_LINE_DOWN:
        position += line;
        break;
    case SCROLL_PAGE_UP:
        position -= page;
        break;
    case SCROLL_PAGE_DOWN:
        position += page;
        break;
    case SCROLL_THUMB:
        position = eventPosition;
        break;
    case SCROLL_OTHER:
        break;
    }
    if (position < 1)
        position = 0;
    if (position > bar.range)
        position = bar.range;
    if (position == bar.position)
        return false;
    bar.position = int(position);
    return true;
}
