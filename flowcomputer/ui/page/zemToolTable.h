#pragma once

#include <cstddef>

#include <wx/toolbar.h>

#include "common/zemCommon.h"
#include "ui/controls/zemResourceBitmap.h"

// One tool of a tab's toolbar; an id of wxID_SEPARATOR makes a separator.
template <class T> struct zemTool
{
    int id;
    const char* label;
    const char* help;
    const char* bitmap;
    void (T::*handler)(wxCommandEvent&);
};

// Adds the tools and binds each handler on the tab frame once, however
// often the tab becomes active again.
template <class T, size_t N>
void zemAddTools(wxToolBar* toolBar, wxWindow* tabFrame, T* owner, const zemTool<T> (&tools)[N])
{
    for (const zemTool<T>& tool : tools)
    {
        if (tool.id == wxID_SEPARATOR)
        {
            toolBar->AddSeparator();
            continue;
        }
        toolBar->AddTool(tool.id, zemTranslate(tool.label), zemResourceBitmap(tool.bitmap, wxSize(24, 24)),
                         zemTranslate(tool.help));
        tabFrame->Unbind(wxEVT_TOOL, tool.handler, owner, tool.id);
        tabFrame->Bind(wxEVT_TOOL, tool.handler, owner, tool.id);
    }
    toolBar->Realize();
}
