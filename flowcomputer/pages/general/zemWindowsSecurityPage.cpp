/*
 * Lists the unit's pages under headings, gives each page a row with a three-level choice, and
 * moves the levels between those rows and the SECU block. zemSecurityListEntries decides which
 * pages appear. CreateControls turns that list into m_rows and m_byId, which Extract, Store and
 * Print work on, so it has to run before them. Import goes from block to block by the list and
 * leaves the rows alone. Store and Import both ask MayChangeLevels before they write a level.
 */
#include "pages/general/zemWindowsSecurityPage.h"

#include <algorithm>

#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "common/html/zemHtmlStaticText.h"
#include "common/plugin/zemActionRights.h"
#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemPageClassInfo.h"
#include "common/widgets/zemAutoLayoutWnd.h"
#include "common/zemCommon.h"
#include "report/zemReport.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "setup/zemWindowsSecuityBlock.h"
#include "ui/page/zemPageList.h"
#include "ui/page/zemStreamPageTable.h"
#include "ui/setupwindow/zemPrintable.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemUnitTools.h"

namespace
{
constexpr uint32_t kTag = zemMakeTag("SECU");
// Either of these two bits, set on a connected unit, takes page 27 out of the list.
constexpr uint8_t kSwitches = 0x04 | 0x08;

struct Fixed
{
    const char* title;
    uint32_t pageId;
    const char* icon;
};
// The order here is the order on screen. Page id 10 stands twice, so "Settings" and "Meter Stats"
// share one level in the block, and SetLevel keeps their rows in step.
const Fixed kGeneral[] = {
    {"Unit Identification", 50, "tag.gif"},
    {"Date / Time", 5, "datetime.gif"},
    {"Translation", 6, "i18n2.gif"},
    {"Settings", 10, "switch.gif"},
    {"Meter Stats<br>variable frequency", 10, "spanner.gif"},
    {"Calculation Code", 25, "calc_code.gif"},
    {"Custom IDs", 85, "CustomIDs.gif"},
    {"Custom Stats", 104, "CustomStats.gif"},
    {"FAT Check", 52, "calc_code.gif"},
    {"Config Security", 27, "security.gif"},
    {"ID Report", 34, "id_report.gif"},
    {"Maintenance", 51, "spanner.gif"},
    {"Formatting", 62, "formatting.gif"},
    {"Custom Strings", 76, "strings.gif"},
    {"Min/Max IDs", 79, "minmax_ids.gif"},
    {"Watchdog", 84, "watchdog.gif"},
};
// The index is the level as the block stores it: 0 editable, 1 read only, 2 hidden. SetRowColour
// relies on the same numbers, so the order cannot change alone.
const char* const kLevels[] = {"Editable", "Read only", "Hidden"};

// Without a host there are no rights, and pages 25 and 27 are then left out of the list.
unsigned int UserRights()
{
    zemMainCallback* host = zemGetMainCallback();
    return host ? host->GetUserRights() : 0;
}
} // namespace

const wxColour zemWindowsSecurityPage::READ_ONLY_COLOUR(255, 192, 192);
const wxColour zemWindowsSecurityPage::HIDDEN_COLOUR(192, 192, 255);

// Everything about the user and the unit comes in as arguments, so the list can be built without a
// page or a connected unit.
std::vector<zemSecurityListEntry> zemSecurityListEntries(unsigned int rights, bool offline, uint8_t switches,
                                                         int streams)
{
    std::vector<zemSecurityListEntry> list;
    list.push_back({0, zemTranslate("Standard"), wxString()});
    list.push_back({2, zemTranslate("Hardware"), wxString()});
    list.push_back({4, zemTranslate("Logging"), wxString()});
    list.push_back({0, zemTranslate("General"), wxString()});
    for (const Fixed& f : kGeneral)
    {
        if (f.pageId == 25 && !(rights & zemRIGHT_EDIT_SCRIPTS))
            continue;
        // Page 27 needs the right, and also a unit that is offline or has both switch bits clear.
        // A connected unit with switches 0x04 gives 0x04 & 0x0C = 0x04 and loses the page; with
        // 0x10 the result is 0 and the right alone decides.
        if (f.pageId == 27 && !((offline || !(switches & kSwitches)) && (rights & zemRIGHT_EDIT_CONFIG_SECURITY)))
            continue;
        list.push_back({f.pageId, zemTranslate(f.title), f.icon});
    }
    // The text counts streams from 1 but zemStreamPageNumber gets them from 0: stream 2 asks with
    // 1. With no streams the list ends after the general pages.
    for (int s = 1; s <= streams; ++s)
    {
        list.push_back({0, wxString::Format(zemTranslate("Stream %d"), s), wxString()});
        for (const zemStreamPageEntry& f : zemStreamPageEntries)
            list.push_back({zemStreamPageNumber(s - 1, f.code),
                            zemTranslate(f.title) + wxString::Format(" (stream %d)", s), f.icon});
    }
    return list;
}

