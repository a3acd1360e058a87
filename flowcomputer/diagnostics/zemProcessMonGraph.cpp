/*
 * Draws recorded thread activity as lanes over a time axis, with a second control beside it for
 * the lane names. Input and size events change the position, zoom or selection kept in the view
 * object, which does the arithmetic; the graph then copies the view's bars to the native
 * scrollbars and asks for a repaint. A paint reads the recording and the view's visible range and
 * draws into an off-screen bitmap. The two controls hold plain pointers to one another, and
 * whichever is destroyed first clears the other's. The first paint with a non-empty recording
 * fixes the time scale.
 */
#include "zemProcessMonGraph.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>

namespace
{
using View = zemProcessMonView;

wxFont GraphFont(double factor)
{
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // The cast cuts the fraction off, so 9 points at 0.9 give 8; the lower limit of 1 keeps a
    // small system font from reaching size 0.
    font.SetPointSize(std::max(1, int(font.GetPointSize() * factor)));
    return font;
}

int Px(double x)
{
    return View::ToPixel(x);
}

// One bitmap per paint, copied in one block, so nothing flickers.
template <typename Draw> void PaintBuffered(wxWindow* window, const Draw& draw)
{
    // A paint handler has to create its wxPaintDC even when nothing is drawn, or Windows keeps
    // sending paint messages for the same area. This is why it comes before the size test.
    wxPaintDC paint(window);
    const wxSize size = window->GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    wxBitmap bitmap(size);
    {
        // The inner scope ends the memory DC first, so the bitmap is no longer selected into it
        // when it is drawn to the window.
        wxMemoryDC dc(bitmap);
        draw(dc, size);
    }
    paint.DrawBitmap(bitmap, 0, 0);
}
} // namespace

