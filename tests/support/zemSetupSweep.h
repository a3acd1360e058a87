#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/odcombo.h>
#include <wx/textctrl.h>

#include "common/plugin/zemPageClassInfo.h"
#include "common/widgets/zemTreeListCtrl.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "ids/zemFCIdManager.h"
#include "pages/zemButtonFolderPage.h"
#include "setup/zemAlarmLogBlocks.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemCustomStatsBlock.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "setup/zemTextBlock.h"
#include "ui/page/zemPageList.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"
#include "zemCustomIdSeed.h"
#include "zemSetupWindowDriver.h"

// What the sweeps over every page of the setup window share: the walk over
// the pages, trees opened all the way down, a field edited as a user would,
// and setups in which every block changed. The plug-in's objects are reached
// by static casts on their known class (their type records are the
// plug-in's own).
namespace zemSetupSweep
{
// Something on the pages that show nothing without it: custom ids, a data
// log, an R/W buffer, a translation, a custom statistic and a calculation
// sheet. `added` takes more blocks made on the setup.
inline void SeedEveryPage(zemFlowComputer& unit, const std::function<void(zemSetupData&)>& added = {})
{
    zemSetupData& data = *unit.GetSetupData();
    zemSeedCustomIds(data, *unit.GetIdManager(), {"alpha", "beta", "gamma"});
    auto* log = static_cast<zemLogBlock*>(data.CreateBlock(zemMakeTag("LOGS")));
    log->reference = 0; // the slot the page opens with
    log->setupName = "Hourly";
    log->numberOfRecords = 10;
    log->ids.push_back(zemIdReference(44, 0));
    auto* buffer = static_cast<zemBuffersBlock*>(data.CreateBlock(zemMakeTag("RWBF")));
    buffer->SetBufferNumber(0);
    buffer->SetBufferName("Batches");
    auto* language = static_cast<zemTextBlock*>(data.CreateBlock(zemMakeTag("LANG")));
    language->SetLanguageName("Deutsch");
    auto* sheet = static_cast<zemCustomCalcBlock*>(data.CreateBlock(zemMakeTag("CCAL")));
    sheet->name = "Sweep";
    for (zemSetupBlock* block : std::initializer_list<zemSetupBlock*>{log, buffer, language, sheet})
        if (!data.AddBlock(block))
            delete block;
    if (!data.FindBlock(zemMakeTag("STAT")))
    {
        zemSetupBlock* made = data.CreateBlock(zemMakeTag("STAT"));
        if (made && !data.AddBlock(made))
            delete made;
    }
    if (auto* stats = dynamic_cast<zemCustomStatsBlock*>(data.FindBlock(zemMakeTag("STAT"))))
    {
        zemCustomStatItem item;
        item.input = zemIdReference(44, 0);
        item.discard = zemCustomStatItem::DISCARD_IF_ZERO;
        stats->GetItems().push_back(item);
    }
    // The levels of the alarm logs are stored only for a list with ids.
    for (uint32_t tag : {zemMakeTag("ALIS"), zemMakeTag("ADET")})
    {
        if (!data.FindBlock(tag))
        {
            zemSetupBlock* made = data.CreateBlock(tag);
            if (made && !data.AddBlock(made))
                delete made;
        }
        if (auto* alarms = dynamic_cast<zemAlarmLogBlock*>(data.FindBlock(tag)))
            if (alarms->GetIdCount() == 0 && alarms->GetSlotCount() > 0)
            {
                alarms->SetIdCount(1);
                alarms->SetId(0, 44);
            }
    }
    if (added)
        added(data);
}

// The page the root page of a tab shows for a selected record: the Hardware
// and Logging folders are button folders, every other tab a page list.
inline zemPage* ShownChild(zemSetupTabWnd* setupWnd, const wxString& tab)
{
    zemPage* root = setupWnd->GetCurrentPage();
    if (!root)
        return nullptr;
    if (tab == "Hardware" || tab == "Logging")
        return static_cast<zemButtonFolderPage*>(root)->GetChildPage();
    return static_cast<zemSetupWindowPage*>(root)->GetChildPage();
}

// Shows the page the root page of a tab shows anew without storing it
// first: what it shows then comes from the setup alone.
inline zemPage* ShowAgainUnstored(zemSetupTabWnd* setupWnd, const wxString& tab)
{
    zemPage* root = setupWnd->GetCurrentPage();
    if (!root)
        return nullptr;
    if (tab == "Hardware" || tab == "Logging")
    {
        auto* folder = static_cast<zemButtonFolderPage*>(root);
        zemPageClassInfo* shown = folder->GetChildRecord();
        folder->StoreAndDestroy(false);
        folder->SelectChild(shown);
    }
    else
    {
        auto* list = static_cast<zemSetupWindowPage*>(root);
        list->StoreAndDestroy(false);
        list->ShowChild();
    }
    zemSetupWindowDriver::Settle();
    return ShownChild(setupWnd, tab);
}

// The path of titles of every record of the shown tab that has a page, in
// the order the tree shows them.
inline std::vector<std::vector<wxString>> PagePaths(zemSetupTabWnd* setupWnd)
{
    std::vector<std::vector<wxString>> paths;
    std::vector<wxString> path;
    std::function<void(const std::vector<zemPageClassInfo*>&)> visit = [&](const std::vector<zemPageClassInfo*>& list) {
        for (zemPageClassInfo* info : list)
        {
            path.push_back(info->GetTitle());
            if (zemIsPageVisible(info) && info->GetFactory())
                paths.push_back(path);
            visit(info->GetChildren());
            path.pop_back();
        }
    };
    visit(setupWnd->GetPageInfos());
    return paths;
}

// The record of the shown tab at that path, looked up again: a read of the
// setup may rebuild the records.
inline zemPageClassInfo* RecordAt(zemSetupTabWnd* setupWnd, const std::vector<wxString>& path)
{
    std::vector<zemPageClassInfo*> list = setupWnd->GetPageInfos();
    zemPageClassInfo* found = nullptr;
    for (const wxString& title : path)
    {
        found = nullptr;
        for (zemPageClassInfo* info : list)
            if (info->GetTitle() == title)
                found = info;
        if (!found)
            return nullptr;
        list = found->GetChildren();
    }
    return found;
}

// Shows the page of that title of a root tab as a click in the tabs and the
// page tree does; the page shown, or null.
inline zemPage* ShowPage(zemSetupTabWnd* setupWnd, const wxString& tab, const wxString& title)
{
    auto* book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    if (!book || !zemSetupWindowDriver::ClickTab(book, tab))
        return nullptr;
    zemSetupWindowDriver::Settle();
    zemPageClassInfo* info = RecordAt(setupWnd, {title});
    if (!info)
        return nullptr;
    setupWnd->SelectPage(info);
    zemSetupWindowDriver::Settle();
    return ShownChild(setupWnd, tab);
}

inline wxString Joined(const std::vector<wxString>& path, const wxString& glue = " / ")
{
    wxString all;
    for (const wxString& title : path)
        all += (all.empty() ? wxString() : glue) + title;
    return all;
}

// Every tree list under the window (id, log and status-bit trees among them).
inline void FindTrees(wxWindow* window, std::vector<zemTreeListCtrl*>& trees)
{
    if (window->GetName() == "treelistctrl")
        trees.push_back(static_cast<zemTreeListCtrl*>(window));
    for (wxWindow* child : window->GetChildren())
        FindTrees(child, trees);
}

// Opens every branch of every tree under the window, as far as `limit` rows
// a tree; the number of trees.
inline int ExpandEveryTree(wxWindow* window, size_t limit = 20000)
{
    std::vector<zemTreeListCtrl*> trees;
    FindTrees(window, trees);
    for (zemTreeListCtrl* tree : trees)
    {
        const wxTreeItemId root = tree->GetRootItem();
        if (!root.IsOk())
            continue;
        size_t rows = 0;
        for (wxTreeItemId item = root; item.IsOk() && rows < limit; item = tree->GetNext(item), ++rows)
            if (tree->HasChildren(item) && !tree->IsExpanded(item) && (item != root || !tree->HasFlag(wxTR_HIDE_ROOT)))
                tree->Expand(item);
    }
    return int(trees.size());
}

// Draws the window and everything under it now, as the screen would.
inline void Paint(wxWindow* window)
{
    window->Refresh();
    window->Update();
    zemSetupWindowDriver::Settle();
}

// A list the user picks one entry of: combo boxes, owner-drawn ones and
// choices.
inline wxItemContainer* PickList(wxWindow* window)
{
    if (dynamic_cast<wxComboBox*>(window) || dynamic_cast<wxOwnerDrawnComboBox*>(window) ||
        dynamic_cast<wxChoice*>(window))
        return dynamic_cast<wxItemContainer*>(window);
    return nullptr;
}

// The event a list sends when the user picks an entry (a GTK combo box is
// a choice too, but sends the combo box's event).
inline wxEventType ListEvent(wxWindow* field)
{
    if (dynamic_cast<wxComboBox*>(field) || dynamic_cast<wxOwnerDrawnComboBox*>(field))
        return wxEVT_COMBOBOX;
    return wxEVT_CHOICE;
}

// The controls a user can change on a page, in window order.
inline void FindFieldsInOrder(wxWindow* window, std::vector<wxWindow*>& fields)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (!child->IsShown() || !child->IsEnabled())
            continue;
        if (child->GetName() == "treelistctrl")
            continue;
        auto* text = dynamic_cast<wxTextCtrl*>(child);
        wxItemContainer* list = PickList(child);
        if (list)
        {
            if (list->GetCount() > 1)
                fields.push_back(child);
        }
        else if (text && text->IsEditable() && !text->IsMultiLine())
            fields.push_back(child);
        else if (dynamic_cast<wxCheckBox*>(child))
            fields.push_back(child);
        else if (!text)
            FindFieldsInOrder(child, fields);
    }
}

