#include "common/threads/zemMessageSeam.h"

#include <algorithm>
#include <mutex>

#include <wx/app.h>
#include <wx/choicdlg.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/textdlg.h>
#include <wx/thread.h>
#include <wx/toplevel.h>

namespace
{
std::mutex g_handlerMutex;
zemMessageHandler g_handler;
std::mutex g_questionMutex;
zemQuestionHandler g_questionHandler;

// The program's GUI application; null in a program without windows, whose
// console instance wxTheApp would wrongly take for one.
wxApp* GuiApp()
{
    return dynamic_cast<wxApp*>(wxAppConsole::GetInstance());
}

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

// A window that goes with one of its parents would take a dialog owned by it
// along, also one that lives on the stack.
bool IsGoing(wxWindow* window)
{
    for (; window; window = window->GetParent())
        if (window->IsBeingDeleted() || wxPendingDelete.Member(window))
            return true;
    return false;
}

wxWindow* ShownTopLevel(wxWindow* window)
{
    wxWindow* top = window ? wxGetTopLevelParent(window) : nullptr;
    if (!top || !top->IsShown() || IsGoing(top))
        return nullptr;
    return top;
}

// Busy messages and the splash screen are about to go and are no place for
// a window of their own.
bool IsPassing(wxWindow* top)
{
    return top->HasFlag(wxFRAME_TOOL_WINDOW) || top->HasFlag(wxFRAME_NO_TASKBAR);
}
} // namespace

wxWindow* zemWindowUserIsIn(wxWindow* given)
{
    if (wxWindow* top = ShownTopLevel(given))
        return top;
    if (wxWindow* top = ShownTopLevel(wxWindow::FindFocus()))
        return top;
    // The toolkit's active window is the focused one; a window the window
    // manager activated may have no focused control, as when the control
    // that had it was hidden with its tab.
    for (wxWindow* window : wxTopLevelWindows)
    {
        wxWindow* top = ShownTopLevel(window);
        auto* frame = dynamic_cast<wxTopLevelWindow*>(top);
        if (frame && frame->IsActive() && !IsPassing(frame))
            return frame;
    }
    for (wxWindowList::compatibility_iterator node = wxTopLevelWindows.GetLast(); node; node = node->GetPrevious())
    {
        wxWindow* top = ShownTopLevel(node->GetData());
        if (top && !IsPassing(top))
            return top;
    }
    return nullptr;
}

namespace
{
bool AnswerByHandler(const wxString& message, const wxString& caption, long style, int* answer)
{
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    if (!g_handler)
        return false;
    *answer = g_handler(message, caption, style);
    return true;
}

bool AnswerByHandler(zemQuestion& question, bool* answered)
{
    std::lock_guard<std::mutex> lock(g_questionMutex);
    if (!g_questionHandler)
        return false;
    *answered = g_questionHandler(question);
    return true;
}

// True on OK, with the answer in the question.
// The picker's list as big as its rows, up to ten of them, and as wide as
// the widest: squeezed to the toolkit's default size, GTK found no room for
// the list's scroll bar and printed "gtk_box_gadget_distribute: assertion
// 'size >= 0' failed in GtkScrollbar".
void FitChoiceList(wxDialog& dialog)
{
    wxListBox* list = nullptr;
    for (wxWindow* child : dialog.GetChildren())
        if (auto* box = dynamic_cast<wxListBox*>(child))
            list = box;
    if (!list)
        return;
    int widest = 0;
    for (const wxString& row : list->GetStrings())
        widest = std::max(widest, list->GetTextExtent(row).x);
    const int rows = int(std::clamp(list->GetCount(), 3u, 10u));
    const int rowHeight = list->GetCharHeight() + list->FromDIP(10);
    const int scrollbar = std::max(0, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list));
    const wxSize best = list->GetBestSize();
    list->SetMinSize(wxSize(std::max({best.x, widest + scrollbar + list->FromDIP(24), list->FromDIP(200)}),
                            std::max(best.y, rows * rowHeight + list->FromDIP(8))));
    dialog.SetMinSize(wxDefaultSize);
    dialog.Fit();
    dialog.Centre();
}