zemProcessMonGraph::zemProcessMonGraph(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxNO_BORDER | wxHSCROLL | wxVSCROLL)
{
    // Together with the empty erase handler this stops the system from clearing the window before
    // a paint, which would show as flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_ERASE_BACKGROUND, &zemProcessMonGraph::OnEraseBackground, this);
    Bind(wxEVT_PAINT, &zemProcessMonGraph::OnPaint, this);
    Bind(wxEVT_SIZE, &zemProcessMonGraph::OnSize, this);
    // The event types are run-time values here, so each is wrapped in a tag that tells Bind which
    // event class the handler takes.
    for (wxEventType type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(wxEventTypeTag<wxScrollWinEvent>(type), &zemProcessMonGraph::OnScroll, this);
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                             wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN,
                             wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK, wxEVT_AUX2_DOWN, wxEVT_AUX2_UP, wxEVT_AUX2_DCLICK,
                             wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
        Bind(wxEventTypeTag<wxMouseEvent>(type), &zemProcessMonGraph::OnMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &zemProcessMonGraph::OnMouseCaptureLost, this);
    m_labelFont = GraphFont(0.9);
    m_selectionFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    m_selectionFont.SetWeight(wxFONTWEIGHT_BOLD);
    m_recording.LoadBuiltIn();
    // The scale is still 0 at this point, so the horizontal bar stays hidden until the first paint
    // sets it.
    Recalc();
}

zemProcessMonGraph::~zemProcessMonGraph()
{
    // The name column may outlive the graph and would otherwise read lanes through a dangling
    // pointer on its next paint.
    if (m_names)
        m_names->ForgetGraph();
}

// The recording goes first because the scrollbars are computed from its latest time and thread
// count. A repaint follows from here only if the view asks for one, so a caller with new data
// requests its own.
void zemProcessMonGraph::Recalc()
{
    m_recording.Recalc();
    UpdateScrollbars();
}

void zemProcessMonGraph::UpdateScrollbars()
{
    const wxSize size = GetClientSize();
    m_view.SetClient(size.x, size.y);
    m_view.SetContent(m_recording.GetLatestTime(), int(m_recording.GetThreads().size()));
    const bool repaint = m_view.UpdateScrollbars();
    ApplyScrollbars();
    if (repaint)
        Refresh(false);
}

// The view owns the positions and the native bars just display them, so this must follow each
// change to the view's bars. A range of 0 makes wxWidgets hide the bar.
void zemProcessMonGraph::ApplyScrollbars()
{
    const auto& h = m_view.Horizontal();
    const auto& v = m_view.Vertical();
    SetScrollbar(wxHORIZONTAL, h.position, 0, h.shown ? h.range : 0);
    SetScrollbar(wxVERTICAL, v.position, 0, v.shown ? v.range : 0);
}

void zemProcessMonGraph::ZoomIn()
{
    m_view.ZoomIn();
    ApplyScrollbars();
    Refresh(false);
}

void zemProcessMonGraph::ZoomOut()
{
    m_view.ZoomOut();
    ApplyScrollbars();
    Refresh(false);
}

void zemProcessMonGraph::ClearSelection()
{
    // The two ends keep their ticks; dropping the flag is enough to hide the band and to let the
    // next left press start a new one.
    m_view.selectionShown = false;
    Refresh(false);
}

void zemProcessMonGraph::OnPaint(wxPaintEvent&)
{
    PaintBuffered(this, [this](wxDC& dc, const wxSize& size) { Render(dc, size); });
}

// The order of drawing matters: background and axis, lanes, cycle lines across them, and the
// selection last, because it recolours the pixels already there.
void zemProcessMonGraph::Render(wxDC& dc, const wxSize& size)
{
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.SetPen(*wxWHITE_PEN);
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetFont(m_labelFont);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW), 1));
    dc.DrawLine(0, View::AXIS_HEIGHT, size.x, View::AXIS_HEIGHT);

    m_view.SetClient(size.x, size.y);
    m_view.SetContent(m_recording.GetLatestTime(), int(m_recording.GetThreads().size()));
    double from = 0, to = 0;
    // True comes back just from the paint that fixes the scale; the view has then recomputed its
    // bars and the native ones must follow.
    if (m_view.BeginPaint(from, to))
        ApplyScrollbars();

    const auto& threads = m_recording.GetThreads();
    int y = View::BOX_TOP;
    // Lanes above the first visible one are skipped, not drawn off-screen: with first lane 2,
    // thread 2 is drawn at y 48 and thread 3 at 136.
    for (size_t i = size_t(std::max(0, GetFirstLane())); i < threads.size(); ++i, y += View::LANE_HEIGHT)
    {
        if (y - View::BOX_TOP > size.y)
            break; // lanes below the window draw nothing that shows
        DrawThread(dc, *threads[i], from, to, y);
    }

    dc.SetPen(wxPen(*wxBLACK, 2, wxPENSTYLE_DOT));
    for (const auto& cycle : m_recording.GetCycles())
    {
        const double x = m_view.ToX(cycle->time, from);
        // The cycles have to be in time order: marks left of the window are passed over, and the
        // first one beyond its right side ends the loop.
        if (x < 0)
            continue;
        if (x > size.x)
            break;
        dc.DrawLine(Px(x), View::AXIS_HEIGHT, Px(x), size.y);
        const wxString label = zemProcessRecording::CycleLabel(*cycle);
        if (label.empty())
            continue;
        const wxSize extent = dc.GetTextExtent(label);
        // Centred on its line, but kept inside the window: the first and last
        // marks sit close to its sides.
        const int left = std::max(0, std::min(Px(x) - extent.x / 2, size.x - extent.x));
        // In a window 500 wide, a 60-pixel label at x 490 would start at 460 and is moved to 440.
        // The outer maximum wins for a label wider than the window, so its beginning stays
        // visible.
        dc.DrawText(label, left, View::AXIS_HEIGHT - extent.y);
    }

    if (m_view.selectionShown)
        DrawSelection(dc, size, from);
}

