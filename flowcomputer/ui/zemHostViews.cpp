/*
 * Passes logs and buffers to windows known only by interface, and disposes of the object itself
 * when the window lacks that interface.
 */
#include "ui/zemHostViews.h"

#include <wx/window.h>

#include "common/logs/zemLog.h"
#include "common/plugin/zemRWBuffer.h"
#include "views/zemLogDataViewInterface.h"
#include "views/zemRWBufferViewInterface.h"

bool zemHandLogToView(wxWindow* view, zemLog* log)
{
    if (!log)
        return false;
    // The view's class lives in the host: only its interface is known here.
    auto* target = dynamic_cast<zemLogDataViewInterface*>(view);
    if (!target)
    {
        // A log is given up with Release, whereas a buffer is deleted.
        log->Release();
        return false;
    }
    return target->SetLog(log);
}

bool zemHandBufferToView(wxWindow* view, zemRWBuffer* buffer)
{
    // Nothing to hand over: the view is not touched.
    if (!buffer)
        return false;
    auto* target = dynamic_cast<zemRWBufferViewInterface*>(view);
    if (!target)
    {
        delete buffer;
        return false;
    }
    return target->SetBuffer(buffer);
}