// The controls a user can change on a page: text fields first, then check
// boxes, then lists (a list often chooses what the page shows), each kind in
// window order.
inline void FindFields(wxWindow* window, std::vector<wxWindow*>& fields)
{
    std::vector<wxWindow*> all;
    FindFieldsInOrder(window, all);
    auto rank = [](wxWindow* field) { return PickList(field) ? 2 : dynamic_cast<wxCheckBox*>(field) ? 1 : 0; };
    std::stable_sort(all.begin(), all.end(), [&](wxWindow* a, wxWindow* b) { return rank(a) < rank(b); });
    fields.insert(fields.end(), all.begin(), all.end());
}

// What a field shows, in words a test can compare.
inline wxString FieldValue(wxWindow* field)
{
    if (wxItemContainer* list = PickList(field))
        return list->GetStringSelection();
    if (auto* text = dynamic_cast<wxTextCtrl*>(field))
        return text->GetValue();
    if (auto* box = dynamic_cast<wxCheckBox*>(field))
        return box->GetValue() ? "ticked" : "not ticked";
    return wxString();
}

// A number one off the shown one, or another name: the changes tried on a
// text field, most likely first.
inline std::vector<wxString> TextCandidates(const wxString& shown)
{
    long number = 0;
    if (shown.ToLong(&number))
        return {wxString::Format("%ld", number + 1), wxString::Format("%ld", number - 1), "1", "2", "0"};
    double value = 0;
    if (shown.ToCDouble(&value))
        return {wxString::Format("%ld", long(value) + 1), "1", "0"};
    if (shown.empty())
        return {"Q", "1"};
    const wxUniChar last = shown.Last();
    return {shown.Left(shown.length() - 1) + (last == 'Q' ? wxString("R") : wxString("Q")), "1"};
}