// Both ends are stored in ticks and converted for each paint, so the selection stays on its times
// through scrolling and zooming.
void zemProcessMonGraph::DrawSelection(wxDC& dc, const wxSize& size, double from)
{
    double x1 = m_view.ToX(m_view.anchor, from), x2 = m_view.ToX(m_view.moving, from);
    // A drag to the left leaves the moving end before the anchor.
    if (x1 > x2)
        std::swap(x1, x2);
    // Only the part inside the window is combined: zoomed in, the band can be
    // millions of pixels wide.
    const int left = Px(std::max(x1, 0.0)), right = Px(std::min(x2, double(size.x)));
    if (right > left)
    {
        // The band multiplies the pixels under it, so the lanes show through;
        // GTK's cairo context has no AND blit.
        const wxRect band(left, 0, right - left, size.y);
        // Reads back what has been drawn so far, so anything drawn after this call would not be
        // tinted.
        wxImage image = dc.GetAsBitmap(&band).ConvertToImage();
        unsigned char* p = image.GetData();
        // The edges are taken from the unclamped ends, so an end scrolled far out of the window
        // does not leave a false edge at its side.
        const int edgeLeft = Px(x1), edgeRight = Px(x2);
        for (int row = 0; row < band.height; ++row)
            for (int col = 0; col < band.width; ++col, p += 3)
            {
                const int x = band.x + col;
                const bool edge = (x >= edgeLeft - 1 && x <= edgeLeft) || (x >= edgeRight - 1 && x <= edgeRight);
                // A factor of 255 keeps a channel and 128 halves it: white turns into 255, 255,
                // 128 inside the band and into 128, 128, 0 on an edge.
                const unsigned char r = edge ? 128 : 255, g = edge ? 128 : 255, b = edge ? 0 : 128;
                p[0] = (unsigned char)(p[0] * r / 255);
                p[1] = (unsigned char)(p[1] * g / 255);
                p[2] = (unsigned char)(p[2] * b / 255);
            }
        dc.DrawBitmap(wxBitmap(image), band.x, 0);
    }
    const double ms = std::fabs(m_view.moving * zemProcessMsPerTick - m_view.anchor * zemProcessMsPerTick);
    dc.SetFont(m_selectionFont);
    const wxString label = zemProcessRecording::FormatDuration(ms);
    const wxSize extent = dc.GetTextExtent(label);
    // The label is centred on the whole selection, not on its visible part, so it scrolls along
    // with the band.
    dc.DrawText(label, Px(x1 + (x2 - x1) * 0.5 - extent.x / 2.0), size.y / 2 - extent.y / 2);
}

