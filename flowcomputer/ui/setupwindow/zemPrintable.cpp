/*
 * Turns setup pages, a title page and a contents page into report text. zemWritePrintableParts
 * takes a list that is already flattened and writes the selected parts one after another. A setup
 * page part keeps only its class record: to answer IsEnabled or to write, it makes a page object
 * from the record's factory and destroys it before the call returns. Expand builds the sub-parts
 * on first need and keeps them, so record, unit and window must be set on a part before its first
 * Expand, which hands the unit and window down.
 */
#include "ui/setupwindow/zemPrintable.h"

#include <memory>

#include <wx/progdlg.h>

#include "common/plugin/zemPageClassInfo.h"
#include "common/threads/zemClock.h"
#include "common/zemCommon.h"
#include "report/zemReport.h"
#include "setup/zemSetupData.h"
#include "ui/page/zemPage.h"
#include "ui/page/zemPageList.h"
#include "unit/zemFlowComputer.h"

namespace
{
// A page object without a window, destroyed at the end of the scope.
struct PageDeleter
{
    // DestroyPage stands in for the plain delete that unique_ptr would use by default.
    void operator()(zemBasePage* page) const { page->DestroyPage(); }
};
using PageObject = std::unique_ptr<zemBasePage, PageDeleter>;

// The result is empty for a null record, a record without a factory or a factory that returns
// null, so callers test it before use.
PageObject MakePage(zemPageClassInfo* info)
{
    zemPageFactory factory = info ? info->GetFactory() : nullptr;
    return PageObject(factory ? factory() : nullptr);
}

constexpr long kPrintPageStyle = 0x280000; // tab traversal, no border
} // namespace

wxString zemPrintedTitle(const wxString& title)
{
    wxString line = title;
    line.Replace("<br>", " ");
    line.Replace("<BR>", " ");
    return line;
}

// --- zemPrintable ------------------------------------------------------------

void zemPrintable::AddTocEntry(zemReport* report)
{
    // A sub-part passes 3 and a top-level part 4; the parent's anchor ties the entry to the part
    // above it.
    report->TOCEntry(MakeAnchor(), GetParentAnchor(), GetCaption(), m_parent ? 3 : 4);
    report->AddLineBreak();
}

wxString zemPrintable::MakeAnchor() const
{
    // The name is made from the object's address, so it holds only while the part lives and
    // differs between runs.
    return wxString::Format("LINK_%p", static_cast<const void*>(this));
}

wxString zemPrintable::GetParentAnchor() const
{
    return m_parent ? m_parent->MakeAnchor() : wxString();
}

// --- zemPrintableSetupPage -------------------------------------------------

zemPrintableSetupPage::~zemPrintableSetupPage()
{
    // Sub-parts point at the records, so they go before the records are released. Records taken
    // from GetChildren are not in m_ownRecords and are not released here.
    for (zemPrintable* part : m_subParts)
        delete part;
    for (zemPageClassInfo* record : m_ownRecords)
        record->Release();
}

bool zemPrintableSetupPage::IsEnabled()
{
    if (!GetClassInfo() || !GetClassInfo()->IsChecked())
        return false;
    // A page object without a window is made just to ask CanPrint. IsSelected comes through here
    // too, so a ticked page is made once for that test and again in WriteContent.
    PageObject page = MakePage(GetClassInfo());
    return page && page->CanPrint();
}

void zemPrintableSetupPage::WriteContent(zemReport* report, wxProgressDialog* progress)
{
    PageObject page = MakePage(GetClassInfo());
    if (!page || !page->CanPrint())
        return;
    // The order matters: owner, printing mode, unit and record are in place before the window
    // exists, and Extract needs the controls from CreateControls. The summary page shows why Print
    // comes last: it reads its rows back from the control that Extract filled.
    page->SetPrintOwner(this);
    page->SetPrinting();
    // Read-only as a locked page is, from the start: printing changes nothing.
    page->PresetReadOnly(true);
    page->SetUnit(GetUnit());
    page->SetClassInfo(GetClassInfo());
    if (!page->Create(GetParentWindow(), wxID_ANY, wxDefaultPosition, wxDefaultSize, kPrintPageStyle))
        return;
    page->CreateControls();
    page->SetReadOnly(true);
    page->Extract();
    page->Print(report, progress);
}

void zemPrintableSetupPage::MakeSubParts(const std::vector<zemPageClassInfo*>& records)
{
    for (zemPageClassInfo* record : records)
    {
        // Each sub-part is a plain setup page, even under a page list, so its own Expand goes by
        // its record's children.
        auto* part = new zemPrintableSetupPage(this);
        part->SetUnit(GetUnit());
        part->SetParentWindow(GetParentWindow());
        part->SetClassInfo(record);
        part->SetSelected(true);
        m_subParts.push_back(part);
    }
}

