#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/string.h>

#include "common/plugin/zemExport.h"

class zemBasePage;

// Makes a new page object of one page class; its window is created later.
typedef zemBasePage* (*zemPageFactory)();

// One page of a setup window's page tree, before the page exists.
// Slot order is part of the plug-in ABI; append only.
class ZEM_INTERFACE zemPageClassInfo
{
public:
    virtual ~zemPageClassInfo() {}             // 0
    virtual void Release() = 0;                // 1
    virtual wxString GetTitle() = 0;           // 2
    virtual wxString GetClassName() = 0;       // 3
    virtual wxString GetText3() = 0;           // 4
    virtual int GetValue() = 0;                // 5
    virtual int GetPageNumber() = 0;           // 6
    virtual zemPageFactory GetFactory() = 0;   // 7
    virtual zemPageClassInfo* GetParent() = 0; // 8
    // The records stay owned by this one.
    virtual std::vector<zemPageClassInfo*> GetChildren() = 0; // 9
    // This record owns the child from now on.
    virtual void AddChild(zemPageClassInfo* child) = 0;    // 10
    virtual wxBitmap GetBitmap(int width, int height) = 0; // 11
    virtual bool IsChecked() = 0;                          // 12
    virtual bool IsEnabled() = 0;                          // 13
    // The pending state takes effect at Apply; apply also shows it at once.
    virtual void SetChecked(bool value, bool apply) = 0; // 14
    virtual void Apply() = 0;                            // 15
};

class ZEM_INTERFACE CPageClassInfo : public zemPageClassInfo
{
public:
    // The caller owns the record. Its pending and shown states are
    // !initiallyUnchecked; the applied state stays off until Apply.
    static zemPageClassInfo* Create(int pageNumber, zemPageFactory factory, const wxString& className,
                                    const wxString& title, const wxBitmap& icon, const wxString& text3, int value,
                                    bool initiallyUnchecked);

    // Releases every child record, last first.
    ~CPageClassInfo() override;

    void Release() override;
    wxString GetTitle() override { return m_title; }
    wxString GetClassName() override { return m_className; }
    wxString GetText3() override { return m_text3; }
    int GetValue() override { return m_value; }
    int GetPageNumber() override { return m_pageNumber; }
    zemPageFactory GetFactory() override { return m_factory; }
    zemPageClassInfo* GetParent() override { return m_parent; }
    std::vector<zemPageClassInfo*> GetChildren() override { return m_children; }
    void AddChild(zemPageClassInfo* child) override;
    wxBitmap GetBitmap(int width, int height) override;
    bool IsChecked() override { return m_checked; }
    bool IsEnabled() override { return m_enabled; }
    void SetChecked(bool value, bool apply) override;
    void Apply() override;

private:
    CPageClassInfo(int pageNumber, zemPageFactory factory, const wxString& className, const wxString& title,
                   const wxBitmap& icon, const wxString& text3, int value);

    // A parent can only be set on our own records.
    void SetParent(zemPageClassInfo* parent) { m_parent = parent; }

    wxString m_title;
    wxString m_className;
    wxString m_text3;
    std::vector<zemPageClassInfo*> m_children;
    wxBitmap m_icon;
    zemPageFactory m_factory;
    int m_pageNumber;
    int m_value;
    zemPageClassInfo* m_parent = nullptr;
    bool m_checked = false;
    bool m_pending = true;
    bool m_enabled = true;
};