// Walks the periods once from left to right, gathering fills and an outline path, and keeps the
// boxes that need text for a last pass. Here y is the top of the boxes and x 0 is the tick in
// from.
void zemProcessMonGraph::DrawThread(wxDC& dc, const zemProcessThread& thread, double from, double to, int y)
{
    std::vector<const zemProcessThreadActivity*> activities;
    // A thread without a tree leaves the list empty and gets a plain baseline.
    if (thread.tree)
        thread.tree->Query(from, to, activities);
    const wxPen red(*wxRED, 2);
    // Width in pixels of the visible range, not of the window: when the recording ends inside the
    // window, the lane stops there too. At 0.5 pixels per tick, ticks 2020 to 4000 give 990.
    const double W = (to - from) * m_view.GetScale() * m_view.GetZoom();
    const int base = y + View::BOX_HEIGHT;
    dc.SetPen(red);
    if (activities.empty())
    {
        dc.DrawLine(0, base, Px(W), base);
        return;
    }
    // Each drawing call costs far more than the pixels of a narrow box: the
    // boxes are filled in one call and their edges, joined by the baseline,
    // drawn as one line wherever the outline runs on.
    std::vector<wxPoint> fills, path;
    // Number of points per polygon, as DrawPolyPolygon expects; each entry of 4 stands for four
    // consecutive points in fills.
    std::vector<int> corners;
    auto stroke = [&] {
        // A path of one point has no line to draw and is just dropped.
        if (path.size() > 1)
            dc.DrawLines(int(path.size()), path.data());
        path.clear();
    };
    auto moveTo = [&](int x, int yy) {
        stroke();
        path.emplace_back(x, yy);
    };
    auto lineTo = [&](int x, int yy) {
        // Points that fall on the same pixel as the last one are left out, which keeps the path
        // short when boxes are narrow.
        if (path.empty() || path.back() != wxPoint(x, yy))
            path.emplace_back(x, yy);
    };
    struct Box
    {
        const zemProcessThreadActivity* activity;
        double x1, x2;
        bool leftEdge, rightEdge;
    };
    std::vector<Box> labelled; // drawn over the outline, as each box's own labels were

    double previousEnd = 0;
    const zemProcessThreadActivity* previous = nullptr;
    // INT_MIN means that no right edge was just drawn; pixel positions are limited far above it,
    // so it can't match one.
    int lastEdge = INT_MIN;
    for (const zemProcessThreadActivity* a : activities)
    {
        // A period with no recorded start or end reaches to that side of the visible range and
        // gets no vertical edge there.
        double x1 = 0, x2 = W;
        bool leftEdge = false, rightEdge = false;
        if (a->start != zemProcessTimeUnset)
        {
            x1 = m_view.ToX(a->start, from);
            leftEdge = true;
        }
        if (a->end != zemProcessTimeUnset)
        {
            x2 = m_view.ToX(a->end, from);
            rightEdge = true;
        }
        // The periods must come in time order, as the first one beyond the range ends the loop. If
        // no box came before it, the baseline is drawn here over the full width; otherwise the
        // code after the loop completes it.
        if (x1 > W)
        {
            if (!previous)
                moveTo(0, base), lineTo(Px(W), base);
            break;
        }
        if (x2 > W)
        {
            x2 = W;
            // A side cut off by the range is not where the period ends, so it gets no edge and
            // later no time label.
            rightEdge = false;
        }
        if (x1 < 0)
        {
            x1 = 0;
            leftEdge = false;
        }
        // Zoomed out, many periods fall on the column whose edge was just
        // drawn; drawing them again would change no pixel.
        if (leftEdge && rightEdge && a->markers.empty() && Px(x1) == lastEdge && Px(x2) == lastEdge)
        {
            // The skipped period still counts as the previous one, so the next baseline starts at
            // its end. For example, after an edge at pixel 120 a period from 120.2 to 120.8 is
            // skipped.
            previousEnd = x2;
            previous = a;
            continue;
        }
        const int left = Px(x1), right = Px(x2);
        // A box narrower than a pixel has no area to fill, but its outline below still leaves a
        // vertical line.
        if (right != left)
        {
            fills.insert(fills.end(), {{left, y}, {right, y}, {right, base}, {left, base}});
            corners.push_back(4);
        }
        // The baseline before the box, then its left edge, top and right edge.
        if (previous)
        {
            // After a box without a right edge the path has been flushed, so the baseline has to
            // restart at that box's end.
            if (path.empty())
                moveTo(Px(previousEnd), base);
            lineTo(left, base);
        }
        else if (leftEdge && x1 > 0)
            moveTo(0, base), lineTo(left, base);
        else if (leftEdge)
            moveTo(left, base);
        // Without a left edge the path must break here, or a vertical line would join the baseline
        // to the top.
        if (leftEdge)
            lineTo(left, y);
        else
            moveTo(left, y);
        lineTo(right, y);
        if (rightEdge)
            lineTo(right, base);
        else
            stroke();
        lastEdge = rightEdge ? right : INT_MIN;
        // The limit of 50 pixels applies to the time labels; a box with markers is kept at any
        // width, since its markers are drawn in the last pass.
        if ((a->cycle && x2 - x1 > 50) || !a->markers.empty())
            labelled.push_back({a, x1, x2, leftEdge, rightEdge});
        previousEnd = x2;
        previous = a;
    }
    // Carries the baseline from the last box to the end of the range.
    if (previous && W > previousEnd)
    {
        if (path.empty())
            moveTo(Px(previousEnd), base);
        lineTo(Px(W), base);
    }
    if (!corners.empty())
    {
        // The fill must add no outline of its own; red is put back afterwards for the final
        // stroke.
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxColour(255, 224, 224)));
        if (corners.size() == 1) // the call takes two polygons at least
            dc.DrawPolygon(4, fills.data());
        else
            dc.DrawPolyPolygon(int(corners.size()), corners.data(), fills.data());
        dc.SetPen(red);
    }
    stroke();

    const wxPen markerPen(wxColour(0, 128, 0), 2, wxPENSTYLE_SHORT_DASH);
    for (const Box& box : labelled)
    {
        const zemProcessThreadActivity* a = box.activity;
        const double x1 = box.x1, x2 = box.x2;
        if (a->cycle && x2 - x1 > 50)
        {
            const double cycle = a->cycle->time;
            wxString startLabel, endLabel;
            // Times are shown relative to the cycle's mark, so a period that starts before it gets
            // a negative number.
            if (box.leftEdge)
                startLabel = zemProcessRecording::FormatActivityTime((a->start - cycle) * zemProcessMsPerTick);
            if (box.rightEdge)
                endLabel = zemProcessRecording::FormatActivityTime((a->end - cycle) * zemProcessMsPerTick);
            const wxSize s = startLabel.empty() ? wxSize() : dc.GetTextExtent(startLabel);
            const wxSize e = endLabel.empty() ? wxSize() : dc.GetTextExtent(endLabel);
            // Both labels are drawn or neither: texts of 35 and 30 pixels do not go into a box of
            // 60.
            if (x2 - x1 > s.x + e.x)
            {
                if (!startLabel.empty())
                    dc.DrawText(startLabel, Px(x1) + 5, y + 12 - s.y / 2);
                if (!endLabel.empty())
                    dc.DrawText(endLabel, Px(x2) - e.x - 5, y + 12 - e.y / 2);
            }
        }

        // Marker texts use two rows, and lastX holds where each row was last written; -1 means
        // that this box has no text yet.
        int row = -1;
        double lastX[2] = {0, 0};
        for (const zemProcessThreadMarker& m : a->markers)
        {
            const double x = m_view.ToX(m.time, from);
            // Markers need time order as well, for the same skip on the left and stop on the
            // right.
            if (x < 0)
                continue;
            if (x > W)
                break;
            dc.SetPen(markerPen);
            dc.DrawLine(Px(x), y - 8, Px(x), y + 32);
            const wxString value = wxString::Format("%d", int(m.value));
            const wxString time =
                zemProcessRecording::FormatActivityTime((double(m.time) - double(a->start)) * zemProcessMsPerTick);
            const wxSize v = dc.GetTextExtent(value), t = dc.GetTextExtent(time);
            if (row < 0)
                row = 0;
            else if (t.x > x - lastX[row])
            {
                // Tries the other row when the text is wider than the gap to the last one in this
                // row. With texts 40 wide, markers at 100 and 120 use rows 0 and 1, one at 130
                // fits neither and keeps just its line, and one at 145 returns to row 0.
                row = 1 - row;
                if (t.x > x - lastX[row])
                {
                    row = 1 - row;
                    continue;
                }
            }
            // Values stack upwards above the marker line and times downwards below it, so the
            // second row lies further from the box on both sides.
            dc.DrawText(value, Px(x) - v.x / 2, y - (row + 1) * v.y - 8);
            dc.DrawText(time, Px(x) - t.x / 2, y + 32 + row * t.y);
            lastX[row] = x;
        }
    }
}

