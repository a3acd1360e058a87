#pragma once

#include <cstdint>
#include <vector>

#include <wx/datetime.h>
#include <wx/timer.h>

#include "pages/zemPageSupport.h"
#include "pages/zemPrintedPage.h"
#include "ui/controls/zemCodedChoice.h"

class wxGenericCalendarCtrl;
class wxNotebook;
class wxStaticBox;
class wxStaticText;
class zemDateTimeBlock;

// An entry of one of the page's choices: its text before translation and the
// code stored for it.
struct zemDateTimeChoice
{
    const char* text;
    int code;
};
// "Set date from:" in list order: codes 0, 1, 2.
const std::vector<zemDateTimeChoice>& zemDateTimeSources();
// The twelve date and time formats in list order (codes 0-5, 128-133).
const std::vector<zemDateTimeChoice>& zemDateTimeFormats();
// The year of a custom date as the user typed it, -1 when the date cannot be
// sent: the year must be a plain number, the day must exist in that year,
// and the unit keeps two digits of the year, so only 2000 to 2099 come back
// as they were sent. `date` gives the day and month.
int zemCustomDateYear(const wxString& yearText, const wxDateTime& date);

// Where the unit's clock is set from at the next upload, its date format and
// the contract hour (TIME block and the preset contract-time id). While the
// clock is not set from custom settings the date controls are disabled; with
// the PC as the source they follow the PC clock twice a second.
class zemDateTimePage : public zemPrintedPage, public zemBlockImportPart
{
public:
    enum
    {
        ID_TIMER = 6000,
        ID_SOURCE = 6001,
    };
    static constexpr int TIMER_PERIOD_MS = 500;
    static zemBasePage* Create() { return new zemDateTimePage(); }

    zemDateTimePage();
    ~zemDateTimePage() override;

    void CreateControls() override;
    void Extract() override;
    // Refuses a custom date that is not one.
    bool Validate() override;
    void Store() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;
    void DoLayout() override;

    wxString GetClassName() override;
    // False, and nothing changed, when the source setup has no TIME block.
    bool Import() override;

    zemCodedChoice* GetSourceChoice() const { return m_sourceChoice; }
    zemCodedChoice* GetFormatChoice() const { return m_format; }
    zemCodedChoice* GetContractChoice() const { return m_contract; }
    zemCodedChoice* GetHourChoice() const { return m_hour; }
    zemCodedChoice* GetMinuteChoice() const { return m_minute; }
    zemCodedChoice* GetSecondChoice() const { return m_second; }
    wxGenericCalendarCtrl* GetCalendar() const { return m_calendar; }
    wxNotebook* GetNotebook() const { return m_notebook; }
    const wxTimer& GetTimer() const { return m_timer; }
    // The date and time the controls show.
    wxDateTime GetShownDateTime() const;

private:
    void OnSourceSelected(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void SourceChanged();
    void ShowDateTime(const wxDateTime& time);
    zemDateTimeBlock* Block();

    wxTimer m_timer;
    wxNotebook* m_notebook = nullptr;
    zemCodedChoice* m_sourceChoice = nullptr;
    zemCodedChoice* m_format = nullptr;
    zemCodedChoice* m_contract = nullptr;
    zemCodedChoice* m_hour = nullptr;
    zemCodedChoice* m_minute = nullptr;
    zemCodedChoice* m_second = nullptr;
    wxGenericCalendarCtrl* m_calendar = nullptr;
    // The static box and everything in it, enabled only for custom settings.
    std::vector<wxWindow*> m_dateControls;
};
