#pragma once

#include <vector>

#include <wx/event.h>
#include <wx/gdicmn.h>

#include "common/widgets/zemTreeDataPtr.h"

class zemBaseIdType;
class zemIdType;

// Ids dragged from an id tree to its drop target. The tree processes the
// event synchronously on the target; a handler accepts with Allow().
class zemIdDragEvent : public wxNotifyEvent
{
public:
    explicit zemIdDragEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxNotifyEvent(type, id) {}

    // A queued copy keeps its ids, so a handler never sees an empty drag.
    wxEvent* Clone() const override { return new zemIdDragEvent(*this); }

    const std::vector<zemIdType*>& GetIds() const { return m_ids; }
    void SetIds(const std::vector<zemIdType*>& ids) { m_ids = ids; }
    // Screen coordinates of the mouse when the event was built.
    wxPoint GetPosition() const { return m_position; }
    void SetPosition(const wxPoint& position) { m_position = position; }

private:
    std::vector<zemIdType*> m_ids; // dictionary entries, not owned
    wxPoint m_position;
};

wxDECLARE_EVENT(zemEVT_ID_DRAG_BEGIN, zemIdDragEvent);
// Sent in place of every type but begin and cancel while the mouse is
// outside the drop target's client area.
wxDECLARE_EVENT(zemEVT_ID_DRAG_OUTSIDE, zemIdDragEvent);
wxDECLARE_EVENT(zemEVT_ID_DRAG_OVER, zemIdDragEvent);
wxDECLARE_EVENT(zemEVT_ID_DROP, zemIdDragEvent);
wxDECLARE_EVENT(zemEVT_ID_DRAG_CANCEL, zemIdDragEvent);

// Takes ids handed over from an id tree's context menu.
class zemIdReciever
{
public:
    virtual ~zemIdReciever() = default;
    // True when the ids were taken.
    virtual bool ReceiveIds(std::vector<zemIdType*> ids) = 0;
};

// Row data of the id widgets: a dictionary entry (group or id) and a value.
using zemIdTreeData = zemTreeDataPtr<zemBaseIdType*>;
