#pragma once

#include <vector>

#include <wx/string.h>

class wxProgressDialog;
class wxWindow;
class zemFlowComputer;
class zemPageClassInfo;
class zemReport;

// One part of a printed setup: a title page, the contents, or a setup page
// (which may expand into the pages of its list). Parts are ticked in the
// print selection tree; the report run writes the ticked ones in order.
// The class record, the parent, the unit and the window are not owned.
class zemPrintable
{
public:
    explicit zemPrintable(zemPrintable* parent = nullptr) : m_parent(parent) {}
    virtual ~zemPrintable() = default;
    zemPrintable(const zemPrintable&) = delete;
    zemPrintable& operator=(const zemPrintable&) = delete;

    // Whether the part could be printed at all.
    virtual bool IsEnabled() { return true; }
    // Whether the report run writes the part.
    virtual bool IsSelected() { return m_selected; }
    // The part's numbered heading and contents entry.
    virtual void AddTocEntry(zemReport* report);
    // The progress dialog may be null.
    virtual void WriteContent(zemReport*, wxProgressDialog*) {}
    // The part's sub-parts in order; they stay the part's.
    virtual std::vector<zemPrintable*> Expand() { return {}; }
    virtual wxString GetCaption() = 0;

    void SetClassInfo(zemPageClassInfo* info) { m_classInfo = info; }
    zemPageClassInfo* GetClassInfo() const { return m_classInfo; }
    zemPrintable* GetParent() const { return m_parent; }
    void SetUnit(zemFlowComputer* unit) { m_unit = unit; }
    zemFlowComputer* GetUnit() const { return m_unit; }
    void SetParentWindow(wxWindow* window) { m_window = window; }
    wxWindow* GetParentWindow() const { return m_window; }
    void SetSelected(bool selected) { m_selected = selected; }
    bool GetTick() const { return m_selected; }

    // Unique among the parts alive in one report run; pages file their own
    // headings under it.
    wxString MakeAnchor() const;
    // Empty for a top-level part.
    wxString GetParentAnchor() const;

private:
    zemPageClassInfo* m_classInfo = nullptr;
    zemPrintable* m_parent;
    zemFlowComputer* m_unit = nullptr;
    wxWindow* m_window = nullptr;
    bool m_selected = false;
};

// One setup page: built without being shown, filled from the setup, printed
// into the report and destroyed again. Its sub-parts are the pages of its
// record's children.
class zemPrintableSetupPage : public zemPrintable
{
public:
    using zemPrintable::zemPrintable;
    // Deletes the sub-parts and releases the records made for them.
    ~zemPrintableSetupPage() override;

    // False when the page is switched off or cannot print.
    bool IsEnabled() override;
    bool IsSelected() override { return GetTick() && IsEnabled(); }
    void WriteContent(zemReport* report, wxProgressDialog* progress) override;
    std::vector<zemPrintable*> Expand() override;
    wxString GetCaption() override;

protected:
    // One ticked sub-part per record, with this part's unit and window.
    void MakeSubParts(const std::vector<zemPageClassInfo*>& records);

    std::vector<zemPrintable*> m_subParts;
    // Records a page list built for its sub-parts.
    std::vector<zemPageClassInfo*> m_ownRecords;
};

// A setup page that owns a list of pages; its sub-parts are the pages of
// that list.
class zemPrintableSetupPageList : public zemPrintableSetupPage
{
public:
    using zemPrintableSetupPage::zemPrintableSetupPage;
    std::vector<zemPrintable*> Expand() override;
};

class zemPrintTitlePage : public zemPrintable
{
public:
    void AddTocEntry(zemReport*) override {}
    void WriteContent(zemReport* report, wxProgressDialog* progress) override;
    wxString GetCaption() override;
};

// The heading "Table of contents" and the place where the report expands it.
class zemPrintContentsPage : public zemPrintable
{
public:
    void AddTocEntry(zemReport* report) override;
    void WriteContent(zemReport* report, wxProgressDialog* progress) override;
    wxString GetCaption() override;
};

// A page title as one line of print: its line breaks ("<br>") become spaces.
wxString zemPrintedTitle(const wxString& title);

// Writes the selected parts of `shown` in order: heading, content, and a page
// break after every part without sub-parts. `progress` may be null.
void zemWritePrintableParts(zemReport* report, const std::vector<zemPrintable*>& shown, wxProgressDialog* progress);
