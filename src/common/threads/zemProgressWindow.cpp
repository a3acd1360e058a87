#include "common/threads/zemProgressWindow.h"

#include <algorithm>

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include "common/files/zemSaveFile.h"
#include "common/html/zemHtmlStaticText.h"
#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemGauge.h"
#include "common/widgets/zemSaveDialog.h"
#include "common/zemCommon.h"

namespace
{
const int kWidth = 400;
const int kHeight = 200;
const int kListHeight = 335;

// A copy that shares no buffer with the worker's string.
wxString Unshared(const wxString& text)
{
    return wxString(text.wc_str(), text.length());
}

// Image of a message type in the list's image list.
int ImageOfType(int type)
{
    switch (type)
    {
    case ZEM_MSG_OK:
        return 1;
    case ZEM_MSG_NO:
        return 2;
    case ZEM_MSG_INFO:
        return 3;
    case ZEM_MSG_WARN:
        return 4;
    case ZEM_MSG_ERR:
        return 5;
    default:
        return 0;
    }
}

wxString TimeText(const wxDateTime& time)
{
    return wxString::Format("%02d:%02d:%02d.%03d", time.GetHour(), time.GetMinute(), time.GetSecond(),
                            time.GetMillisecond());
}
} // namespace

bool zemRunProgressTask(wxWindow* parent, const wxString& title, zemProgressThread* worker, int style)
{
    if (!worker)
        return false;
    bool result;
    {
        // Over the window the run belongs to: a window without a parent would
        // be put over the application's top window and bring that to the front.
        zemProgressWindow window(zemWindowUserIsIn(parent), wxID_ANY, title, worker, style);
        result = window.Run();
    }
    if (parent)
        parent->Refresh(true);
    return result;
}

