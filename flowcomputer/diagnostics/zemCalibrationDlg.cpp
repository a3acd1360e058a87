#include "diagnostics/zemCalibrationDlg.h"

#include <memory>

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "common/plugin/zemComms.h"
#include "common/plugin/zemMainCallback.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "diagnostics/zemCalibrationThread.h"
#include "diagnostics/zemDACCalibrationPage.h"
#include "diagnostics/zemHARTCalibrationPage.h"
#include "setup/zemHardwareBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/controls/zemProgressBar.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemMemMap.h"
#include "unit/zemSendAuditRecord.h"

namespace
{
zemCalibrationDlg::Sleeper g_guiSleep, g_threadSleep;

void ShowText(const wxString& text)
{
    zemMessageBox(text, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}

std::unique_ptr<wxBusyInfo> Busy(const char* text, wxWindow* over)
{
    return std::make_unique<wxBusyInfo>(zemTranslate(text), over);
}
} // namespace

void zemCalibrationDlg::SetSleeperForTests(Sleeper guiSleep, Sleeper threadSleep)
{
    g_guiSleep = std::move(guiSleep);
    g_threadSleep = std::move(threadSleep);
}

void zemCalibrationDlg::Sleep(unsigned ms)
{
    if (g_guiSleep)
        g_guiSleep(ms);
    else
        wxMilliSleep(ms);
}

zemCalibrationDlg::zemCalibrationDlg(zemComms* channel, zemFlowComputer* unit, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, zemTranslate("Calibration"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_timer(this, ID_TIMER)
{
    CenterDialogOnParent(this);
    Bind(wxEVT_TIMER, &zemCalibrationDlg::OnTimer, this, ID_TIMER);
    Bind(wxEVT_BUTTON, &zemCalibrationDlg::OnReset, this, ID_RESET);
    Bind(wxEVT_BUTTON, &zemCalibrationDlg::OnCloseButton, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &zemCalibrationDlg::OnClose, this);

    auto* thread = new zemCalibrationThread(channel, g_threadSleep);
    if (thread->Run() != wxTHREAD_NO_ERROR)
    {
        delete thread;
        return;
    }
    m_thread = thread;
    {
        std::unique_ptr<wxBusyInfo> busy = Busy("Reading calibration data...", parent);
        for (;;)
        {
            m_thread->Lock();
            const bool started = m_thread->HasError() || m_thread->IsReady();
            m_thread->Unlock();
            if (started)
                break;
            Sleep(1000);
        }
        m_thread->Lock();
        if (m_thread->HasError())
        {
            const wxString text = m_thread->GetStatusText();
            m_thread->Unlock();
            busy.reset();
            ShowText(text);
            m_thread->Wait();
            delete m_thread;
            m_thread = nullptr;
            return;
        }
        m_thread->Unlock();
    }

    zemHardwareBlock* hardware = nullptr;
    if (zemSetupData* setup = unit ? unit->GetSetupData() : nullptr)
    {
        hardware = dynamic_cast<zemHardwareBlock*>(setup->FindBlock(zemMakeTag("HARD")));
        if (!hardware)
        {
            std::unique_ptr<zemSetupBlock> created(setup->CreateBlock(zemMakeTag("HARD")));
            hardware = dynamic_cast<zemHardwareBlock*>(created.get());
            if (hardware && setup->AddBlock(hardware))
                created.release();
            else
                hardware = nullptr;
        }
    }
    zemHardwareStage* stage = hardware ? hardware->GetStage() : nullptr;

    auto* main = new wxFlexGridSizer(1, 5, 5);
    main->AddGrowableCol(0);
    main->AddGrowableRow(0);
    auto* book = new wxNotebook(this, wxID_ANY);
    if (stage)
    {
        auto* output = new zemDACCalibrationPage(stage->GetAnalogueOutput(), 0, unit, this, book);
        book->AddPage(output, zemTranslate("Analog Output"));
        m_pages.push_back(output);
        auto* loop = new zemHARTCalibrationPage(stage->GetHartLoop(), 0, unit, this, book);
        book->AddPage(loop, zemTranslate("HART Loop"));
        m_pages.push_back(loop);
    }
    m_thread->Lock();
    for (zemCalibrationPage* page : m_pages)
        page->LoadPresetValues(m_thread);
    m_thread->Unlock();

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    zemMainCallback* host = zemGetMainCallback();
    if (host && (host->GetUserRights() & ZEM_RIGHT_SERVICE_USER))
        buttons->Add(new wxButton(this, ID_RESET, zemTranslate("RESET")), 0, wxRIGHT, 10);
    buttons->Add(new wxButton(this, wxID_CANCEL, zemTranslate("Close")));
    main->Add(book, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    main->Add(buttons, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(main);
    Layout();
    Fit();
    StartTimer();
}

zemCalibrationDlg::~zemCalibrationDlg()
{
    m_timer.Stop();
    EndCalibration();
}

bool zemCalibrationDlg::CalibrateControl(uint8_t mode, uint8_t index, uint8_t state)
{
    if (!m_thread)
        return false;
    m_thread->Lock();
    zemComms* comms = m_thread->GetComms();
    const bool ok = comms && comms->CalibrateControl(mode, index, state);
    m_thread->Unlock();
    return ok;
}

void zemCalibrationDlg::WaitForRequest()
{
    m_thread->Lock();
    // Without a request of its own pending, done may stay as the last pass
    // left it: ask for a DAC write so that the wait ends with the next pass.
    if (!m_thread->IsWritePresetsPending() && !m_thread->IsWriteDACPending())
        m_thread->RequestWriteDAC();
    m_thread->Unlock();
    for (;;)
    {
        Sleep(100);
        m_thread->Lock();
        if (!m_thread->IsWritePresetsPending() && !m_thread->IsWriteDACPending() && m_thread->IsDone())
            return;
        // A thread that has ended carries nothing out any more.
        if (!m_thread->IsAlive())
            return;
        m_thread->Unlock();
    }
}

void zemCalibrationDlg::SetDACOutput(bool enable, int, uint16_t value)
{
    if (!m_thread)
        return;
    m_timer.Stop();
    m_thread->Lock();
    if (zemMemMap* dac = m_thread->GetDACMap())
    {
        if (zemDataItem* control = dac->FindItem("control"))
            control->Write(zemDataItemValue(uint8_t(enable ? 1 : 0)));
        if (zemDataItem* item = dac->FindItem("value"))
            item->Write(zemDataItemValue(value));
    }
    m_thread->Unlock();
    WaitForRequest();
    const bool failed = m_thread->HasError();
    const wxString text = m_thread->GetStatusText();
    m_thread->Unlock();
    if (failed)
        ShowText(text);
    StartTimer();
}

void zemCalibrationDlg::WriteCalibrationData(zemCalibrationPage* page)
{
    if (!m_thread || !page)
        return;
    m_timer.Stop();
    m_thread->Lock();
    if (!page->StorePresetValues(m_thread))
    {
        m_thread->Unlock();
        StartTimer();
        return;
    }
    m_thread->RequestWritePresets();
    m_thread->Unlock();
    std::unique_ptr<wxBusyInfo> busy = Busy("Writing Calibration Data...", this);
    WaitForRequest();
    const bool failed = m_thread->HasError();
    if (!failed)
        zemSendAuditText(m_thread->GetComms(),
                         wxString::Format(zemTranslate("Calibration data changed for %s"), page->GetTitle()));
    if (failed)
        ShowText(m_thread->GetStatusText());
    else
        page->LoadPresetValues(m_thread);
    m_thread->Unlock();
    busy.reset();
    StartTimer();
}

void zemCalibrationDlg::WriteDefaultCalibrationData(zemCalibrationPage* page)
{
    if (!m_thread || !page)
        return;
    m_timer.Stop();
    m_thread->Lock();
    m_thread->RequestWritePresets();
    page->SetDefaultPresetValues(m_thread);
    m_thread->Unlock();
    std::unique_ptr<wxBusyInfo> busy = Busy("Writing Default Calibration Data...", this);
    WaitForRequest();
    const bool failed = m_thread->HasError();
    if (!failed)
        zemSendAuditText(m_thread->GetComms(),
                         wxString::Format(zemTranslate("Calibration data set to default for %s"), page->GetTitle()));
    ShowText(m_thread->GetStatusText());
    if (!failed)
        page->LoadPresetValues(m_thread);
    m_thread->Unlock();
    busy.reset();
    StartTimer();
}

void zemCalibrationDlg::OnTimer(wxTimerEvent&)
{
    if (!m_thread)
        return;
    m_thread->Lock();
    for (zemCalibrationPage* page : m_pages)
        page->UpdateActiveValues(m_thread);
    m_thread->RequestWriteDAC();
    m_thread->Unlock();
}

void zemCalibrationDlg::OnReset(wxCommandEvent&)
{
    if (zemMessageBox(zemTranslate("This function will reset the calibration data."), zemTranslate("Question"),
                      wxOK | wxCANCEL) != wxOK)
        return;
    if (!m_thread)
        return;
    m_timer.Stop();
    m_thread->Lock();
    m_thread->RequestWritePresets();
    for (zemCalibrationPage* page : m_pages)
        page->SetDefaultPresetValues(m_thread);
    m_thread->Unlock();
    std::unique_ptr<wxBusyInfo> busy = Busy("Writing Default Calibration Data...", this);
    WaitForRequest();
    ShowText(m_thread->GetStatusText());
    if (!m_thread->HasError())
        for (zemCalibrationPage* page : m_pages)
            page->LoadPresetValues(m_thread);
    m_thread->Unlock();
    busy.reset();
    StartTimer();
}

void zemCalibrationDlg::OnCloseButton(wxCommandEvent& event)
{
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, GetId());
    close.SetEventObject(this);
    OnClose(close);
    event.Skip();
}

void zemCalibrationDlg::EndCalibration()
{
    if (!m_thread)
        return;
    std::unique_ptr<wxBusyInfo> busy = Busy("Ending Calibration...", this);
    m_thread->RequestStop();
    m_thread->Wait();
    delete m_thread;
    m_thread = nullptr;
}

void zemCalibrationDlg::OnClose(wxCloseEvent& event)
{
    m_timer.Stop();
    EndCalibration();
    event.Skip();
}
