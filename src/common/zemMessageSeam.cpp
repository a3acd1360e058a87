#include "common/zemMessageSeam.h"

#include <mutex>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/thread.h>
#include <wx/toplevel.h>

namespace
{
std::mutex g_handlerMutex;
zemMessageHandler g_handler;

// A box without a caption of its own carries the program's title (GTK shows
// the default caption as an empty title).
wxString CaptionOrTitle(const wxString& caption)
{
    if (!caption.empty() && caption != wxMessageBoxCaptionStr)
        return caption;
    // The console instance, not wxTheApp: tools without a GUI have no wxApp.
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (app && !app->GetAppDisplayName().empty())
        return app->GetAppDisplayName();
    return caption;
}

wxWindow* ShownTopLevel(wxWindow* window)
{
    wxWindow* top = window ? wxGetTopLevelParent(window) : nullptr;
    if (!top || !top->IsShown() || top->IsBeingDeleted() || wxPendingDelete.Member(top))
        return nullptr;
    return top;
}

// The window the user is in: the given one's, the focused or active one, or
// else the newest one on the screen. Busy messages and the splash screen are
// about to go and are no place for a box.
wxWindow* PlaceForBox(wxWindow* given)
{
    if (wxWindow* top = ShownTopLevel(given))
        return top;
    if (wxWindow* top = ShownTopLevel(wxWindow::FindFocus()))
        return top;
    if (wxWindow* top = ShownTopLevel(wxGetActiveWindow()))
        return top;
    for (wxWindowList::compatibility_iterator node = wxTopLevelWindows.GetLast(); node; node = node->GetPrevious())
    {
        wxWindow* top = ShownTopLevel(node->GetData());
        if (top && !top->HasFlag(wxFRAME_TOOL_WINDOW) && !top->HasFlag(wxFRAME_NO_TASKBAR))
            return top;
    }
    return nullptr;
}

bool AnswerByHandler(const wxString& message, const wxString& caption, long style, int* answer)
{
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    if (!g_handler)
        return false;
    *answer = g_handler(message, caption, style);
    return true;
}
} // namespace

zemMessageHandler zemSetMessageHandler(zemMessageHandler handler)
{
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    zemMessageHandler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

int zemMessageBox(const wxString& message, const wxString& givenCaption, long style, wxWindow* parent)
{
    if (wxThread::IsMain() || !wxTheApp)
    {
        const wxString caption = CaptionOrTitle(givenCaption);
        int answer = wxCANCEL;
        if (AnswerByHandler(message, caption, style, &answer))
            return answer;
        if (!wxTheApp)
        {
            wxLogError("%s: %s", caption, message);
            return (style & wxYES_NO) ? wxNO : wxOK;
        }
        return wxMessageBox(message, caption, style, PlaceForBox(parent));
    }

    // A worker never touches a window: the GUI thread shows the box.
    int answer = wxCANCEL;
    zemCallOnGuiThread([&]() { answer = zemMessageBox(message, givenCaption, style, nullptr); });
    return answer;
}

void zemCallOnGuiThread(const std::function<void()>& step)
{
    if (wxThread::IsMain() || !wxTheApp)
    {
        step();
        return;
    }
    wxSemaphore done(0, 1);
    wxTheApp->CallAfter([&]() {
        // The worker waits for the post whatever the step does.
        try
        {
            step();
        }
        catch (...)
        {
        }
        done.Post();
    });
    done.Wait();
}