zemProgressWindow::zemProgressWindow(wxWindow* parent, wxWindowID id, const wxString& title, zemProgressThread* worker,
                                     int style)
    : wxDialog(parent, id, title, wxDefaultPosition, wxSize(kWidth, kHeight),
               wxCAPTION | wxRESIZE_BORDER | wxWANTS_CHARS),
      m_timer(this, ZEM_ID_PROGRESS_TIMER), m_worker(worker), m_autoCloseOn((style & ZEM_PROGRESS_AUTO_CLOSE) != 0),
      m_style(style)
{
    m_status = zemTranslate("Initializing...");

    m_statusLabel = new zemHtmlStaticText(this, wxID_ANY, m_status);
    m_gauge = new zemGauge(this, wxID_ANY, 100);
    m_percentLabel = new zemHtmlStaticText(this, wxID_ANY, "0.0%", wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
    m_failure = new wxStaticText(this, wxID_ANY, wxString());
    m_failure->Hide();
    if (style & ZEM_PROGRESS_LIST)
    {
        m_list =
            new wxListCtrl(this, ZEM_ID_PROGRESS_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxBORDER_SUNKEN);
        // The compact window gives the list no room.
        m_list->SetMinSize(wxSize(-1, 0));
    }
    if (style & ZEM_PROGRESS_ABORT)
        m_abort = new wxButton(this, ZEM_ID_PROGRESS_ABORT, "Abort");
    if (style & ZEM_PROGRESS_SHOW_MESSAGES_BOX)
    {
        m_showMessages = new wxCheckBox(this, ZEM_ID_PROGRESS_SHOW_MESSAGES, "Show Messages");
        m_showMessages->SetValue((style & ZEM_PROGRESS_MESSAGES_SHOWN) != 0);
    }
    if (style & ZEM_PROGRESS_AUTO_CLOSE_BOX)
    {
        m_autoClose = new wxCheckBox(this, ZEM_ID_PROGRESS_AUTO_CLOSE, "Auto close");
        m_autoClose->SetValue(m_autoCloseOn);
    }

    if (m_list)
    {
        // The header and the rows are child windows of the generic list: the click lands there.
        m_list->Bind(wxEVT_RIGHT_DOWN, &zemProgressWindow::OnListRightClick, this);
        for (wxWindow* child : m_list->GetChildren())
            child->Bind(wxEVT_RIGHT_DOWN, &zemProgressWindow::OnListRightClick, this);

        auto* images = new wxImageList(16, 16, true, 6);
        const wxArtID art[] = {wxART_QUESTION,    wxART_TICK_MARK, wxART_CROSS_MARK,
                               wxART_INFORMATION, wxART_WARNING,   wxART_ERROR};
        for (const wxArtID& id : art)
        {
            wxBitmap bitmap = wxArtProvider::GetBitmap(id, wxART_MESSAGE_BOX, wxSize(32, 32));
            wxImage image = bitmap.IsOk() ? bitmap.ConvertToImage() : wxImage(16, 16);
            images->Add(wxBitmap(image.Rescale(16, 16, wxIMAGE_QUALITY_HIGH)));
        }
        m_list->AssignImageList(images, wxIMAGE_LIST_SMALL);
        m_list->InsertColumn(0, "Time");
        m_list->InsertColumn(1, "Message");
        m_list->SetColumnWidth(0, wxLIST_AUTOSIZE_USEHEADER);
        m_list->SetColumnWidth(1, wxLIST_AUTOSIZE_USEHEADER);
    }

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->AddSpacer(2);
    top->Add(m_statusLabel, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(m_gauge, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->AddSpacer(4);
    top->Add(m_percentLabel, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(m_failure, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    top->AddSpacer(2);
    if (m_list)
        top->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->AddSpacer(10);
    if (m_abort || m_showMessages || m_autoClose)
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* boxes = new wxBoxSizer(wxVERTICAL);
        if (m_showMessages)
            boxes->Add(m_showMessages, 0, wxEXPAND); // each keeps its own height: GTK warns when squeezed
        if (m_showMessages && m_autoClose)
            boxes->AddSpacer(2);
        if (m_autoClose)
            boxes->Add(m_autoClose, 0, wxEXPAND);
        row->Add(boxes, 0, wxEXPAND);
        row->AddStretchSpacer();
        if (m_abort)
            row->Add(m_abort, 0);
        top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }

    SetRange(0);
    SetStatusText(wxString());

    int display = parent ? wxDisplay::GetFromWindow(parent) : 0;
    if (display == wxNOT_FOUND)
        display = 0;
    const wxRect area = wxDisplay((unsigned)display).GetClientArea();
    Move(area.x + area.width / 2 - kWidth / 2, area.y + area.height / 2 - kHeight / 2);
    SetSizer(top);
    wxDialog::Layout();
    ShowMessages((style & ZEM_PROGRESS_MESSAGES_SHOWN) != 0);

    wxAcceleratorEntry keys[4];
    keys[0].Set(wxACCEL_CTRL, 'S', ZEM_ID_PROGRESS_SAVE);
    keys[1].Set(wxACCEL_CTRL, 'C', ZEM_ID_PROGRESS_COPY);
    keys[2].Set(wxACCEL_CTRL, WXK_DELETE, ZEM_ID_PROGRESS_CLEAR);
    keys[3].Set(wxACCEL_CTRL, 'A', ZEM_ID_PROGRESS_COPY_ON_CLOSE);
    SetAcceleratorTable(wxAcceleratorTable(4, keys));

    Bind(wxEVT_TIMER, &zemProgressWindow::OnTimer, this, ZEM_ID_PROGRESS_TIMER);
    Bind(wxEVT_BUTTON, &zemProgressWindow::OnAbort, this, ZEM_ID_PROGRESS_ABORT);
    Bind(wxEVT_CHECKBOX, &zemProgressWindow::OnShowMessages, this, ZEM_ID_PROGRESS_SHOW_MESSAGES);
    Bind(wxEVT_CHECKBOX, &zemProgressWindow::OnAutoClose, this, ZEM_ID_PROGRESS_AUTO_CLOSE);
    Bind(wxEVT_MENU, &zemProgressWindow::OnSaveMessages, this, ZEM_ID_PROGRESS_SAVE);
    Bind(wxEVT_MENU, &zemProgressWindow::OnCopyMessages, this, ZEM_ID_PROGRESS_COPY);
    Bind(wxEVT_MENU, &zemProgressWindow::OnClearMessages, this, ZEM_ID_PROGRESS_CLEAR);
    Bind(wxEVT_MENU, &zemProgressWindow::OnCopyOnClose, this, ZEM_ID_PROGRESS_COPY_ON_CLOSE);
    Bind(wxEVT_SIZE, &zemProgressWindow::OnSize, this);
    Bind(wxEVT_CLOSE_WINDOW, &zemProgressWindow::OnClose, this);
}

zemProgressWindow::~zemProgressWindow()
{
    m_timer.Stop();
    if (m_copyOnClose)
        CopyToClipboard();
    m_messages.clear();
}

bool zemProgressWindow::Run()
{
    if (!m_worker)
        return false;
    // Create fails for a worker that has run before; no OS thread exists then.
    if (m_worker->Create() != wxTHREAD_NO_ERROR)
        return false;
    if (m_worker->Run() != wxTHREAD_NO_ERROR)
    {
        m_worker->Delete(nullptr, wxTHREAD_WAIT_YIELD);
        return false;
    }
    m_started = true;
    m_timer.Start(10, wxTIMER_CONTINUOUS);
    ShowModal();
    m_timer.Stop();

    // A modal hook may end the loop early: keep serving the GUI (message
    // boxes of the worker) until the worker is gone.
    while (m_worker->IsAlive())
    {
        if (wxTheApp)
            wxTheApp->Yield(true);
        wxMilliSleep(1);
    }
    m_worker->Wait();
    if (m_worker->HasError())
        m_error = true;
    return !m_aborted && !m_error;
}

void zemProgressWindow::OnTimer(wxTimerEvent&)
{
    if (!m_worker || m_ended)
        return;
    if (m_worker->m_lock.TryWait() != wxSEMA_NO_ERROR)
        return;
    // Nothing can be added while the lock is held, so an ended worker's last
    // messages are all in this batch.
    const bool ended = !m_worker->IsAlive();
    std::vector<zemProgressMessage*> taken;
    taken.swap(m_worker->m_messages);
    const unsigned int range = m_worker->m_range;
    const unsigned int position = m_worker->m_position;
    const wxString status = Unshared(m_worker->m_status);
    const bool workerError = m_worker->m_error;
    const bool abortEnabled = m_worker->m_abortEnabled;
    wxString failedStep, failure, sent;
    if (ended && workerError)
    {
        failedStep = Unshared(m_worker->m_failedStep);
        failure = Unshared(m_worker->m_firstErrorText);
    }
    if (ended && !m_worker->m_toldNote.empty())
        sent = Unshared(m_worker->m_toldNote);
    m_worker->m_lock.Post();

    bool close = false;
    bool scrollToProblem = false;
    if (ended)
    {
        m_timer.Stop();
        m_ended = true;
        if (m_abort)
        {
            m_abort->SetLabel(zemTranslate("Close"));
            m_abort->Enable();
        }
        m_error = workerError;
        // What an aborted run had sent to the unit is read before the
        // window goes, also where it would close by itself.
        if ((m_style & ZEM_PROGRESS_CLOSE_AT_END) && sent.empty())
            close = true;
        else if (m_error || m_aborted || !sent.empty())
        {
            if (m_error)
                ShowFailure(failedStep, failure, sent);
            else if (!sent.empty())
                ShowFailure(sent, wxString());
            if (m_showMessages)
            {
                m_showMessages->SetValue(true);
                ShowMessages(true);
                scrollToProblem = true;
            }
        }
        else if (m_autoCloseOn)
            close = true;
    }
    else if (!m_aborted && m_abort && m_abort->IsEnabled() != abortEnabled)
        m_abort->Enable(abortEnabled);

    SetRange(range);
    if (position != m_position)
        SetPosition(position);
    SetStatusText(status);
    AppendRows(taken, scrollToProblem);

    if (close)
    {
        if (IsModal())
            EndModal(wxID_OK);
        else
            Hide();
    }
}

void zemProgressWindow::AppendRows(std::vector<zemProgressMessage*>& taken, bool scrollToProblem)
{
    if (!m_list)
    {
        for (zemProgressMessage* message : taken)
            m_messages.emplace_back(message);
        return;
    }
    if (!taken.empty())
    {
        m_list->Freeze();
        int timeWidth = m_list->GetColumnWidth(0);
        int textWidth = m_list->GetColumnWidth(1);
        for (zemProgressMessage* message : taken)
        {
            m_messages.emplace_back(message);
            const wxString time = TimeText(message->time);
            const long row = m_list->InsertItem(m_list->GetItemCount(), time, ImageOfType(message->type));
            m_list->SetItem(row, 1, message->text);
            m_list->SetItemData(row, message->type);
            // Only the new rows are measured, so a long run stays cheap.
            timeWidth = std::max(timeWidth, m_list->GetTextExtent(time).x + 16 + 16);
            textWidth = std::max(textWidth, m_list->GetTextExtent(message->text).x + 16);
        }
        m_list->SetColumnWidth(0, timeWidth);
        m_list->SetColumnWidth(1, textWidth);
        m_list->EnsureVisible(m_list->GetItemCount() - 1);
        m_list->Thaw();
    }
    if (scrollToProblem)
    {
        const int count = m_list->GetItemCount();
        for (int row = 0; row < count; ++row)
        {
            const long type = (long)m_list->GetItemData(row);
            if (type == ZEM_MSG_WARN)
                m_list->EnsureVisible(row);
            else if (type == ZEM_MSG_ERR)
            {
                m_list->EnsureVisible(row);
                break;
            }
        }
    }
}

void zemProgressWindow::ShowFailure(const wxString& step, const wxString& detail, const wxString& sent)
{
    // The first error says what went wrong; the texts of what failed after it
    // (freeing the unit's buffer) are in the list. A channel's text can be
    // longer than the window is wide: the label wraps it, where the list's
    // column would cut it off.
    m_failureText = step;
    if (!detail.empty() && detail != step)
        m_failureText += (m_failureText.empty() ? "" : "\n") + detail;
    // What had gone before the failure comes last, as in the list.
    if (!sent.empty())
        m_failureText += (m_failureText.empty() ? "" : "\n") + sent;
    if (m_failureText.empty())
        return;
    m_failure->Show();
    m_failureWidth = 0;
    WrapFailure();
}

void zemProgressWindow::WrapFailure()
{
    const int width = GetClientSize().x - 20;
    if (!m_failure->IsShown() || width <= 0 || width == m_failureWidth)
        return;
    m_failureWidth = width;
    // Wrap breaks the label's own text: it starts again from the whole one.
    m_failure->SetLabel(m_failureText);
    m_failure->Wrap(width);
    m_failure->InvalidateBestSize();
    FitContent();
}

void zemProgressWindow::SetRange(unsigned int total)
{
    if (total == m_total)
        return;
    m_divisor = (double)((total >> 16) + 1);
    m_total = total;
    const int range = (int)(total / m_divisor);
    m_gauge->SetRange(range);
    m_gauge->SetValue(std::min((int)(m_position / m_divisor), range));
    UpdatePercent();
}

void zemProgressWindow::SetPosition(unsigned int position)
{
    m_position = position;
    // The gauge refuses values beyond its range; a position above the total shows as full.
    m_gauge->SetValue((int)std::min<double>(m_position / m_divisor, m_gauge->GetRange()));
    UpdatePercent();
}

void zemProgressWindow::UpdatePercent()
{
    // Without a total the gauge counts the position against its range of 100:
    // the label says what the gauge shows.
    const double total = m_total != 0 ? (double)m_total : 100.0;
    const double percent = std::min(100.0, (double)m_position / total * 100.0);
    const wxString text = wxString::FromCDouble(percent, 1) + "%";
    if (text != m_percentLabel->GetLabel())
    {
        m_percentLabel->SetLabel(text);
        FitContent();
    }
}

void zemProgressWindow::SetStatusText(const wxString& text)
{
    if (text == m_status)
        return;
    m_status = text;
    m_statusLabel->SetLabel(text);
    FitContent();
}

void zemProgressWindow::FitContent()
{
    // The compact window's height is fixed to what its controls needed when
    // it was fitted. A label that grows since (an empty status is shorter than
    // a line of text) would squeeze the check boxes below their minimum,
    // which GTK warns about: fit the height again first.
    const bool compact = !(m_messagesShown && m_list);
    if (compact && GetSizer() && GetSizer()->CalcMin().y != GetClientSize().y)
        ShowMessages(m_messagesShown);
    wxDialog::Layout();
}

void zemProgressWindow::ShowMessages(bool show)
{
    m_messagesShown = show;
    const int width = GetSize().x;
    SetMinSize(wxDefaultSize);
    SetMaxSize(wxDefaultSize);
    // A list given no room would hand GTK's scrollbars a negative size (a
    // critical): the compact window hides it instead.
    if (m_list)
        m_list->Show(show);
    if (show && m_list)
    {
        SetMinSize(wxSize(kWidth, kListHeight));
        SetSize(width, kListHeight);
        return;
    }
    int column = 0;
    if (m_showMessages)
        column += m_showMessages->GetSize().y;
    if (m_autoClose)
        column += m_autoClose->GetSize().y;
    if (m_showMessages && m_autoClose)
        column += 2;
    const int row = std::max(m_abort ? m_abort->GetSize().y : 0, column);
    const bool bottomRow = m_abort || m_showMessages || m_autoClose;
    int height = m_statusLabel->GetSize().y + m_gauge->GetSize().y + m_percentLabel->GetSize().y + 18 + row +
                 (bottomRow ? 10 : 0);
    // Controls not laid out yet report stale heights; never give the sizer
    // less than its minimum (GTK warns about squeezed check boxes). Client
    // sizes, so a guess at the decorations cannot take room from it either.
    if (GetSizer())
        height = std::max(height, GetSizer()->CalcMin().y);
    const int frameWidth = GetSize().x - GetClientSize().x;
    SetMinClientSize(wxSize(kWidth - frameWidth, height));
    SetMaxClientSize(wxSize(-1, height));
    SetClientSize(width - frameWidth, height);
}

void zemProgressWindow::OnAbort(wxCommandEvent&)
{
    // Only the poll decides that the worker has ended, so its last messages
    // and its error are never skipped by an early close.
    if (m_ended)
    {
        if (IsModal())
            EndModal(wxID_OK);
        else
            Hide();
        return;
    }
    if (m_aborted)
        return;
    m_aborted = true;
    if (m_abort)
        m_abort->Disable();
    if (m_worker)
        m_worker->Cancel();
}

void zemProgressWindow::OnClose(wxCloseEvent& event)
{
    // The window outlives its worker: no closing while the worker runs.
    if (m_started && !m_ended && event.CanVeto())
    {
        event.Veto();
        return;
    }
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
}

void zemProgressWindow::OnShowMessages(wxCommandEvent&)
{
    ShowMessages(m_showMessages && m_showMessages->GetValue());
}

void zemProgressWindow::OnAutoClose(wxCommandEvent&)
{
    m_autoCloseOn = m_autoClose && m_autoClose->GetValue();
}

void zemProgressWindow::OnListRightClick(wxMouseEvent&)
{
    wxMenu menu;
    menu.Append(ZEM_ID_PROGRESS_SAVE, zemTranslate("Save"));
    menu.Append(ZEM_ID_PROGRESS_COPY, zemTranslate("Copy"));
    menu.Append(ZEM_ID_PROGRESS_CLEAR, zemTranslate("Clear"));
    PopupMenu(&menu, ScreenToClient(wxGetMousePosition()));
}

wxString zemProgressWindow::MessageLine(const zemProgressMessage& message)
{
    const char* label;
    switch (message.type)
    {
    case ZEM_MSG_OK:
        label = "[OK  ]";
        break;
    case ZEM_MSG_NO:
        label = "[NO  ]";
        break;
    case ZEM_MSG_INFO:
        label = "[INFO]";
        break;
    case ZEM_MSG_WARN:
        label = "[WARN]";
        break;
    case ZEM_MSG_ERR:
        label = "[ERR ]";
        break;
    default:
        label = "[UNKN]";
        break;
    }
    return wxString(label) + " " + TimeText(message.time) + " | " + message.text + "\r\n";
}

wxString zemProgressWindow::MessagesText() const
{
    wxString text;
    for (const auto& message : m_messages)
        text += MessageLine(*message);
    return text;
}

void zemProgressWindow::OnSaveMessages(wxCommandEvent&)
{
    if (!m_list)
        return;
    const wxString path = zemAskSaveTarget(this, "Save messages...", "Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
    if (!path.empty() && !SaveMessagesTo(path))
        zemMessageBox(zemTranslate("Unable to create file!"), wxMessageBoxCaptionStr, wxOK, this);
}

bool zemProgressWindow::SaveMessagesTo(const wxString& path) const
{
    // Through the shared save, so a failed save leaves an older file intact.
    const wxString text = MessagesText();
    const wxScopedCharBuffer bytes = text.utf8_str();
    return zemSaveBytes(path, bytes.data(), bytes.length());
}

void zemProgressWindow::CopyToClipboard() const
{
    if (!wxTheClipboard->Open())
        return;
    wxTheClipboard->SetData(new wxTextDataObject(MessagesText()));
    wxTheClipboard->Close();
}

void zemProgressWindow::OnCopyMessages(wxCommandEvent&)
{
    CopyToClipboard();
}

void zemProgressWindow::OnClearMessages(wxCommandEvent&)
{
    m_messages.clear();
    if (m_list)
        m_list->DeleteAllItems();
}

void zemProgressWindow::OnCopyOnClose(wxCommandEvent&)
{
    m_copyOnClose = true;
}

void zemProgressWindow::OnSize(wxSizeEvent& event)
{
    wxDialog::Layout();
    WrapFailure();
    event.Skip();
}
