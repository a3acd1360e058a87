/*
 * Shows page records as a tree beside a container and runs one child page at a time: picking a row
 * validates and stores the old page, destroys it, then builds, loads and shows the new one. A
 * registry maps class names to the factories that make the pages. The tree releases the root
 * records it is given and keeps its rows in step with the records' visibility. zemGeneralPage
 * supplies such records from a fixed table, filtered by the user's rights and the unit's security
 * switches.
 */
#include "ui/page/zemPageList.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include <wx/laywin.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/wupdlock.h>

#include "common/plugin/zemMainCallback.h"
#include "common/widgets/zemOpenEditors.h"
#include "common/widgets/zemPageContainer.h"
#include "common/widgets/zemTreeDataPtr.h"
#include "common/zemCommon.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"

namespace
{
// A function-local static is built at the first call, so factories can be registered from static
// initialisers in other sources, whatever order those run in.
std::map<wxString, zemPageFactory>& Factories()
{
    static std::map<wxString, zemPageFactory> factories;
    return factories;
}

using zemPageData = zemTreeDataPtr<zemPageClassInfo*>;

// The tree shows the rows in this order. zemGeneralPageEntries picks out the numbers 25 and 27, so
// changing either here also drops its rights check.
const zemGeneralPageEntry kGeneralPages[] = {
    {"Unit Identification", 50, "zemUnitIdentificationPage", "tag.gif"},
    {"Date / Time", 5, "zemDateTimePage", "datetime.gif"},
    {"Translation", 6, "zemLanguagePage", "i18n2.gif"},
    {"Settings", 10, "zemGeneralSettingsPage", "switch.gif"},
    {"Meter Stats<br>variable frequency", 10, "zemVariableMeterStatsPage", "spanner.gif"},
    {"Calculation Code", 25, "zemCalcEditPage", "calc_code.gif"},
    {"Custom IDs", 85, "zemCustomIdPage", "CustomIDs.gif"},
    {"Custom Stats", 104, "zemCustomStatsPage", "CustomStats.gif"},
    {"FAT Check", 52, "zemFATCheckPage", "calc_code.gif"},
    {"Config Security", 27, "zemWindowsSecurityPage", "security.gif"},
    {"ID Report", 34, "zemIdReportPage", "id_report.gif"},
    {"Maintenance", 51, "zemMaintenancePage", "spanner.gif"},
    {"Formatting", 62, "zemIdFormatPage", "formatting.gif"},
    {"Custom Strings", 76, "zemCustomStringsPage", "strings.gif"},
    {"Min/Max IDs", 79, "zemMinMaxIDsPage", "minmax_ids.gif"},
    {"Watchdog", 84, "zemWatchDogPage", "watchdog.gif"},
};
} // namespace

void zemRegisterPageFactory(const wxString& className, zemPageFactory factory)
{
    // A second registration under the same name replaces the first.
    Factories()[className] = factory;
}

zemPageFactory zemFindPageFactory(const wxString& className)
{
    // Uses find because operator[] would add an empty entry for each unknown name.
    auto it = Factories().find(className);
    return it == Factories().end() ? nullptr : it->second;
}

void zemResetPageFactories()
{
    Factories().clear();
}

// One shared record, with page number 0 and no factory, stands in for a failed lookup, so
// FindPageById has something to return. The static owns it and gives it up through Release;
// callers only borrow it.
zemPageClassInfo* zemGetPlaceholderPageInfo()
{
    struct Release
    {
        void operator()(zemPageClassInfo* info) const { info->Release(); }
    };
    static std::unique_ptr<zemPageClassInfo, Release> placeholder(
        CPageClassInfo::Create(0, nullptr, wxString(), wxString(), wxBitmap(), wxString(), 0, true));
    return placeholder.get();
}

// A record is visible only when it and all its ancestors are checked, so a checked child of an
// unchecked folder stays hidden. Null gives false.
bool zemIsPageVisible(zemPageClassInfo* info)
{
    for (zemPageClassInfo* p = info; p; p = p->GetParent())
        if (!p->IsChecked())
            return false;
    return info != nullptr;
}