void zemProcessMonGraph::OnSize(wxSizeEvent& event)
{
    UpdateScrollbars();
    // Skipping the event lets the default size handling run as well.
    event.Skip();
}

void zemProcessMonGraph::ScrollTo(bool vertical, View::ScrollKind kind, int position)
{
    // A scroll that leaves the position unchanged, such as one at the end of the range, costs no
    // repaint.
    if (!m_view.Scroll(vertical, kind, position))
        return;
    ApplyScrollbars();
    // The names follow the first visible lane, so they move with vertical scrolling but not with
    // horizontal.
    if (vertical && m_names)
        m_names->Refresh(false);
    Refresh(false);
}

// Translates native events into the view's kinds. The event's position matters for the thumb
// alone; for the other kinds the view steps from its own position.
void zemProcessMonGraph::OnScroll(wxScrollWinEvent& event)
{
    const wxEventType type = event.GetEventType();
    View::ScrollKind kind = View::SCROLL_OTHER;
    if (type == wxEVT_SCROLLWIN_LINEUP)
        kind = View::SCROLL_LINE_UP;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        kind = View::SCROLL_LINE_DOWN;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        kind = View::SCROLL_PAGE_UP;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        kind = View::SCROLL_PAGE_DOWN;
    else if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE)
        kind = View::SCROLL_THUMB;
    ScrollTo(event.GetOrientation() == wxVERTICAL, kind, event.GetPosition());
}

// Works as three states: idle, panning with the right button and selecting with the left. During a
// drag all but motion and the release of its own button is swallowed, so the two drags can't
// overlap.
void zemProcessMonGraph::OnMouse(wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (m_panning)
    {
        if (type == wxEVT_RIGHT_UP)
        {
            m_panning = false;
            // The capture may already be gone, and releasing a mouse that is not captured is an
            // error in wxWidgets.
            if (HasCapture())
                ReleaseMouse();
            Refresh(false);
        }
        else if (type == wxEVT_MOTION)
        {
            const double perTick = m_view.GetZoom() * m_view.GetScale();
            // Measured from where the drag began, so rounding does not add up. At 0.5 pixels per
            // tick, moving 100 pixels to the right goes back 200 ticks and the picture follows the
            // mouse.
            const double position = perTick > 0 ? m_panPosition - (event.GetX() - m_panX) / perTick : m_panPosition;
            // Limited before the cast, since converting a double outside the range of int is
            // undefined; the view turns -1 into 0.
            ScrollTo(false, View::SCROLL_THUMB, int(std::clamp(std::trunc(position), -1.0, 2147483647.0)));
        }
        return;
    }
    if (m_selecting)
    {
        if (type == wxEVT_LEFT_UP)
        {
            m_selecting = false;
            if (HasCapture())
                ReleaseMouse();
            Refresh(false);
        }
        else if (type == wxEVT_MOTION)
        {
            m_view.moving = m_view.TickAtLimited(event.GetX());
            // Shown from the first movement on, so a plain click leaves no empty selection behind.
            m_view.selectionShown = true;
            Refresh(false);
        }
        return;
    }
    if (type == wxEVT_RIGHT_DOWN)
    {
        CaptureMouse();
        m_panning = true;
        m_panX = event.GetX();
        m_panPosition = m_view.Horizontal().position;
    }
    else if (type == wxEVT_LEFT_DCLICK)
    {
        if (m_view.selectionShown)
            ZoomIn();
    }
    else if (type == wxEVT_LEFT_DOWN)
    {
        // A shown selection stays until it is cleared. This also keeps it intact through the first
        // press of the double click that zooms to it.
        if (m_view.selectionShown)
            return;
        CaptureMouse();
        m_selecting = true;
        m_view.anchor = m_view.moving = m_view.TickAtLimited(event.GetX());
        Refresh(false);
    }
}