// Changes the field as the user would (with the events the control sends);
// `attempt` picks one of the changes it offers. False when it has no such
// change.
inline bool ChangeField(wxWindow* field, size_t attempt)
{
    if (wxItemContainer* list = PickList(field))
    {
        const int count = int(list->GetCount());
        if (int(attempt) + 1 >= count)
            return false;
        const int from = list->GetSelection();
        int to = int(attempt);
        if (to >= from)
            ++to;
        list->SetSelection(to);
        wxCommandEvent event(ListEvent(field), field->GetId());
        event.SetEventObject(field);
        event.SetInt(to);
        event.SetString(list->GetString(unsigned(to)));
        field->GetEventHandler()->ProcessEvent(event);
        return true;
    }
    if (auto* text = dynamic_cast<wxTextCtrl*>(field))
    {
        const std::vector<wxString> candidates = TextCandidates(text->GetValue());
        if (attempt >= candidates.size())
            return false;
        text->SetValue(candidates[attempt]); // sends the text event
        return true;
    }
    if (auto* box = dynamic_cast<wxCheckBox*>(field))
    {
        if (attempt > 0)
            return false;
        box->SetValue(!box->GetValue());
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(box->GetValue() ? 1 : 0);
        box->GetEventHandler()->ProcessEvent(event);
        return true;
    }
    return false;
}