// Searches depth first: a record's whole subtree comes before its next sibling, and the first
// match wins if a number occurs twice.
zemPageClassInfo* zemFindPageInfo(const std::vector<zemPageClassInfo*>& roots, uint32_t pageKey)
{
    for (zemPageClassInfo* info : roots)
    {
        if (uint32_t(info->GetPageNumber()) == pageKey)
            return info;
        if (zemPageClassInfo* found = zemFindPageInfo(info->GetChildren(), pageKey))
            return found;
    }
    return nullptr;
}

std::vector<zemGeneralPageEntry> zemGeneralPageEntries(unsigned int rights, bool offline, uint8_t switches)
{
    const bool secured = (switches & (zemFlowComputer::SECURITY_SWITCH_A | zemFlowComputer::SECURITY_SWITCH_B)) != 0;
    std::vector<zemGeneralPageEntry> entries;
    for (const zemGeneralPageEntry& entry : kGeneralPages)
    {
        if (entry.pageNumber == 25 && !(rights & zemRIGHT_EDIT_SCRIPTS))
            continue;
        // Either switch alone makes the unit secured. Online with one switch set, the page is left
        // out even for a user with the right; offline, or with both switches clear, the right
        // alone decides.
        if (entry.pageNumber == 27 && !((offline || !secured) && (rights & zemRIGHT_EDIT_CONFIG_SECURITY)))
            continue;
        entries.push_back(entry);
    }
    return entries;
}

// ---------------------------------------------------------------------------

zemPageTreeCtrl::zemPageTreeCtrl(zemFlowComputer* /*unit*/, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, long style, const std::vector<zemPageClassInfo*>& roots)
    : zemTreeListCtrl(parent, id, pos, size, style, wxDefaultValidator, "treelistctrl"), m_roots(roots)
{
    m_images.reserve(101);
    m_items.reserve(101);
    AddColumn(wxString(), 100, wxALIGN_LEFT, -1, true, false);
    AssignImageList(new wxImageList(48, 48, true));
    const wxTreeItemId root = AddRoot("Root");
    for (zemPageClassInfo* info : m_roots)
    {
        // A hidden record is not descended into: its children get neither a row nor an Apply until
        // RefreshRecord walks them.
        info->Apply();
        if (zemIsPageVisible(info))
            AppendVisible(root, info);
    }
}

zemPageTreeCtrl::~zemPageTreeCtrl()
{
    // Items point at the records: they go first.
    DeleteRoot();
    // Only the roots are released here, so whoever passes records to the constructor must not
    // release them again.
    for (zemPageClassInfo* info : m_roots)
        info->Release();
}

void zemPageTreeCtrl::AppendVisible(const wxTreeItemId& parent, zemPageClassInfo* info)
{
    // An invalid previous item with first false makes AddItem append, which keeps the rows in
    // record order.
    const wxTreeItemId item = AddItem(parent, wxTreeItemId(), info, false);
    for (zemPageClassInfo* child : info->GetChildren())
    {
        child->Apply();
        if (zemIsPageVisible(child))
            AppendVisible(item, child);
    }
}

// Remembers one image index per record, also the -1 of a record without a usable icon, so a row
// that is deleted and added again does not grow the image list.
int zemPageTreeCtrl::ImageOf(zemPageClassInfo* info)
{
    auto it = m_images.find(info);
    if (it != m_images.end())
        return it->second;
    int index = -1;
    const wxBitmap icon = info->GetBitmap(48, 48);
    if (icon.IsOk())
        index = GetImageList()->Add(icon);
    m_images[info] = index;
    return index;
}

// Links both ways: the row's data leads to the record, and m_items leads from the record to its
// newest row. When first is true, previous is ignored.
wxTreeItemId zemPageTreeCtrl::AddItem(const wxTreeItemId& parent, const wxTreeItemId& previous, zemPageClassInfo* info,
                                      bool first)
{
    const int image = ImageOf(info);
    wxTreeItemId item;
    if (first)
        item = PrependItem(parent, info->GetTitle(), image, image, new zemPageData(info));
    else if (previous.IsOk())
        item = InsertItem(parent, previous, info->GetTitle(), image, image, new zemPageData(info));
    else
        item = AppendItem(parent, info->GetTitle(), image, image, new zemPageData(info));
    m_items[info] = item;
    return item;
}

