#pragma once

#include <map>
#include <vector>

#include <wx/string.h>

class wxWindow;
class zemPageClassInfo;

// A view text made of fields, and back: every text survives, tabs and line
// ends included. No fields make an empty text.
wxString zemJoinViewFields(const std::vector<wxString>& fields);
std::vector<wxString> zemSplitViewFields(const wxString& view);

// A page whose view (what it shows, not what it stores: the sheet on
// display, say) outlives its window while the setup window lives. The setup
// window asks for the view when the page goes and hands it back after the
// page's next Extract.
class zemPageViewKeeper
{
public:
    virtual ~zemPageViewKeeper() = default;
    virtual wxString SaveView() = 0;
    // The text SaveView gave; one the page no longer understands changes nothing.
    virtual void RestoreView(const wxString& view) = 0;
};

// What a page window shows beyond its data: the open folders of every tree
// in it, tree by tree (each named by the page holding it and its place
// there), each folder by the texts of its path from the root, parents first;
// and a keeper's own view.
struct zemPageView
{
    std::map<wxString, std::vector<std::vector<wxString>>> openFolders;
    wxString own;
    bool kept = false;
};

// The name a page's views are kept by: its class, page number and value.
wxString zemPageViewKey(zemPageClassInfo& record);

zemPageView zemSavePageView(wxWindow* page);
// Opens again the folders that still exist; folders of trees the page no
// longer holds, and folders gone from the tree, are passed over.
void zemRestorePageView(wxWindow* page, const zemPageView& view);
