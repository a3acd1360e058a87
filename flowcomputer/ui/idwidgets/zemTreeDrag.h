#pragma once

#include <functional>

#include <wx/cursor.h>
#include <wx/treebase.h>
#include <wx/utils.h>

#include "common/widgets/zemTreeListCtrl.h"

// The drag of a tree's selection as its own notify events of type `Event`
// (one with SetPosition): to the drop target, or up from the tree without one.
// The tree only says what an event carries.
template <class Event> class zemTreeDrag
{
public:
    struct Types
    {
        wxEventType begin;
        wxEventType over;
        wxEventType outside;
        wxEventType drop;
        wxEventType cancel;
    };
    // Puts the dragged rows into the event; false when there are none.
    using Filler = std::function<bool(Event& event, wxEventType type)>;

    zemTreeDrag(zemTreeListCtrl& tree, const Types& types, Filler fill, bool enabled)
        : m_tree(tree), m_types(types), m_fill(std::move(fill)), m_enabled(enabled)
    {
    }

    void Enable(bool enable) { m_enabled = enable; }
    bool IsDragging() const { return m_dragging; }
    void SetDropTarget(wxWindow* target) { m_dropTarget = target; }
    wxWindow* GetDropTarget() const { return m_dropTarget; }

    // Builds, sends and reports one drag event (position in screen coordinates).
    bool Send(wxEventType type, const wxPoint& screen)
    {
        Event event(type, m_tree.GetId());
        event.SetPosition(screen);
        event.SetEventObject(&m_tree);
        event.Veto();
        if (!m_fill(event, type))
            return false;
        if (m_dropTarget && type != m_types.begin && type != m_types.cancel)
        {
            const wxPoint client = m_dropTarget->ScreenToClient(screen);
            if (!wxRect(m_dropTarget->GetClientSize()).Contains(client))
            {
                event.SetEventType(m_types.outside);
                m_dropTarget->GetEventHandler()->ProcessEvent(event);
                return false;
            }
        }
        wxEvtHandler* handler = m_dropTarget ? m_dropTarget->GetEventHandler() : m_tree.GetEventHandler();
        const bool processed = handler->ProcessEvent(event);
        return processed && event.IsAllowed();
    }

    void OnBeginDrag(wxTreeEvent& event)
    {
        const wxPoint screen = m_tree.ClientToScreen(event.GetPoint());
        if (!m_enabled || !Send(m_types.begin, screen))
            return;
        event.Allow();
        m_dragging = true;
        Moved(screen);
    }

    // True while a drag is under way: the motion went to it.
    bool OnMouseMotion(wxMouseEvent& event)
    {
        if (!m_dragging)
            return false;
        Moved(m_tree.ClientToScreen(event.GetPosition()));
        return true;
    }

    void OnEndDrag(wxTreeEvent& event)
    {
        if (!m_dragging)
            return;
        m_dragging = false;
        m_tree.GetMainWindow()->SetCursor(wxNullCursor);
        const wxPoint point = event.GetPoint();
        if (point == wxDefaultPosition)
        {
            Send(m_types.cancel, wxGetMousePosition());
            return;
        }
        const wxPoint screen = m_tree.ClientToScreen(point);
        if (Send(m_types.over, screen))
            Send(m_types.drop, screen);
        else
            Send(m_types.cancel, screen);
    }

private:
    void Moved(const wxPoint& screen)
    {
        const bool ok = Send(m_types.over, screen);
        m_tree.GetMainWindow()->SetCursor(wxCursor(ok ? wxCURSOR_ARROW : wxCURSOR_NO_ENTRY));
    }

    zemTreeListCtrl& m_tree;
    Types m_types;
    Filler m_fill;
    bool m_enabled;
    bool m_dragging = false;
    wxWindow* m_dropTarget = nullptr;
};