// Puts the field back to what it showed, with the events the control sends.
inline void RestoreField(wxWindow* field, const wxString& shown)
{
    if (wxItemContainer* list = PickList(field))
    {
        const int at = list->FindString(shown);
        if (at == wxNOT_FOUND || at == list->GetSelection())
            return;
        list->SetSelection(at);
        wxCommandEvent event(ListEvent(field), field->GetId());
        event.SetEventObject(field);
        event.SetInt(at);
        event.SetString(shown);
        field->GetEventHandler()->ProcessEvent(event);
    }
    else if (auto* text = dynamic_cast<wxTextCtrl*>(field))
    {
        if (text->GetValue() != shown)
            text->SetValue(shown);
    }
    else if (auto* box = dynamic_cast<wxCheckBox*>(field))
    {
        if (FieldValue(box) != shown)
            ChangeField(box, 0);
    }
}

// What each field of a page shows, to put back later.
using zemFieldValues = std::vector<std::pair<wxWindow*, wxString>>;
inline zemFieldValues FieldValues(wxWindow* page)
{
    std::vector<wxWindow*> fields;
    FindFields(page, fields);
    zemFieldValues values;
    for (wxWindow* field : fields)
        values.emplace_back(field, FieldValue(field));
    return values;
}

// The same values for the fields of a page built again, by their place:
// none when the page has other fields now.
inline zemFieldValues SameFieldsOf(wxWindow* page, const zemFieldValues& values)
{
    std::vector<wxWindow*> now;
    FindFields(page, now);
    zemFieldValues same;
    if (now.size() != values.size())
        return same;
    for (size_t i = 0; i < now.size(); ++i)
        same.emplace_back(now[i], values[i].second);
    return same;
}

// Puts back what the fields still on the page showed: the ticked boxes first
// (boxes that work as one choice untick the others), then the rest.
inline void RestoreFields(wxWindow* page, const zemFieldValues& values)
{
    std::vector<wxWindow*> now;
    FindFields(page, now);
    auto present = [&](wxWindow* field) { return std::find(now.begin(), now.end(), field) != now.end(); };
    for (const auto& value : values)
        if (present(value.first) && dynamic_cast<wxCheckBox*>(value.first) && value.second == "ticked")
            RestoreField(value.first, value.second);
    now.clear();
    FindFields(page, now);
    for (const auto& value : values)
        if (present(value.first) && FieldValue(value.first) != value.second)
            RestoreField(value.first, value.second);
}