// Measures all the records, hidden ones too, so the width still fits when RefreshPages shows more
// rows. The widest single line decides, each level below the roots adding one indent.
int zemPageTreeCtrl::GetBestWidth()
{
    int text = 0;
    std::function<void(const std::vector<zemPageClassInfo*>&, int)> measure =
        [&](const std::vector<zemPageClassInfo*>& records, int depth) {
            for (zemPageClassInfo* info : records)
            {
                wxString title = info->GetTitle();
                title.Replace("<BR>", "<br>");
                size_t start = 0;
                // The comparison admits start equal to the length, so an empty title, or one
                // ending in a break, gets one pass with an empty line and then leaves through the
                // failed find.
                while (start <= title.length())
                {
                    size_t end = title.find("<br>", start);
                    const wxString line = title.substr(start, end == wxString::npos ? wxString::npos : end - start);
                    text = std::max(text, depth * GetIndent() + GetTextExtent(line).x);
                    if (end == wxString::npos)
                        break;
                    // The break tag is four characters long: in the Meter Stats title it is found
                    // at 11, so the second line starts at 15.
                    start = end + 4;
                }
                measure(info->GetChildren(), depth + 1);
            }
        };
    measure(m_roots, 0);
    // Icon, the gaps beside it and the text, the border and a scroll bar.
    return GetIndent() + 48 + 8 + text + 8 + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
}

zemPageClassInfo* zemPageTreeCtrl::FindPageById(uint32_t pageKey)
{
    zemPageClassInfo* info = zemFindPageInfo(m_roots, pageKey);
    return info ? info : zemGetPlaceholderPageInfo();
}

// Does nothing for a record without a row, such as a hidden one or the placeholder. The change of
// page itself happens in the selection handlers of zemSetupWindowPage.
void zemPageTreeCtrl::SelectPage(zemPageClassInfo* info)
{
    const wxTreeItemId item = GetPageItem(info);
    if (item.IsOk())
        SelectItem(item, wxTreeItemId(), true);
}

zemPageClassInfo* zemPageTreeCtrl::GetItemPage(const wxTreeItemId& item) const
{
    auto* data = item.IsOk() ? dynamic_cast<zemPageData*>(GetItemData(item)) : nullptr;
    return data ? data->GetPtr() : nullptr;
}

wxTreeItemId zemPageTreeCtrl::GetPageItem(zemPageClassInfo* info) const
{
    auto it = m_items.find(info);
    // RefreshRecord deletes rows without erasing them from this map, so callers count on Get
    // giving an invalid id for a deleted row.
    return it == m_items.end() ? wxTreeItemId() : it->second.Get();
}

// Gives the record a row at its place among its siblings, first making rows for any ancestors that
// lack one. A record that already has a row keeps it.
wxTreeItemId zemPageTreeCtrl::EnsureItem(zemPageClassInfo* info)
{
    const wxTreeItemId item = GetPageItem(info);
    if (item.IsOk())
        return item;
    zemPageClassInfo* parent = info->GetParent();
    const wxTreeItemId parentItem = parent ? EnsureItem(parent) : GetRootItem();
    const std::vector<zemPageClassInfo*> siblings = parent ? parent->GetChildren() : m_roots;
    wxTreeItemId previous;
    // Finds the nearest earlier sibling that has a row. With siblings A, B and C and no row for B,
    // C goes after A; if none before it has a row, previous stays invalid and AddItem puts the
    // record first.
    for (zemPageClassInfo* sibling : siblings)
    {
        if (sibling == info)
            break;
        if (const wxTreeItemId row = GetPageItem(sibling); row.IsOk())
            previous = row;
    }
    return AddItem(parentItem, previous, info, !previous.IsOk());
}