// Worked out anew at each call, so a change of rights or switches after CreateControls can make
// this list differ from the rows on screen. Without a unit it is empty.
std::vector<zemSecurityListEntry> zemWindowsSecurityPage::Entries()
{
    zemFlowComputer* unit = GetUnit();
    if (!unit)
        return {};
    return zemSecurityListEntries(UserRights(), unit->IsOffline(), unit->GetSecuritySwitches(), unit->GetStreamCount());
}

void zemWindowsSecurityPage::CreateControls()
{
    auto* sizer = new wxFlexGridSizer(1, 0, 0);
    sizer->AddGrowableCol(0);
    zemMainCallback* host = zemGetMainCallback();
    bool first = true;
    for (const zemSecurityListEntry& entry : Entries())
    {
        // Page id 0 marks a heading. It gets no entry in m_rows, so no level is read or written
        // for it.
        if (entry.pageId == 0)
        {
            if (!first)
                sizer->AddSpacer(20);
            first = false;
            auto* heading = new wxStaticText(this, wxID_ANY, entry.title);
            wxFont font = GetFont();
            font.SetFractionalPointSize(font.GetFractionalPointSize() * 1.5);
            font.SetWeight(wxFONTWEIGHT_BOLD);
            heading->SetFont(font);
            // GTK measures a label in its new font only once it is styled:
            // the text's own extent in that font keeps the heading whole.
            const wxSize text = heading->GetTextExtent(entry.title);
            heading->SetMinSize(wxSize(text.x, std::max(text.y, heading->GetBestSize().y)));
            sizer->Add(heading, 0, wxEXPAND | wxLEFT, 20);
            continue;
        }
        auto* frame = new wxStaticBoxSizer(wxVERTICAL, this);
        auto* panel = new zemAutoLayoutWnd(frame->GetStaticBox());
        auto* grid = new wxFlexGridSizer(3, 0, 0);
        grid->AddGrowableCol(1);
        // Without a host, an icon name or a usable bitmap, an empty cell takes the icon's place
        // and keeps the three columns in line.
        wxBitmap* icon = host && !entry.icon.empty() ? host->GetResourceBitmap(entry.icon) : nullptr;
        if (icon && icon->IsOk())
            grid->Add(new wxStaticBitmap(panel, wxID_ANY, *icon), 0, wxEXPAND | wxLEFT | wxTOP | wxBOTTOM, 5);
        else
            grid->AddSpacer(0);
        const wxString label = entry.title + ":";
        // Titles may hold a line break ("Meter Stats<br>variable frequency").
        grid->Add(new zemHtmlStaticText(panel, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT), 0,
                  wxEXPAND | wxALL, 15);
        auto* choice = new zemCodedChoice(panel, wxID_ANY);
        for (uint32_t level = 0; level < 3; ++level)
            choice->AppendCode(zemTranslate(kLevels[level]), level);
        grid->Add(choice, 0, wxEXPAND | wxRIGHT | wxTOP | wxBOTTOM, 15);
        panel->SetSizer(grid);
        frame->Add(panel, 1, wxEXPAND);
        sizer->Add(frame, 0, wxEXPAND | wxALIGN_CENTER_HORIZONTAL);
        choice->Bind(wxEVT_COMBOBOX, &zemWindowsSecurityPage::OnStateSelected, this);
        m_rows.push_back({entry.pageId, label, choice, panel});
        // Holds an index, as m_rows may move its elements while it grows. For a repeated page id
        // the later row wins: 10 ends up at "Meter Stats", and Print shows that row for both.
        m_byId[entry.pageId] = m_rows.size() - 1;
    }
    SetSizer(sizer);
    DoLayout();
}

// A level other than 1 or 2 gives wxNullColour, which brings back the panel's default background.
void zemWindowsSecurityPage::SetRowColour(const Row& row)
{
    const int64_t level = row.choice->GetCode(0);
    row.panel->SetBackgroundColour(level == 1 ? READ_ONLY_COLOUR : level == 2 ? HIDDEN_COLOUR : wxNullColour);
    row.panel->Refresh();
}

void zemWindowsSecurityPage::SetLevel(uint32_t pageId, int level)
{
    // The loop does not stop at the first match, because page ids can repeat: setting page 10 to 2
    // hides and colours both of its rows.
    for (const Row& row : m_rows)
        if (row.pageId == pageId)
        {
            row.choice->ShowCode(level);
            SetRowColour(row);
        }
}

