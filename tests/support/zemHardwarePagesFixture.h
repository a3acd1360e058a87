#pragma once

#include <vector>

#include "ids/zemFCIdManager.h"
#include "pages/hardware/zemHardwarePageSupport.h"
#include "pages/zemPageSupport.h"
#include "setup/zemHardwareBlock.h"
#include "setup/zemModbusMasterBase.h"
#include "setup/zemSetupTag.h"
#include "zemGeneralPagesFixture.h"

// The General pages' fixture with the HARD block's stage at hand and a
// report's cells read back as rows.
class zemHardwarePagesFixture : public zemGeneralPagesFixture
{
protected:
    // The setup's HARD block as it is now, added with its defaults when missing.
    zemHardwareStage& Stage()
    {
        zemSetupBlock* block = zemFindOrAddBlock(t->unit, zemMakeTag("HARD"));
        return *static_cast<zemHardwareBlock*>(block)->GetStage();
    }
    zemFCIdManager& Ids() { return *t->unit->GetIdManager(); }
    // A Siemens Maxum II master polling id 9 after 42 seconds; its template
    // (a small one of the test's own) names both, so the script carries them.
    void MakeChromatMaster(zemModbusMasterBase& master)
    {
        t->host.resources["lua/mbma_chromat_siemens_maxum2.lua"] =
            "function run()\n\tzem.sleep(1000 * CHROMAT_DELAY)\n\tpoll(CHROMAT_ID)\nend\n";
        master.SetMasterType("SiemensMaxumII");
        master.SetParameterInt("CHROMAT_ID", 9);
        master.SetParameterInt("CHROMAT_DELAY", 42);
        master.UpdateScript();
    }
    // The setup read from its own image, as from a unit: the first read gives
    // every block the checksum it was read with; each later one replaces and
    // frees the blocks whose bytes changed since, as a new read of a unit
    // (and the one that follows an upload) does.
    void ReadSetupBack()
    {
        uint32_t size = 0;
        uint8_t* image = Current().BuildImage(&size);
        ASSERT_NE(image, nullptr);
        if (!m_readBack)
            Current().DeleteAllBlocks();
        m_readBack = true;
        Current().ReadTheSetup(image, size, false);
        free(image);
        EXPECT_FALSE(Current().GetLastError(nullptr, nullptr));
    }
    // A process value the choosers offer (flags word bits as given).
    zemIdType* AddChoosable(uint32_t number, const std::string& name, uint32_t flags)
    {
        return t->AddIdWith(number, name, [flags](zemIdDefinition& d) { d.flagsLow = 0x3 | flags; });
    }
    template <class Page> static std::vector<std::vector<wxString>> Printed(Page* page) { return PrintedRows(page); }
    // A page built only for printing, as the setup's printout builds it.
    template <class Page> Page* HostForPrinting(int number, const wxString& className, const wxString& title, int value)
    {
        records.emplace_back(
            CPageClassInfo::Create(number, &Page::Create, className, title, wxBitmap(), wxString(), value, false));
        auto* page = static_cast<Page*>(Page::Create());
        page->SetUnit(t->unit);
        page->SetClassInfo(records.back().get());
        page->SetPrinting();
        page->CreatePageWindow(t->frame);
        page->CreateControls();
        page->Extract();
        return page;
    }
    // Whether the page's printout holds that text, as markup or plain text.
    template <class Page> static bool PrintsText(Page* page, const wxString& text)
    {
        std::unique_ptr<zemReport, void (*)(zemReport*)> report(zemReport::Create(), &zemReport::Delete);
        page->Print(report.get(), nullptr);
        for (int i = 0; i < report->GetElementCount(); ++i)
            if (report->GetElement(i).text == text)
                return true;
        return false;
    }

private:
    bool m_readBack = false;
};