bool Ask(zemQuestion& question, wxWindow* parent)
{
    wxApp* const app = GuiApp();
    if (!wxThread::IsMain() && app)
    {
        // As for boxes, the GUI thread asks without the worker's parent.
        bool answered = false;
        zemCallOnGuiThread([&]() { answered = Ask(question, nullptr); });
        return answered;
    }
    bool answered = false;
    if (AnswerByHandler(question, &answered))
        return answered;
    // A console process has no windows to ask in: its questions are cancelled.
    if (!app)
        return false;
    wxWindow* const owner = zemWindowUserIsIn(parent);
    if (question.kind == zemQuestion::CHOICE)
    {
        // Without an owner the toolkit would take its top window, also one
        // about to go.
        const long noParent = owner ? 0 : wxDIALOG_NO_PARENT;
        wxSingleChoiceDialog dialog(owner, question.message, question.caption, question.choices, nullptr,
                                    wxCHOICEDLG_STYLE | noParent);
        if (question.selection >= 0 && size_t(question.selection) < question.choices.size())
            dialog.SetSelection(question.selection);
        FitChoiceList(dialog);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        question.selection = dialog.GetSelection();
        return question.selection >= 0;
    }
    wxTextEntryDialog dialog(owner, question.message, question.caption, question.text,
                             wxOK | wxCANCEL | wxCENTRE | (owner ? 0 : wxDIALOG_NO_PARENT));
    dialog.Centre();
    if (dialog.ShowModal() != wxID_OK)
        return false;
    question.text = dialog.GetValue();
    return true;
}
} // namespace

zemQuestionHandler zemSetQuestionHandler(zemQuestionHandler handler)
{
    std::lock_guard<std::mutex> lock(g_questionMutex);
    zemQuestionHandler previous = std::move(g_questionHandler);
    g_questionHandler = std::move(handler);
    return previous;
}

bool zemAskText(const wxString& message, const wxString& caption, wxString& value, wxWindow* parent)
{
    zemQuestion question{zemQuestion::TEXT, message, caption, value, wxArrayString(), 0};
    if (!Ask(question, parent))
        return false;
    value = question.text;
    return true;
}

int zemAskChoice(const wxString& message, const wxString& caption, const wxArrayString& choices, int selection,
                 wxWindow* parent)
{
    zemQuestion question{zemQuestion::CHOICE, message, caption, wxString(), choices, selection};
    // Callers index their rows with the answer: anything else is a Cancel.
    if (!Ask(question, parent) || question.selection < 0 || size_t(question.selection) >= choices.size())
        return -1;
    return question.selection;
}

wxWindow* zemHoldingWindow()
{
    wxApp* const app = GuiApp();
    wxWindow* top = app ? app->GetTopWindow() : nullptr;
    return top ? top : zemWindowUserIsIn();
}

zemMessageHandler zemSetMessageHandler(zemMessageHandler handler)
{
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    zemMessageHandler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

int zemMessageBox(const wxString& message, const wxString& givenCaption, long style, wxWindow* parent)
{
    wxApp* const app = GuiApp();
    if (wxThread::IsMain() || !app)
    {
        const wxString caption = CaptionOrTitle(givenCaption);
        int answer = wxCANCEL;
        if (AnswerByHandler(message, caption, style, &answer))
            return answer;
        if (!app)
        {
            wxLogError("%s: %s", caption, message);
            return (style & wxYES_NO) ? wxNO : wxOK;
        }
        return wxMessageBox(message, caption, style, zemWindowUserIsIn(parent));
    }

    // A worker never touches a window: the GUI thread shows the box.
    int answer = wxCANCEL;
    zemCallOnGuiThread([&]() { answer = zemMessageBox(message, givenCaption, style, nullptr); });
    return answer;
}

void zemCallOnGuiThread(const std::function<void()>& step)
{
    wxApp* app = GuiApp();
    if (wxThread::IsMain() || !app)
    {
        step();
        return;
    }
    wxSemaphore done(0, 1);
    app->CallAfter([&]() {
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
