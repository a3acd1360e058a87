#include "ui/zemUiWindows.h"

#include <memory>

#include <wx/cursor.h>

#include "ui/zemGenericPage.h"
#include "ui/zemHtmlControls.h"
#include "ui/zemIDComboBox.h"
#include "ui/zemIDTree.h"
#include "ui/zemMultiSelectListDlg.h"
#include "ui/zemSetupWindow.h"
#include "ui/zemStatusBitPicker.h"
#include "ui/zemStatusBitTree.h"
#include "unit/zemFlowComputerWindows.h"

namespace
{
wxDragImage* MakeHtmlDragImage(const wxString& html)
{
    return new zemHtmlDragImage(html, wxNullCursor);
}
} // namespace

void zemInstallUiWindows()
{
    zemSetIdChooserMaker(
        [](wxWindow* parent, wxWindowID id) -> zemIdChooser* { return new zemIDComboChooser(parent, id); });
    zemIDTree::SetHtmlDragImageMaker(&MakeHtmlDragImage);
    zemStatusBitTree::SetHtmlDragImageMaker(&MakeHtmlDragImage);
    zemSetAlarmBitPickerMaker(&zemStatusBitPicker::Make);
    // The other makers of the set belong to other parts of the plug-in.
    zemFlowComputerWindows windows = zemGetFlowComputerWindows();
    windows.multiSelect = std::make_shared<zemMultiSelectListChooser>();
    windows.setupWindow = [](zemFlowComputer* unit, int mode, wxWindow* parent) -> zemTabPageWnd* {
        return new zemFlowComputerSetupWnd(unit, mode, parent);
    };
    zemSetFlowComputerWindows(windows);
}
