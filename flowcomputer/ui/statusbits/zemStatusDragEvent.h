#pragma once

#include <vector>

#include <wx/event.h>
#include <wx/gdicmn.h>

class wxWindow;
class zemStatusMask;

// Status bits dragged from a status-bit tree to its drop target, with the
// same conversation as the id drag events: processed synchronously, a
// handler accepts with Allow().
class zemStatusDragEvent : public wxNotifyEvent
{
public:
    explicit zemStatusDragEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxNotifyEvent(type, id) {}

    wxEvent* Clone() const override { return new zemStatusDragEvent(*this); }

    // The tree's records, not owned; valid while the tree keeps its groups.
    const std::vector<zemStatusMask*>& GetBits() const { return m_bits; }
    void SetBits(const std::vector<zemStatusMask*>& bits) { m_bits = bits; }
    // Screen coordinates of the mouse when the event was built.
    wxPoint GetPosition() const { return m_position; }
    void SetPosition(const wxPoint& position) { m_position = position; }

private:
    std::vector<zemStatusMask*> m_bits;
    wxPoint m_position;
};

wxDECLARE_EVENT(zemEVT_STATUS_DRAG_BEGIN, zemStatusDragEvent);
// Sent in place of every type but begin and cancel while the mouse is
// outside the drop target's client area.
wxDECLARE_EVENT(zemEVT_STATUS_DRAG_OUTSIDE, zemStatusDragEvent);
wxDECLARE_EVENT(zemEVT_STATUS_DRAG_OVER, zemStatusDragEvent);
wxDECLARE_EVENT(zemEVT_STATUS_DROP, zemStatusDragEvent);
wxDECLARE_EVENT(zemEVT_STATUS_DRAG_CANCEL, zemStatusDragEvent);

// Takes status bits handed over from a status-bit tree's context menu.
class zemStatusReciever
{
public:
    virtual ~zemStatusReciever() = default;
    // The records belong to the tree. The tree ignores the result.
    virtual bool ReceiveStatusBits(std::vector<zemStatusMask*> bits, wxWindow* source) = 0;
};
