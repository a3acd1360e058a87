#pragma once

#include <map>
#include <unordered_map>
#include <vector>

#include "ui/page/zemPageList.h"
#include "ui/setupwindow/zemPageView.h"

class wxCommandEvent;
class wxToggleButton;
class zemPageContainer;

// A folder of the setup window shown as a row of toggle buttons, one per
// child page the unit's configuration security does not hide, over the one
// child shown. A child is stored (after it validated) and destroyed before
// the next one is made. The folder edits nothing itself; the setup window's
// page operations reach the child. A read-only folder shows no banner, and
// every child opens read-only with its own (zemIsPageLocked). Children are
// found by class name, so a child whose class is not built yet has a button
// that shows nothing. A child's view (zemPageViewKeeper) outlives it as the
// folder's does, so it comes back with the child while the setup window lives.
class zemButtonFolderPage : public zemBasePage, public zemPageWithList, public zemPageViewKeeper
{
public:
    static constexpr int ID_FIRST_BUTTON = 6000;
    static constexpr int ID_LAST_BUTTON = 6010;

    ~zemButtonFolderPage() override;

    void CreateControls() override;
    void BeforeDestroy() override { StoreAndDestroy(false); }
    void Extract() override;
    void Store() override;
    bool Validate() override { return ValidateChild(); }
    void SetReadOnly(bool readOnly) override { SetReadOnlyFlag(readOnly); }
    void Print(zemReport*, wxProgressDialog*) override {}
    bool CanPrint() override { return !m_child || m_child->CanPrint(); }
    bool HandleCommand(int command) override;
    int GetCommandState() override { return m_child ? m_child->GetCommandState() : 0; }
    int GetEditCommandState() override;
    void DoCommand(int command) override;

    zemPageClassInfo* FindPageInfo(uint32_t pageNumber) override;
    // Asked from outside the folder: the shown child is left as a click
    // leaves it, so that no second child is made beside it. A child the
    // unit's security hides is never shown.
    void SelectPage(zemPageClassInfo* info) override;
    std::vector<zemPageClassInfo*> GetPageInfos() override { return m_children; }
    void RefreshPageTree() override {}

    wxString SaveView() override;
    void RestoreView(const wxString& view) override;

    // Ends the shown child; false when it refused to be left.
    bool StoreAndDestroy(bool store);
    bool ValidateChild() { return !m_child || m_child->IsReadOnly() || m_child->Validate(); }
    // The step once the shown child is gone: presses the record's button and
    // shows it; none puts the shown child's button back down.
    void SelectChild(zemPageClassInfo* info);

    zemPage* GetChildPage() const override { return m_child; }
    zemPageClassInfo* GetChildRecord() const { return m_childInfo; }
    const std::vector<wxToggleButton*>& GetButtons() const { return m_buttons; }
    zemPageContainer* GetContainer() const { return m_container; }

protected:
    // `name` heads the folder's debug messages.
    explicit zemButtonFolderPage(const char* name);

private:
    void ShowChild();
    void KeepChildView();
    void ReleaseChildren();
    void OnToggleButton(wxCommandEvent& event);

    const char* m_name;
    std::vector<zemPageClassInfo*> m_children;
    std::vector<wxToggleButton*> m_buttons;
    std::unordered_map<zemPageClassInfo*, wxToggleButton*> m_buttonOf;
    zemPageClassInfo* m_childInfo = nullptr;
    zemPage* m_child = nullptr;
    zemPageContainer* m_container = nullptr;
    // Each child's view by its record's key.
    std::map<wxString, wxString> m_childViews;
};
