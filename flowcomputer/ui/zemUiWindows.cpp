/*
 * Connects the concrete id, status-bit, multi-select and setup windows to the hooks through which
 * other code creates them, so that code needs only a maker function or an interface.
 */
#include "ui/zemUiWindows.h"

#include <memory>

#include <wx/cursor.h>

#include "ui/controls/zemHtmlControls.h"
#include "ui/controls/zemMultiSelectListDlg.h"
#include "ui/idwidgets/zemIDComboBox.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/page/zemGenericPage.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "ui/statusbits/zemStatusBitPicker.h"
#include "ui/statusbits/zemStatusBitTree.h"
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
    // windows is a local copy, so the two makers set above take effect only with this call.
    // Starting from the current set keeps its other makers; storing a new, empty set would drop
    // them.
    zemSetFlowComputerWindows(windows);
}