void zemPageTreeCtrl::RefreshRecord(zemPageClassInfo* info)
{
    info->Apply();
    const bool visible = zemIsPageVisible(info);
    // Read as the state before this refresh, against the wanted state in visible: the tree is
    // touched only where the two differ.
    const bool shown = info->IsEnabled();
    if (!shown && visible)
        EnsureItem(info);
    else if (shown && !visible)
    {
        // Its rows and its children's read as gone.
        if (const wxTreeItemId item = GetPageItem(info); item.IsOk())
            Delete(item);
    }
    // Settled before the recursion, because the children's visibility test walks up through this
    // record.
    info->SetChecked(visible, false);
    for (zemPageClassInfo* child : info->GetChildren())
        RefreshRecord(child);
}

void zemPageTreeCtrl::RefreshPages()
{
    for (zemPageClassInfo* info : m_roots)
        RefreshRecord(info);
}

// ---------------------------------------------------------------------------

zemSetupWindowPage::zemSetupWindowPage()
{
    // Bound by id because these events climb from child windows: a tree or sash with another id
    // inside a child page does not set off these handlers.
    Bind(wxEVT_SASH_DRAGGED, &zemSetupWindowPage::OnSashDragged, this, ID_SASH);
    Bind(wxEVT_TREE_SEL_CHANGING, &zemSetupWindowPage::OnTreeSelChanging, this, ID_TREE);
    Bind(wxEVT_TREE_SEL_CHANGED, &zemSetupWindowPage::OnTreeSelChanged, this, ID_TREE);
}

zemSetupWindowPage::~zemSetupWindowPage()
{
    // Finds nothing left to do when BeforeDestroy has already run, since that clears m_child.
    StoreAndDestroy(false);
}

void zemSetupWindowPage::CreateControls()
{
    m_child = nullptr;
    m_childInfo = nullptr;
    // The tree made below releases the root records in its destructor.
    m_pageList = BuildPageList();
    m_sash = new wxSashLayoutWindow(this, ID_SASH, wxDefaultPosition, wxSize(200, 30),
                                    wxSW_3D | wxCLIP_CHILDREN | wxNO_BORDER, "layoutWindow");
    m_sash->SetDefaultSize(wxSize(200, 1000));
    m_sash->SetOrientation(wxLAYOUT_VERTICAL);
    m_sash->SetAlignment(wxLAYOUT_LEFT);
    m_sash->SetSashVisible(wxSASH_RIGHT, true);
    m_sash->SetExtraBorderSize(0);
    m_container = new zemPageContainer(this, true, true);
    // No header and one column across the whole width: titles are read whole.
    m_tree = new zemPageTreeCtrl(
        GetUnit(), m_sash, ID_TREE, wxDefaultPosition, wxDefaultSize,
        wxSUNKEN_BORDER | wxTR_HIDE_ROOT | wxTR_NO_LINES | zemTR_HIDE_HEADER | zemTR_SPAN_COLUMN, m_pageList);
    // The tree must exist before it can be measured, so the earlier 200 is provisional and now
    // serves as the minimum. The layout reads only the width of a vertical window docked left; the
    // height of 1000 has no effect.
    m_sash->SetDefaultSize(wxSize(std::max(200, m_tree->GetBestWidth()), 1000));
}

void zemSetupWindowPage::Extract()
{
    wxLogDebug("zemSetupWindowPage::Extract");
    // Cleared first, or selecting the row of the record last shown would count as no change. The
    // selection below is what brings up the first child, through OnTreeSelChanged and ShowChild.
    m_childInfo = nullptr;
    if (!m_tree)
        return;
    wxTreeItemIdValue cookie;
    const wxTreeItemId first = m_tree->GetFirstChild(m_tree->GetRootItem(), cookie);
    if (first.IsOk())
        m_tree->SelectItem(first, wxTreeItemId(), true);
}

// A missing or read-only child passes unasked, as there is nothing to store from it.
bool zemSetupWindowPage::ValidateChild()
{
    return !m_child || m_child->IsReadOnly() || m_child->Validate();
}

bool zemSetupWindowPage::Validate()
{
    return ValidateChild();
}

void zemSetupWindowPage::Store()
{
    if (m_child && !m_child->IsReadOnly())
        m_child->Store();
}

