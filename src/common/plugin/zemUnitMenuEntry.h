#pragma once

#include <cstdint>
#include <functional>

#include <wx/string.h>

class wxWindow;
class zemTabPageWnd;

// One tool of a unit's operations menu. The unit makes the entries; whoever
// asked for the menu owns and deletes them. The label "-" stands for a
// separator line.
class zemUnitMenuEntry
{
public:
    using Handler = std::function<zemTabPageWnd*(wxWindow* parent)>;
    // Whether the tool may run now: asked whenever its button is updated.
    using Availability = std::function<bool()>;

    zemUnitMenuEntry(const wxString& label, const wxString& help, int32_t pageFlags, Handler handler)
        : m_label(label), m_help(help), m_pageFlags(pageFlags), m_handler(std::move(handler))
    {
    }

    wxString GetLabel() const { return m_label; }
    wxString GetHelp() const { return m_help; }
    int32_t GetPageFlags() const { return m_pageFlags; }
    // Runs the tool; a returned page goes into the unit window under the label.
    zemTabPageWnd* Run(wxWindow* parent) const { return m_handler ? m_handler(parent) : nullptr; }
    // A tool without an availability may always run; one that has it refuses
    // in its handler as well, for a click that comes before the update.
    bool IsAvailable() const { return !m_available || m_available(); }
    void SetAvailability(Availability available) { m_available = std::move(available); }

    wxWindow* GetButton() const { return m_button; }
    void SetButton(wxWindow* button) { m_button = button; }

private:
    wxString m_label;
    wxString m_help;
    int32_t m_pageFlags;
    Handler m_handler;
    Availability m_available;
    wxWindow* m_button = nullptr;
};
