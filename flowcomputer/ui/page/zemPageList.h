#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "common/plugin/zemPageClassInfo.h"
#include "common/widgets/zemTreeListCtrl.h"
#include "ui/page/zemPage.h"

class wxSashLayoutWindow;
class wxSashEvent;
class zemPageContainer;

// A page that owns a list of child pages.
class zemPageWithList
{
public:
    virtual ~zemPageWithList() {}
    // New records in display order; the caller owns them.
    virtual std::vector<zemPageClassInfo*> BuildPageList() = 0;
    // The child page shown now, or null.
    virtual zemPage* GetChildPage() const = 0;
};

// Page classes of other subsystems register their factory under their class
// name; page lists take the factory from here, so a list names its pages
// without linking their code. A record whose class has no factory yet is
// listed and shows nothing when selected.
void zemRegisterPageFactory(const wxString& className, zemPageFactory factory);
zemPageFactory zemFindPageFactory(const wxString& className);
void zemResetPageFactories();

// The record answered for a key that no record of a tree has: page number 0,
// no factory, switched off. One for the whole plug-in, never released by callers.
zemPageClassInfo* zemGetPlaceholderPageInfo();

// A record is visible when it and all its ancestors are switched on.
bool zemIsPageVisible(zemPageClassInfo* info);
// Depth first, the record before its children; null when none has the key.
zemPageClassInfo* zemFindPageInfo(const std::vector<zemPageClassInfo*>& roots, uint32_t pageKey);

// One entry of the General list before it becomes a record.
struct zemGeneralPageEntry
{
    const char* title;
    int pageNumber;
    const char* className;
    const char* icon;
};
// Right bits that decide which General pages a user gets.
constexpr unsigned int zemRIGHT_EDIT_SCRIPTS = 0x2000;
constexpr unsigned int zemRIGHT_EDIT_CONFIG_SECURITY = 0x20;
// The General pages a user with these rights gets for a unit in this state
// (`switches` is the unit's stored security-switch byte).
std::vector<zemGeneralPageEntry> zemGeneralPageEntries(unsigned int rights, bool offline, uint8_t switches);

// The tree of page records beside a folder page. It owns the root records
// (and through them their children) and releases them when it goes.
class zemPageTreeCtrl : public zemTreeListCtrl
{
public:
    zemPageTreeCtrl(zemFlowComputer* unit, wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                    long style, const std::vector<zemPageClassInfo*>& roots);
    ~zemPageTreeCtrl() override;

    // Never null: the placeholder record for a key no record has.
    zemPageClassInfo* FindPageById(uint32_t pageKey);
    // Nothing for a record without an item.
    void SelectPage(zemPageClassInfo* info);
    std::vector<zemPageClassInfo*> GetPageList() const { return m_roots; }
    zemPageClassInfo* GetItemPage(const wxTreeItemId& item) const;
    wxTreeItemId GetPageItem(zemPageClassInfo* info) const;
    // Brings the shown items in line with the records' switched-on states.
    void RefreshPages();
    // The width that shows every title whole, beside its icon; a line break
    // of a title ("<br>") starts a line of its own.
    int GetBestWidth();

private:
    void AppendVisible(const wxTreeItemId& parent, zemPageClassInfo* info);
    wxTreeItemId AddItem(const wxTreeItemId& parent, const wxTreeItemId& previous, zemPageClassInfo* info, bool first);
    wxTreeItemId EnsureItem(zemPageClassInfo* info);
    void RefreshRecord(zemPageClassInfo* info);
    int ImageOf(zemPageClassInfo* info);

    std::vector<zemPageClassInfo*> m_roots;
    std::unordered_map<zemPageClassInfo*, int> m_images;
    // A page's row; reads as gone once the row is deleted.
    std::unordered_map<zemPageClassInfo*, zemTreeItemRef> m_items;
};

// Whether the page of the record opens read-only: when the folder it opens
// in is read-only (a locked or printed folder locks every page below it,
// whatever their own security entries say), or when the unit's security
// locks the record's page number. `folder` is null for a root page. The one
// rule of the setup window, its folders and theirs.
bool zemIsPageLocked(zemFlowComputer* unit, zemPageClassInfo* info, zemPage* folder);

// The child step of a folder page: a page of the record's class shown in
// the container, given its read-only state (zemIsPageLocked in `folder`),
// then loaded. Null when the record's class is not built yet. The folder
// destroys it (DestroyPage).
zemBasePage* zemShowChildPage(zemPageClassInfo* info, zemFlowComputer* unit, zemPageContainer* container,
                              zemPage* folder);

// A folder page: the tree of its child pages beside the one child page on
// display. The child is created when selected and destroyed, after it was
// validated and stored, when another one is selected.
class zemSetupWindowPage : public zemBasePage, public zemPageWithList
{
public:
    enum
    {
        ID_SASH = 6002,
        ID_TREE = 6004,
    };

    zemSetupWindowPage();
    ~zemSetupWindowPage() override;

    std::vector<zemPageClassInfo*> BuildPageList() override { return {}; }

    void CreateControls() override;
    void Extract() override;
    bool Validate() override;
    void Store() override;
    void SetReadOnly(bool readOnly) override;
    void Print(zemReport*, wxProgressDialog*) override {}
    bool CanPrint() override;
    bool HandleCommand(int command) override;
    void DoCommand(int command) override;
    int GetCommandState() override;
    int GetEditCommandState() override;
    void ShowHelp() override;
    void BeforeDestroy() override;
    void DoLayout() override;

    zemPageClassInfo* FindPageInfo(uint32_t pageKey) override;
    void SelectPage(zemPageClassInfo* info) override;
    std::vector<zemPageClassInfo*> GetPageInfos() override;
    void RefreshPageTree() override;

    // Ends the child page; false when it refused to be left.
    bool StoreAndDestroy(bool store);
    void ShowChild();
    bool ValidateChild();

    zemPage* GetChildPage() const override { return m_child; }
    zemPageTreeCtrl* GetPageTree() const { return m_tree; }

private:
    void OnSashDragged(wxSashEvent& event);
    void OnTreeSelChanging(wxTreeEvent& event);
    void OnTreeSelChanged(wxTreeEvent& event);

    wxSashLayoutWindow* m_sash = nullptr;
    zemPageTreeCtrl* m_tree = nullptr;
    zemPage* m_child = nullptr;
    zemPageClassInfo* m_childInfo = nullptr;
    zemPageContainer* m_container = nullptr;
    std::vector<zemPageClassInfo*> m_pageList;
    bool m_needsValidation = true;
};

// The "General" folder.
class zemGeneralPage : public zemSetupWindowPage
{
public:
    static zemBasePage* Create() { return new zemGeneralPage(); }
    std::vector<zemPageClassInfo*> BuildPageList() override;
};