std::vector<zemPrintable*> zemPrintableSetupPage::Expand()
{
    // An empty list also means "not built yet", so a page without children asks its record again
    // on each call. The vector is returned by value, but the parts in it stay owned here.
    if (m_subParts.empty() && GetClassInfo())
        MakeSubParts(GetClassInfo()->GetChildren());
    return m_subParts;
}

wxString zemPrintableSetupPage::GetCaption()
{
    return GetClassInfo() ? zemPrintedTitle(GetClassInfo()->GetTitle()) : wxString();
}

std::vector<zemPrintable*> zemPrintableSetupPageList::Expand()
{
    if (!m_subParts.empty())
        return m_subParts;
    PageObject page = MakePage(GetClassInfo());
    if (!page)
        return m_subParts;
    // The page gets its owner, unit and record before BuildPageList is called, but no window is
    // created for it.
    page->SetPrintOwner(this);
    page->SetPrinting();
    page->SetUnit(GetUnit());
    page->SetClassInfo(GetClassInfo());
    if (auto* list = dynamic_cast<zemPageWithList*>(page.get()))
    {
        // The records outlive the page object, which goes at the end of this call. They are kept
        // for the destructor to release, while the sub-parts only borrow them.
        m_ownRecords = list->BuildPageList();
        MakeSubParts(m_ownRecords);
    }
    return m_subParts;
}

// --- title and contents ------------------------------------------------------

void zemPrintTitlePage::WriteContent(zemReport* report, wxProgressDialog*)
{
    zemFlowComputer* unit = GetUnit();
    const wxString name = unit ? unit->GetUnitName() : wxString();
    const wxString serial = unit ? unit->GetSerialNumberText() : wxString();
    const wxDateTime now = zemGetClock().Now();

    for (int i = 0; i < 3; ++i)
        report->AddLineBreak();
    report->BeginStyle(zemRS_Bold | zemRS_Underline | zemRS_Centre);
    report->PushFont(wxString(), 5);
    report->AddText(zemTranslate("Ze~m Flow Computer"));
    report->AddLineBreak();
    report->AddLineBreak();
    // Only bold and underline end here; centring stays on until the end of the page.
    report->EndStyle(zemRS_Bold | zemRS_Underline);
    report->AddText("\"" + name + "\"");
    report->AddLineBreak();
    report->AddLineBreak();
    report->BeginStyle(zemRS_Bold | zemRS_Underline);
    report->AddText(zemTranslate("System Summary"));
    for (int i = 0; i < 4; ++i)
        report->AddLineBreak();
    report->EndStyle(zemRS_Bold | zemRS_Underline);
    report->PushFont(wxString(), 3);
    report->AddText(zemFormatDateTime(now, unit ? unit->GetDateTimeFormat() : 0));
    report->AddLineBreak();
    report->AddText(wxString::Format(zemTranslate("Serial number: %s"), serial));
    report->AddLineBreak();
    // The revision line is left out for an offline unit and when no setup data is present.
    if (unit && !unit->IsOffline() && unit->GetSetupData())
    {
        report->AddText(wxString::Format(zemTranslate("Revision: %d"), int(unit->GetSetupData()->GetSetupCounter())));
        report->AddLineBreak();
    }
    // Two pops for the two fonts pushed above, so the next part starts with the font that was set
    // before.
    report->PopFont();
    report->PopFont();
    report->EndStyle(zemRS_Centre);
    report->AddLineBreak();
}

wxString zemPrintTitlePage::GetCaption()
{
    return zemTranslate("Title Page");
}

void zemPrintContentsPage::AddTocEntry(zemReport* report)
{
    // Replaces the base version and makes no TOCEntry call, so the contents page does not list
    // itself.
    report->PushFont(wxString(), 4);
    report->BeginStyle(zemRS_Bold | zemRS_Underline);
    report->AddText(zemTranslate("Table of contents"));
    report->EndStyle(zemRS_Bold | zemRS_Underline);
    report->PopFont();
    report->AddLineBreak();
}

void zemPrintContentsPage::WriteContent(zemReport* report, wxProgressDialog*)
{
    report->AddTableOfContents();
}

wxString zemPrintContentsPage::GetCaption()
{
    return zemTranslate("Contents Page");
}

// --- the run -----------------------------------------------------------------

void zemWritePrintableParts(zemReport* report, const std::vector<zemPrintable*>& shown, wxProgressDialog* progress)
{
    for (size_t i = 0; i < shown.size(); ++i)
    {
        zemPrintable* part = shown[i];
        // For a setup page this asks more than the tick: the page must also be switched on and
        // printable at this moment.
        if (!part->IsSelected())
            continue;
        // The position counts all shown parts, skipped ones included: if part 1 of 0 to 3 is not
        // selected, the values are 0, 2, 3.
        if (progress)
            progress->Update(int(i), wxString::Format(zemTranslate("Processing %s"), part->GetCaption()));
        part->AddTocEntry(report);
        part->WriteContent(report, progress);
        // A part with sub-parts gets no break, so the first sub-part that is written follows on
        // the same page.
        if (part->Expand().empty())
            report->AddPageBreak();
    }
}
