#pragma once

#include <unordered_map>
#include <vector>

#include "ui/zemPage.h"
#include "ui/zemPageList.h"

class wxToggleButton;
class zemPageContainer;

// The "Logging" folder: a toggle button per logging page the unit's
// security does not hide, and below them the one page whose button is
// down. A page is stored (after it validated) and destroyed before the
// next one is made. Pages are found by class name, so a page whose class
// is not built yet has a button that shows nothing.
class zemLoggingTab : public zemBasePage, public zemPageWithList
{
public:
    static constexpr int ID_FIRST_BUTTON = 6000;
    static constexpr int ID_LAST_BUTTON = 6010;
    static zemBasePage* Create() { return new zemLoggingTab(); }

    zemLoggingTab();
    ~zemLoggingTab() override;

    std::vector<zemPageClassInfo*> BuildPageList() override;

    void CreateControls() override;
    void Extract() override;
    void Store() override;
    bool Validate() override;
    void SetReadOnly(bool readOnly) override;
    void Print(zemReport*, wxProgressDialog*) override {}
    bool CanPrint() override { return !m_child || m_child->CanPrint(); }
    bool HandleCommand(int command) override;
    int GetCommandState() override;
    int GetEditCommandState() override;
    void DoCommand(int command) override;
    void BeforeDestroy() override;

    zemPageClassInfo* FindPageInfo(uint32_t pageKey) override;
    void SelectPage(zemPageClassInfo* info) override;
    std::vector<zemPageClassInfo*> GetPageInfos() override { return m_pageList; }
    void RefreshPageTree() override {}

    // False when the child refused to be left; it then stays.
    bool StoreAndDestroy(bool store);
    bool ValidateChild();
    // The buttons' step once the shown page is gone: the record's button
    // down and its page shown; null puts the shown page's button back down.
    void SelectRecord(zemPageClassInfo* info);
    void ShowChild();

    zemPage* GetChildPage() const { return m_child; }
    zemPageClassInfo* GetCurrentRecord() const { return m_current; }
    wxToggleButton* GetButton(zemPageClassInfo* info) const;
    const std::vector<wxToggleButton*>& GetButtons() const { return m_buttons; }
    zemPageContainer* GetContainer() const { return m_container; }

private:
    void OnPageButton(wxCommandEvent& event);
    void ReleaseRecords();

    std::vector<zemPageClassInfo*> m_pageList;
    std::vector<wxToggleButton*> m_buttons;
    std::unordered_map<zemPageClassInfo*, wxToggleButton*> m_buttonOf;
    zemPageClassInfo* m_current = nullptr;
    zemPage* m_child = nullptr;
    zemPageContainer* m_container = nullptr;
};