// wxWidgets requires this handler in a window that captures the mouse. A pan is undone by
// returning to its starting position, while a selection keeps the end it had reached.
void zemProcessMonGraph::OnMouseCaptureLost(wxMouseCaptureLostEvent&)
{
    if (m_panning)
    {
        m_view.SetHorizontalPosition(int(m_panPosition));
        ApplyScrollbars();
    }
    m_panning = false;
    m_selecting = false;
    Refresh(false);
}

// Registers itself with the graph so that vertical scrolling repaints the names; a null graph is
// accepted and leaves the column without names.
zemProcessMonPanel::zemProcessMonPanel(wxWindow* parent, zemProcessMonGraph* graph, wxWindowID id, const wxPoint& pos,
                                       const wxSize& size)
    : wxControl(parent, id, pos, size, wxNO_BORDER), m_graph(graph)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (m_graph)
        m_graph->SetNameColumn(this);
    Bind(wxEVT_PAINT, &zemProcessMonPanel::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &zemProcessMonPanel::OnEraseBackground, this);
    Bind(wxEVT_SIZE, &zemProcessMonPanel::OnSize, this);
}

zemProcessMonPanel::~zemProcessMonPanel()
{
    if (m_graph)
        m_graph->SetNameColumn(nullptr);
}

void zemProcessMonPanel::OnSize(wxSizeEvent& event)
{
    // The lines and the right border depend on the width, so the whole column is redrawn.
    Refresh(true);
    event.Skip();
}

void zemProcessMonPanel::OnPaint(wxPaintEvent&)
{
    PaintBuffered(this, [this](wxDC& dc, const wxSize& size) { Render(dc, size); });
}

void zemProcessMonPanel::Render(wxDC& dc, const wxSize& size)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 0, size.x, View::AXIS_HEIGHT);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(size.x - 1, 0, size.x - 1, View::AXIS_HEIGHT);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(224, 224, 255)));
    dc.DrawRectangle(0, View::AXIS_HEIGHT, size.x, size.y - View::AXIS_HEIGHT);
    // With the graph gone, just the two backgrounds are painted.
    if (!m_graph)
        return;
    dc.SetFont(GraphFont(1.5));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetPen(*wxBLACK_PEN);
    const auto& threads = m_graph->GetRecording().GetThreads();
    const int first = std::max(0, m_graph->GetFirstLane());
    for (int i = first; i < int(threads.size()); ++i)
    {
        // Lane tops lie 32 pixels above the graph's boxes: the first starts at y 16 and its box at
        // 48, the second at 104 and 136.
        const int y0 = (i - first) * View::LANE_HEIGHT + View::AXIS_HEIGHT;
        if (y0 > size.y)
            break;
        dc.DrawLine(0, y0, size.x, y0);
        // Cuts a long name off at the column's side. The clipping ends with each pass of the loop,
        // so it does not affect the next line.
        wxDCClipper clip(dc, wxRect(8, y0 + 8, size.x - 8, 80));
        dc.DrawText(threads[i]->name, 8, y0 + 8);
    }
    // Closes the last lane: three threads with first lane 1 put the line at 2 * 88 + 16 = 192.
    const int bottom = (int(threads.size()) - first) * View::LANE_HEIGHT + View::AXIS_HEIGHT;
    dc.DrawLine(0, bottom, size.x, bottom);
}