void zemSetupWindowPage::SetReadOnly(bool readOnly)
{
    // No banner here: the child pages show it, read-only too when the
    // folder is (zemIsPageLocked).
    zemBasePage::SetReadOnlyFlag(readOnly);
}

bool zemSetupWindowPage::CanPrint()
{
    return !m_child || m_child->CanPrint();
}

bool zemSetupWindowPage::HandleCommand(int command)
{
    return m_child && !m_child->IsReadOnly() && m_child->HandleCommand(command);
}

void zemSetupWindowPage::DoCommand(int command)
{
    if (m_child && !m_child->IsReadOnly())
        m_child->DoCommand(command);
}

int zemSetupWindowPage::GetCommandState()
{
    return m_child ? m_child->GetCommandState() : 0;
}

int zemSetupWindowPage::GetEditCommandState()
{
    if (!m_child)
        return 0;
    // A read-only child gets no commands from DoCommand, so its edit state is not asked for
    // either.
    return m_child->IsReadOnly() ? m_child->GetCommandState() : m_child->GetEditCommandState();
}

void zemSetupWindowPage::ShowHelp()
{
    if (m_child)
        m_child->ShowHelp();
}

void zemSetupWindowPage::BeforeDestroy()
{
    // Drops the child unstored: the host calls Store, which passes on to the child, before this
    // step.
    StoreAndDestroy(false);
}

void zemSetupWindowPage::DoLayout()
{
    // A size event can arrive before CreateControls has made the sash. Afterwards the sash takes
    // its width at the left and the container fills the rest.
    if (!m_sash)
        return;
    wxLayoutAlgorithm().LayoutWindow(this, m_container);
}

zemPageClassInfo* zemSetupWindowPage::FindPageInfo(uint32_t pageKey)
{
    return m_tree ? m_tree->FindPageById(pageKey) : zemGetPlaceholderPageInfo();
}

void zemSetupWindowPage::SelectPage(zemPageClassInfo* info)
{
    if (m_tree)
        m_tree->SelectPage(info);
}

std::vector<zemPageClassInfo*> zemSetupWindowPage::GetPageInfos()
{
    return m_tree ? m_tree->GetPageList() : std::vector<zemPageClassInfo*>();
}

void zemSetupWindowPage::RefreshPageTree()
{
    if (m_tree)
        m_tree->RefreshPages();
}

void zemSetupWindowPage::OnSashDragged(wxSashEvent& event)
{
    // Such a drag gives no width worth keeping, so the old one stays.
    if (event.GetDragStatus() == wxSASH_STATUS_OUT_OF_RANGE)
        return;
    m_sash->SetDefaultSize(wxSize(event.GetDragRect().width, 1000));
    DoLayout();
}

void zemSetupWindowPage::OnTreeSelChanging(wxTreeEvent& event)
{
    // The second test keeps a row without a record from matching a null m_childInfo.
    if (m_tree->GetItemPage(event.GetItem()) == m_childInfo && m_childInfo)
        event.Veto();
    if (!m_child)
        return;
    // Set before the check, so that a veto below leaves StoreAndDestroy still obliged to validate.
    m_needsValidation = true;
    // The tree changes the page before a cell editor's own close on losing
    // the focus: an edit still in one goes into the child before the check.
    zemCommitOpenEditors(m_child);
    if (!m_child->IsReadOnly() && !m_child->Validate())
    {
        event.Veto();
        return;
    }
    // Validated here; storing does not ask again.
    m_needsValidation = false;
}

void zemSetupWindowPage::OnTreeSelChanged(wxTreeEvent& event)
{
    if (!event.GetItem().IsOk())
    {
        event.Veto();
        return;
    }
    zemPageClassInfo* info = m_tree->GetItemPage(event.GetItem());
    if (info == m_childInfo)
        return;
    if (!StoreAndDestroy(true))
    {
        event.Veto();
        return;
    }
    // Moved on only once the old page is gone, so a refused change leaves it naming the page still
    // shown.
    m_childInfo = info;
    ShowChild();
}

