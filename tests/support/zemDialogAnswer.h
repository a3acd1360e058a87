#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/utils.h>

// Plays the user of the modal dialogs of class D while it lives: each one is
// handed to `answer` before it would show, which fills it in and returns the
// button pressed. OK ends the dialog only when it validates and takes its
// data, as the OK button does; otherwise the dialog ends as cancelled.
template <class D> class zemDialogAnswer : public wxModalDialogHook
{
public:
    using Answer = std::function<int(D&)>;

    explicit zemDialogAnswer(Answer answer) : m_answer(std::move(answer)) { Register(); }
    ~zemDialogAnswer() override { Unregister(); }

    // The titles of the dialogs answered, in order.
    std::vector<wxString> titles;
    // OK answers the dialog did not accept.
    int refused = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        D* typed = dynamic_cast<D*>(dialog);
        if (!typed)
            return wxID_NONE;
        titles.push_back(dialog->GetTitle());
        const int button = m_answer(*typed);
        if (button == wxID_OK && !(dialog->Validate() && dialog->TransferDataFromWindow()))
        {
            ++refused;
            return wxID_CANCEL;
        }
        return button;
    }
    void Exit(wxDialog*) override {}

private:
    Answer m_answer;
};

// A click on button `id` of the window, as the user gives it.
inline void zemPressButton(wxWindow& window, int id)
{
    wxWindow* button = window.FindWindow(id);
    ASSERT_NE(nullptr, button) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// What the user types into a file dialog: GTK takes the path on its own time.
inline void zemSetFileDialogPath(wxFileDialog& dialog, const wxString& path)
{
    dialog.SetPath(path);
    for (int i = 0; i < 50 && dialog.GetPath() != path; ++i)
    {
        wxYield();
        wxMilliSleep(10);
    }
}
