// Operations whose transfers and windows are not part of this build yet.
// They say so plainly instead of pretending to have done their work.
#include "common/zemCommon.h"
#include "common/zemMessageSeam.h"
#include "unit/zemFlowComputer.h"

void zemFlowComputer::ShowNotAvailable()
{
    zemMessageBox(zemTranslate("This function is not available in this version."));
}

zemTabPageWnd* zemFlowComputer::CreateSetupWindow(int, wxWindow*)
{
    ShowNotAvailable();
    return nullptr;
}

bool zemFlowComputer::ReadSetup()
{
    ShowNotAvailable();
    return false;
}

bool zemFlowComputer::ReadAlarmLog(std::vector<zemAlarmItem*>&)
{
    ShowNotAvailable();
    return false;
}

bool zemFlowComputer::ReadAlarmDetails(std::vector<zemLog*>&, wxArrayString&)
{
    ShowNotAvailable();
    return false;
}

bool zemFlowComputer::ReadEvents(std::vector<zemEventItem*>&)
{
    ShowNotAvailable();
    return false;
}

bool zemFlowComputer::ReadLogData(zemLog*, int&, wxString&, wxWindow*)
{
    ShowNotAvailable();
    return false;
}

bool zemFlowComputer::SelectRWBuffer(int&, wxString&, wxWindow*)
{
    ShowNotAvailable();
    return false;
}

bool zemFlowComputer::ReadRWBuffer(uint16_t, zemRWBuffer*&)
{
    ShowNotAvailable();
    return false;
}

bool zemFlowComputer::WriteRWBuffer(zemRWBuffer*, zemRWBuffer*)
{
    ShowNotAvailable();
    return false;
}

// No buffer list without the setup's R/W buffer blocks: the lists stay as given.
void zemFlowComputer::GetRWBufferList(wxArrayString&, std::vector<uint16_t>&) {}

bool zemFlowComputer::SelectRWBuffersToClear(wxWindow*, wxArrayString&, std::vector<uint16_t>&)
{
    ShowNotAvailable();
    return false;
}

// No tools yet: the host shows no tools menu entries.
std::vector<zemUnitMenuEntry*> zemFlowComputer::GetToolsMenu()
{
    return {};
}

bool zemFlowComputer::ReadSDCardData(zemDrive*, zemVersionNumber, bool, bool, wxString, wxString, bool, bool, bool,
                                     bool, bool, bool, std::vector<zemTabPageWnd*>&)
{
    ShowNotAvailable();
    return false;
}