// The bytes of every block changed, as another PC's upload would change
// them: in each block one byte of its payload is changed where a fresh block
// reads it and keeps the change in what it writes; the block's checksum and
// the image's are made right; the block keeps its size. `unchanged` gets the
// tags of blocks where no such byte was found.
inline std::vector<uint8_t> ChangeEveryBlock(const std::vector<uint8_t>& image, std::vector<wxString>* unchanged)
{
    std::vector<uint8_t> changed = image;
    if (image.size() < zemSetupData::FIRST_BLOCK_OFFSET + 8)
        return changed;
    auto be32 = [&](size_t at) {
        return uint32_t(changed[at]) << 24 | uint32_t(changed[at + 1]) << 16 | uint32_t(changed[at + 2]) << 8 |
               uint32_t(changed[at + 3]);
    };
    zemFlowComputer* scratch = new zemFlowComputer();
    if (!scratch->NewOffline(zemVersionNumber(0x00090000)))
    {
        scratch->Release();
        return changed;
    }
    zemSetupData& data = *scratch->GetSetupData();
    // The position, from the block's end, that changed a block of a tag last time.
    static std::map<uint32_t, uint32_t> served;
    // Each call starts from another bit, so that a change never undoes the
    // one before (the same byte is often changed twice running).
    static unsigned round = 0;
    const unsigned first = round++ % 3;
    for (int k = 0; k < zemSetupData::MAX_BLOCKS; ++k)
    {
        const size_t entry = zemSetupData::IMAGE_HEADER_SIZE + 8 * size_t(k);
        const uint32_t tag = zemTagFromBytes(&changed[entry]);
        if (tag == ZEM_TAG_END)
            break;
        if (tag == ZEM_TAG_NULL)
            continue;
        const uint32_t offset = be32(entry + 4);
        if (offset == 0 || offset + zemSetupBlock::HEADER_SIZE > changed.size())
            continue;
        const uint32_t size = be32(offset + 4);
        if (size <= zemSetupBlock::HEADER_SIZE || offset + size > changed.size())
            continue;
        // What a fresh block makes of the bytes: null when it refuses them.
        auto writtenBack = [&](const std::vector<uint8_t>& bytes, std::vector<uint8_t>& back) {
            zemSetupBlock* block = data.CreateBlock(tag);
            if (!block)
                return false;
            data.ClearError();
            bool read = block->ReadImage(bytes.data(), bytes.size()) && !data.GetLastError(nullptr, nullptr);
            if (read)
            {
                back.assign(block->GetCachedSize(), 0);
                const size_t queued = data.GetCrcFixupCount();
                block->WriteImage(back.data());
                data.DropCrcFixups(queued);
                back.erase(back.begin(), back.begin() + std::min<size_t>(back.size(), zemSetupBlock::HEADER_SIZE));
            }
            delete block;
            return read;
        };
        std::vector<uint8_t> original(changed.begin() + offset, changed.begin() + offset + size), before;
        bool done = false;
        // A position that served before first (counted from the block's
        // end), then the last bytes, where names and texts mostly lie, then
        // from the payload's start; the search is bounded.
        std::vector<uint32_t> positions;
        const auto known = served.find(tag);
        if (known != served.end() && known->second < size - zemSetupBlock::HEADER_SIZE)
            positions.push_back(size - 1 - known->second);
        for (uint32_t back = 0; back < 48 && back < size - zemSetupBlock::HEADER_SIZE; ++back)
            positions.push_back(size - 1 - back);
        for (uint32_t at = zemSetupBlock::HEADER_SIZE; at < size && positions.size() < 600; ++at)
            positions.push_back(at);
        if (writtenBack(original, before))
            for (size_t p = 0; p < positions.size() && !done; ++p)
                for (unsigned bit = 0; bit < 3; ++bit)
                {
                    const uint8_t flip = uint8_t(1u << ((first + bit) % 3));
                    const uint32_t at = positions[p];
                    std::vector<uint8_t> bytes = original, after;
                    bytes[at] ^= flip;
                    const uint32_t crc = zemSetupData::CalcCrc(bytes.data() + zemSetupBlock::HEADER_SIZE,
                                                               size - zemSetupBlock::HEADER_SIZE);
                    for (int i = 0; i < 4; ++i)
                        bytes[8 + i] = uint8_t(crc >> (24 - 8 * i));
                    // The block keeps the change: its own image differs too,
                    // at its size (a count made smaller would empty a list
                    // the next change needs).
                    if (!writtenBack(bytes, after) || after == before || after.size() != before.size())
                        continue;
                    std::copy(bytes.begin(), bytes.end(), changed.begin() + offset);
                    served[tag] = size - 1 - at;
                    done = true;
                    break;
                }
        if (!done && unchanged)
            unchanged->push_back(zemTagText(tag));
    }
    scratch->Release();
    // The image's own checksum, low byte first, over all but its last four bytes.
    const uint32_t total = be32(4);
    if (total >= 8 && total <= changed.size())
    {
        const uint32_t crc = zemSetupData::CalcCrc(changed.data(), total - 8);
        for (int i = 0; i < 4; ++i)
            changed[total - 4 + i] = uint8_t(crc >> (8 * i));
    }
    return changed;
}
} // namespace zemSetupSweep
