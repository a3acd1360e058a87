#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/frame.h>
#include <wx/sizer.h>

#include "common/plugin/zemPageClassInfo.h"
#include "ids/zemIdLists.h"
#include "ui/page/zemGenericPage.h"
#include "unit/zemFlowComputer.h"
#include "zemFakeMainCallback.h"
#include "zemIdTestDictionary.h"
#include "zemTestSupport.h"

// Host services that remember the help topics asked for.
class zemHelpRecordingCallback : public zemFakeMainCallback
{
public:
    void HelpDisplay(wxString keyword) override { help.push_back(keyword); }
    std::vector<wxString> help;
};

// A unit with the built-in dictionary plus small ids of the test's own, a
// frame to put pages in, and host services with every right.
class zemPageTestUnit
{
public:
    zemPageTestUnit() : unit(new zemFlowComputer()), m_host(&host)
    {
        host.rights = 0xFFFFFFFFu;
        frame = new wxFrame(nullptr, wxID_ANY, "pages", wxDefaultPosition, wxSize(700, 500));
    }
    ~zemPageTestUnit()
    {
        // The pages go before the unit they point at; the frame itself waits for idle time.
        frame->DestroyChildren();
        frame->Destroy();
        unit->Release();
    }

    zemFCIdManager& Ids() { return *unit->GetIdManager(); }
    // Ids numbered above the built-in ones; `preset` puts it into PRST blocks.
    zemIdType* AddId(uint32_t number, const std::string& name, uint32_t type = ZEM_TYPE_DOUBLE, bool preset = true,
                     const uint32_t* choices = nullptr, uint32_t editWord = 0)
    {
        zemIdDefinition d = rows.Row(number, name, type);
        d.flagsLow = preset ? 0x3 : 0x2;
        d.editWord1 = editWord;
        if (choices)
        {
            d.displayFormat = 14;
            d.choiceTexts = choices;
        }
        return Add(d);
    }
    // An id whose row the test adjusts first.
    zemIdType* AddIdWith(uint32_t number, const std::string& name, const std::function<void(zemIdDefinition&)>& adjust)
    {
        zemIdDefinition d = rows.Row(number, name);
        d.flagsLow = 0x3;
        adjust(d);
        return Add(d);
    }
    zemIdType* Add(const zemIdDefinition& d)
    {
        Ids().AddId(d);
        Ids().GetIdLists().ClearIdListCache();
        return Ids().FindById(uint16_t(d.idNumber), 0);
    }

    zemHelpRecordingCallback host;
    zemFlowComputer* unit;
    wxFrame* frame;
    zemIdRows rows;

private:
    zemScopedMainCallback m_host;
};

// A generic page whose rows the test declares.
class zemTestGenericPage : public zemGenericPage
{
public:
    std::function<void(zemTestGenericPage&)> build;
    int valueChanged = 0;

    void BuildPage() override
    {
        if (build)
            build(*this);
    }
    void OnValueChanged() override { ++valueChanged; }
    std::vector<zemIdType*>& RebuildIds() { return m_rebuildIds; }
};

// A record of its own for a page; released with the holder.
struct zemTestRecord
{
    explicit zemTestRecord(int number, const wxString& className = "zemTestGenericPage", int value = 0)
        : info(CPageClassInfo::Create(number, nullptr, className, "Test page", wxBitmap(), wxString(), value, false))
    {
    }
    ~zemTestRecord() { info->Release(); }
    zemPageClassInfo* info;
};

// The record of a page class made by `factory`; released with the holder.
struct zemPageRecord
{
    zemPageRecord(int number, zemPageFactory factory, const wxString& className, const wxString& title)
        : info(CPageClassInfo::Create(number, factory, className, title, wxBitmap(), wxString(), 0, false))
    {
    }
    ~zemPageRecord() { info->Release(); }
    zemPageClassInfo* info;
};

// Hosts a page as the setup window does: unit, record, window, controls,
// read-only state, values; the frame shows it.
inline void zemHostPage(zemBasePage* page, zemPageTestUnit& t, zemPageClassInfo* info, bool readOnly = false)
{
    page->SetUnit(t.unit);
    page->SetClassInfo(info);
    page->CreatePageWindow(t.frame);
    page->CreateControls();
    page->SetReadOnly(readOnly);
    page->Extract();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(page, 1, wxEXPAND);
    t.frame->SetSizer(sizer);
    t.frame->Show();
    t.frame->Layout();
    wxYield();
}
