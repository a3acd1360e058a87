#pragma once

#include <wx/control.h>
#include <wx/font.h>

#include "zemProcessMonData.h"
#include "zemProcessMonView.h"

class wxDC;
class wxBitmap;
class zemProcessMonPanel;

// The process monitor's time graph: one lane per thread with its periods of
// running, cycle marks across all lanes, markers, a zoomable and scrollable
// time axis and a measurable selection. It shows a built-in recording until
// the first capture replaces it.
class zemProcessMonGraph : public wxControl
{
public:
    using zemCycleTime = ::zemCycleTime;
    using zemProcessThread = ::zemProcessThread;
    using zemProcessThreadActivity = ::zemProcessThreadActivity;
    using zemProcessThreadMarker = ::zemProcessThreadMarker;

    zemProcessMonGraph(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize);
    ~zemProcessMonGraph() override;

    // A capture: SetThreads, ClearData, AddData in time order, Recalc, then
    // a repaint, all in one step on the GUI thread.
    void SetThreads(const zemMapStringToInt& threads) { m_recording.SetThreads(threads); }
    void ClearData() { m_recording.ClearData(); }
    void AddData(uint16_t stamp, uint8_t kind, uint8_t thread, uint8_t value)
    {
        m_recording.AddData(stamp, kind, thread, value);
    }
    void Recalc();

    void ZoomIn();
    void ZoomOut();
    void ClearSelection();
    void UpdateScrollbars();

    const zemProcessRecording& GetRecording() const { return m_recording; }
    zemProcessRecording& GetRecording() { return m_recording; }
    const zemProcessMonView& GetView() const { return m_view; }
    int GetFirstLane() const { return m_view.Vertical().position; }
    void SetNameColumn(zemProcessMonPanel* panel) { m_names = panel; }

    // Draws the whole graph for a client area of the given size.
    void Render(wxDC& dc, const wxSize& size);

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);

    void DrawThread(wxDC& dc, const zemProcessThread& thread, double from, double to, int y);
    void DrawSelection(wxDC& dc, const wxSize& size, double from);
    void ApplyScrollbars();
    void ScrollTo(bool vertical, zemProcessMonView::ScrollKind kind, int position);

    zemProcessRecording m_recording;
    zemProcessMonView m_view;
    bool m_selecting = false;
    bool m_panning = false;
    int m_panX = 0;
    double m_panPosition = 0;
    zemProcessMonPanel* m_names = nullptr;
    wxFont m_labelFont, m_selectionFont; // made once: a font per paint costs more than the lanes
};

// The column beside the graph that shows the thread names level with their lanes.
class zemProcessMonPanel : public wxControl
{
public:
    zemProcessMonPanel(wxWindow* parent, zemProcessMonGraph* graph, wxWindowID id,
                       const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~zemProcessMonPanel() override;

    void Render(wxDC& dc, const wxSize& size);
    // The graph goes first when both close together.
    void ForgetGraph() { m_graph = nullptr; }

protected:
    wxSize DoGetBestSize() const override { return wxSize(200, 200); }

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnSize(wxSizeEvent& event);

    zemProcessMonGraph* m_graph;
};