// Returns false only when asked to store and the child fails validation; the child then stays as
// it is. On success m_needsValidation returns to true, so one check in OnTreeSelChanging covers
// one change of page and no more.
bool zemSetupWindowPage::StoreAndDestroy(bool store)
{
    if (!m_child)
    {
        m_needsValidation = true;
        return true;
    }
    wxLogDebug("zemSetupWindowPage::StoreAndDestroy");
    if (store && !m_child->IsReadOnly())
    {
        zemCommitOpenEditors(m_child);
        if (m_needsValidation && !ValidateChild())
            return false;
        m_child->Store();
    }
    zemPage* child = m_child;
    // Cleared before the teardown starts, so a call that comes back into this folder meanwhile
    // finds no child rather than a half-destroyed one.
    m_child = nullptr;
    child->BeforeDestroy();
    child->DestroyPage();
    m_needsValidation = true;
    return true;
}

void zemSetupWindowPage::ShowChild()
{
    if (!m_childInfo)
        return;
    // Holds back repainting until the child is loaded and laid out; it ends with the scope.
    wxWindowUpdateLocker frozen(this);
    // Assigned only after the page has loaded, so the folder reports no child during the load. It
    // stays null when the record has no factory.
    m_child = zemShowChildPage(m_childInfo, GetUnit(), m_container, this);
}

// A read-only folder locks all its pages; otherwise the unit's lock on the page number decides.
// Without a unit or a record that second test gives false.
bool zemIsPageLocked(zemFlowComputer* unit, zemPageClassInfo* info, zemPage* folder)
{
    if (folder && folder->IsReadOnly())
        return true;
    return unit && info && unit->IsItemLocked(uint32_t(info->GetPageNumber()));
}

zemBasePage* zemShowChildPage(zemPageClassInfo* info, zemFlowComputer* unit, zemPageContainer* container,
                              zemPage* folder)
{
    zemBasePage* page = zemCreatePageFor(info, unit, container);
    if (!page)
        return nullptr;
    auto load = [&] {
        // Read-only before it makes its controls and loads: a page that
        // stores or adds blocks while doing so must know it may not.
        const bool locked = zemIsPageLocked(unit, info, folder);
        page->PresetReadOnly(locked);
        page->CreateControls();
        // PresetReadOnly set only the flag. This call comes after CreateControls because
        // zemBasePage locks existing text fields and moves the page's sizer under the banner.
        page->SetReadOnly(locked);
        page->Extract();
    };
    // The lambda captures locals by reference, so it has to run before this function returns, and
    // the page must be loaded before it goes into the container.
    if (auto* window = dynamic_cast<zemSetupTabWnd*>(zemGetSetupWindowCallback(unit)))
        window->ShowUnedited(load);
    else
        load();
    container->SetPage(page);
    // Besides placing the controls, this settles which windows may take the focus, so it needs
    // them all made.
    page->Layout();
    return page;
}

// ---------------------------------------------------------------------------

std::vector<zemPageClassInfo*> zemGeneralPage::BuildPageList()
{
    zemMainCallback* host = zemGetMainCallback();
    zemFlowComputer* unit = GetUnit();
    // Without a host there are no rights, which leaves out pages 25 and 27. Without a unit the
    // list is built as for an offline, unsecured one.
    const unsigned int rights = host ? host->GetUserRights() : 0;
    const bool offline = !unit || unit->IsOffline();
    const uint8_t switches = unit ? unit->GetSecuritySwitches() : 0;
    std::vector<zemPageClassInfo*> records;
    for (const zemGeneralPageEntry& entry : zemGeneralPageEntries(rights, offline, switches))
    {
        wxBitmap icon;
        if (host)
            icon = *host->GetResourceBitmap(entry.icon);
        // The factory is looked up now, so it must be registered before the list is built. An
        // unknown class name gives a null factory: the page can still have a row, but choosing it
        // shows no page.
        records.push_back(CPageClassInfo::Create(entry.pageNumber, zemFindPageFactory(entry.className), entry.className,
                                                 zemTranslate(entry.title), icon, wxString(), 0, false));
    }
    return records;
}