void zemWindowsSecurityPage::OnStateSelected(wxCommandEvent& event)
{
    for (const Row& row : m_rows)
        if (row.choice == event.GetEventObject())
        {
            // The user's choice already shows the new level. This call carries it to the other
            // rows with the same page id and recolours them all.
            SetLevel(row.pageId, int(row.choice->GetCode(0)));
            return;
        }
}

void zemWindowsSecurityPage::SelectLevel(size_t row, int level)
{
    // The choice is set before the event goes out, because OnStateSelected reads the level from
    // the control and not from the event. ProcessEvent runs the handler at once, so rows and
    // colours are up to date on return. The row must be a valid index into GetRows().
    m_rows[row].choice->ShowCode(level);
    wxCommandEvent event(wxEVT_COMBOBOX, m_rows[row].choice->GetId());
    event.SetEventObject(m_rows[row].choice);
    event.SetInt(level);
    m_rows[row].choice->GetEventHandler()->ProcessEvent(event);
}

void zemWindowsSecurityPage::Extract()
{
    // Without a SECU block the rows keep what they show.
    auto* block = dynamic_cast<zemWindowsSecuityBlock*>(PageBlock(kTag));
    if (!block)
        return;
    for (const Row& row : m_rows)
    {
        const uint32_t level = block->GetPageAccess(row.pageId);
        SetLevel(row.pageId, int(level));
    }
}

void zemWindowsSecurityPage::Store()
{
    auto* block = dynamic_cast<zemWindowsSecuityBlock*>(PageBlock(kTag));
    if (!block)
        return;
    bool changed = false;
    for (const Row& row : m_rows)
        changed |= block->GetPageAccess(row.pageId) != uint32_t(row.choice->GetCode(0));
    // Unchanged levels end here, before MayChangeLevels, so storing an untouched page cannot bring
    // up a refusal.
    if (!changed)
        return;
    if (!MayChangeLevels())
        return;
    // Rows of a shared page id show the same level, so every row writes the same entry.
    for (const Row& row : m_rows)
        block->SetPageAccess(row.pageId, uint32_t(row.choice->GetCode(0)));
}

void zemWindowsSecurityPage::Print(zemReport* report, wxProgressDialog*)
{
    if (!report)
        return;
    std::vector<std::vector<wxString>> rows = {{zemTranslate("Page Name:"), zemTranslate("State:")}, {}};
    // The map gives one line for each page id, sorted by id and not in screen order, and no
    // headings. The levels are those the controls show, stored or not.
    for (const auto& entry : m_byId)
        rows.push_back({zemPrintedTitle(m_rows[entry.second].label), m_rows[entry.second].choice->GetValue()});
    zemPrintTextTable(report, rows);
}

wxString zemWindowsSecurityPage::GetClassName()
{
    return GetClassInfo() ? GetClassInfo()->GetClassName() : wxString("zemWindowsSecurityPage");
}

bool zemWindowsSecurityPage::MayChangeLevels()
{
    // The page was offered by the right and the switches of the moment it
    // was built: the right counts as it is when the levels change, and a
    // connected unit's switches as the unit has them now.
    zemActionGate gate(zemUnitAction::EditConfigSecurity);
    // A connected unit is judged on its switches as well. Offline or without a unit only the
    // gate's own answer counts, and TellRefusal returns true when the change is refused.
    zemFlowComputer* unit = GetUnit();
    if (unit && !unit->IsOffline())
        return zemJudgeOnSwitchesReadNow(*unit, gate);
    return !gate.TellRefusal();
}

bool zemWindowsSecurityPage::Import()
{
    // Refused, the levels stay as they are and the rest of the import goes on.
    if (!MayChangeLevels())
        return true;
    // Comes after the permission check, so a refused import does not touch the target's blocks.
    // False is returned only when no SECU block can be had in the target.
    auto* block = dynamic_cast<zemWindowsSecuityBlock*>(zemFindOrAddBlock(Target(GetUnit()), kTag));
    if (!block)
        return false;
    auto* source = m_source ? dynamic_cast<zemWindowsSecuityBlock*>(m_source->FindBlock(kTag)) : nullptr;
    // A source without a SECU block sets each listed page to 0, editable. Pages not in the list
    // keep their level in the target, such as page 25 for a user without the right to edit
    // scripts.
    for (const zemSecurityListEntry& entry : Entries())
        if (entry.pageId != 0)
            block->SetPageAccess(entry.pageId, source ? source->GetPageAccess(entry.pageId) : 0);
    return true;
}
