#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

class wxProgressDialog;
class wxStaticText;
class zemFlowComputer;
class zemPageClassInfo;
class zemPrintable;
class zemReport;
class zemSetupBlock;
class zemUnit;

// How a page reaches the page tree of its setup window. Every page carries it
// with empty defaults; page lists and the setup window answer for real.
// Slot order: destructor, FindPageInfo, SelectPage, GetPageInfos, RefreshPageTree.
class zemSetupWindowCallback
{
public:
    virtual ~zemSetupWindowCallback() {}
    // The record of the page with that key (not owned by the caller).
    virtual zemPageClassInfo* FindPageInfo(uint32_t pageKey) = 0;
    virtual void SelectPage(zemPageClassInfo* info) = 0;
    // A copy of the root records; the records stay the tree's.
    virtual std::vector<zemPageClassInfo*> GetPageInfos() = 0;
    // Re-evaluates which pages are shown after their states changed.
    virtual void RefreshPageTree() = 0;
};

// The setup window part of a unit's setup window, or null.
zemSetupWindowCallback* zemGetSetupWindowCallback(zemUnit* unit);

// Every setup page as the hosting code sees it. The host creates a page with
// its record's factory (no window yet), then SetUnit, SetClassInfo, creates the
// window, CreateControls, SetReadOnly and Extract; on leaving it asks Validate
// (not for a read-only page), Store (never for a read-only page),
// BeforeDestroy, and destroys the page. Slot order of the operations below
// is fixed; append only.
class zemPage : public wxPanel, public zemSetupWindowCallback
{
public:
    virtual void SetUnit(zemFlowComputer* unit) = 0;
    virtual zemFlowComputer* GetUnit() = 0;
    virtual void SetClassInfo(zemPageClassInfo* info) = 0;
    // The page's record; wxWidgets' type information stays reachable as const.
    using wxPanel::GetClassInfo;
    virtual zemPageClassInfo* GetClassInfo() = 0;
    virtual void CreateControls() = 0;
    virtual void DestroyPage() = 0;
    virtual wxSize GetMinPageSize() = 0;
    virtual void BeforeDestroy() = 0;
    virtual void Extract() = 0;
    virtual void Store() = 0;
    // False keeps the user on the page; the page tells the user why.
    virtual bool Validate() override = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    virtual bool IsReadOnly() = 0;
    // The report and the dialog stay the caller's; the dialog may be null.
    virtual void Print(zemReport* report, wxProgressDialog* progress) = 0;
    virtual bool CanPrint() = 0;
    virtual bool HandleCommand(int command) = 0;
    virtual int GetCommandState() = 0;
    virtual int GetEditCommandState() = 0;
    virtual void DoCommand(int command) = 0;
    // Marks a page built only for printing; there is no way back.
    virtual void SetPrinting() = 0;
    virtual bool IsPrinting() = 0;
    virtual void ShowHelp() = 0;
};

// The base every concrete page derives from: harmless defaults, the read-only
// banner, the help topic and the layout rule of printing pages. The unit, the
// record and the print owner are not owned.
class zemBasePage : public zemPage
{
public:
    static const char* const READ_ONLY_TEXT;

    zemBasePage();
    ~zemBasePage() override;

    // The window step of the lifecycle: a child of `parent` with id -1,
    // tab traversal and the standard panel name.
    bool CreatePageWindow(wxWindow* parent);

    void SetUnit(zemFlowComputer* unit) override { m_unit = unit; }
    zemFlowComputer* GetUnit() override { return m_unit; }
    void SetClassInfo(zemPageClassInfo* info) override { m_classInfo = info; }
    zemPageClassInfo* GetClassInfo() override { return m_classInfo; }
    void CreateControls() override {}
    void DestroyPage() override;
    wxSize GetMinPageSize() override { return wxSize(0, 0); }
    void BeforeDestroy() override {}
    void Extract() override {}
    void Store() override {}
    bool Validate() override { return true; }
    void SetReadOnly(bool readOnly) override;
    // A page built for printing is read-only too: it never stores.
    bool IsReadOnly() override { return m_readOnly || m_printing; }
    void Print(zemReport*, wxProgressDialog*) override {}
    bool CanPrint() override { return false; }
    bool HandleCommand(int) override { return false; }
    int GetCommandState() override { return 0; }
    int GetEditCommandState() override { return 0; }
    void DoCommand(int) override {}
    void SetPrinting() override { m_printing = true; }
    bool IsPrinting() override { return m_printing; }
    void ShowHelp() override;

    zemPageClassInfo* FindPageInfo(uint32_t) override { return nullptr; }
    void SelectPage(zemPageClassInfo*) override {}
    std::vector<zemPageClassInfo*> GetPageInfos() override { return {}; }
    void RefreshPageTree() override {}

    virtual void DoLayout();
    virtual void SetLastFocus(wxChildFocusEvent& event);

    // The read-only state a host knows before the page makes its controls,
    // so that nothing the page does before SetReadOnly changes the setup.
    void PresetReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // The block of that tag that the page shows and stores, looked up anew at
    // every call: a read of the setup replaces blocks. A page that may change
    // the setup adds the block with its defaults when the setup has none; a
    // read-only or printed page adds nothing and shows a default block of its
    // own. Null without a setup, or when a full setup cannot take the block.
    zemSetupBlock* PageBlock(uint32_t tag);

    void SetPrintOwner(zemPrintable* owner) { m_printOwner = owner; }
    zemPrintable* GetPrintOwner() const { return m_printOwner; }

    // A page built for printing never lays itself out.
    bool Layout() override;
    wxWindow* GetLastFocusedChild() const { return m_lastFocus; }
    wxStaticText* GetReadOnlyBanner() const { return m_banner; }

protected:
    // The flag alone, without the banner (folder pages).
    void SetReadOnlyFlag(bool readOnly) { m_readOnly = readOnly; }

private:
    void OnSize(wxSizeEvent& event);
    // A read-only page's text fields take no typing, those made later too;
    // the fields it locked take typing again when it may edit.
    void LockTyping(wxWindow* from, bool locked);
    void OnWindowCreated(wxWindowCreateEvent& event);
    // Tab and Shift+Tab walk the page in reading order (zemPageFocus.h).
    void OnCharHook(wxKeyEvent& event);

    zemFlowComputer* m_unit = nullptr;
    zemPrintable* m_printOwner = nullptr;
    zemPageClassInfo* m_classInfo = nullptr;
    bool m_readOnly = false;
    bool m_printing = false;
    // The defaults a read-only page shows for blocks the setup lacks.
    std::vector<std::unique_ptr<zemSetupBlock>> m_defaultBlocks;
    // Weak: a rebuild of the page deletes its windows, the banner with them.
    wxWeakRef<wxStaticText> m_banner;
    wxWeakRef<wxWindow> m_lastFocus;
    std::vector<wxWeakRef<wxWindow>> m_lockedFields;
};

// The host's steps up to the window: a new page of the record's class with
// the unit and the record, its window a child of `parent`. Null when the
// record has no factory. The caller destroys the page (DestroyPage).
zemBasePage* zemCreatePageFor(zemPageClassInfo* info, zemFlowComputer* unit, wxWindow* parent);
