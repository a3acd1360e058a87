/*
 * Gives the rest of the program shared helpers: the registered host callback, translation, byte
 * order, date and time texts, and window geometry. The date text asks the callback whether to show
 * milliseconds. Saving and loading a window's geometry build their keys in one function and touch
 * the config under one lock. The window moves end in zemSetWindowRect, once the rectangle has been
 * fitted to a display or its middle found on one.
 */
#include "common/zemCommon.h"

#include <algorithm>

#include <wx/config.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/window.h>

#include "common/plugin/zemMainCallback.h"
#include "common/widgets/zemWindowPlace.h"

namespace
{
// Not owned: nothing here deletes it. It is null until zemSetMainCallback is called, so users must
// test it.
zemMainCallback* g_mainCallback = nullptr;

// The argument's type decides how many bytes turn: an int32_t 0x01020304 becomes 0x04030201.
template <typename T> void SwapValue(T* v)
{
    zemSwapBytes(v, sizeof(T));
}
} // namespace

void zemSetMainCallback(zemMainCallback* callback)
{
    g_mainCallback = callback;
}

zemMainCallback* zemGetMainCallback()
{
    return g_mainCallback;
}

wxString zemTranslate(const wxString& text)
{
    // The empty string is the key of a gettext catalogue's header, so looking it up could return
    // that header instead of nothing.
    if (text.empty())
        return text;
    return wxGetTranslation(text);
}

void zemSwapBytes(void* data, unsigned n)
{
    // The historical scratch buffer held 1024 bytes; larger swaps are still
    // reported, but reversed in place so nothing overruns.
    if (n > 1024)
        wxLogError("NEED TO INCREASE \"pDataTmp\" SIZE [1024] -> %s:%d!\n", __FILE__, __LINE__);
    if (n < 2 || !data)
        return;
    auto* bytes = static_cast<unsigned char*>(data);
    std::reverse(bytes, bytes + n);
}

void zemSwapDouble(double* v)
{
    SwapValue(v);
}
void zemSwapInt64(int64_t* v)
{
    SwapValue(v);
}
void zemSwapUInt64(uint64_t* v)
{
    SwapValue(v);
}
void zemSwapFloat(float* v)
{
    SwapValue(v);
}
void zemSwapInt32(int32_t* v)
{
    SwapValue(v);
}
void zemSwapUInt32(uint32_t* v)
{
    SwapValue(v);
}
void zemSwapInt16(int16_t* v)
{
    SwapValue(v);
}
void zemSwapUInt16(uint16_t* v)
{
    SwapValue(v);
}
void zemSwapReserved16(uint16_t* v)
{
    SwapValue(v);
}

wxString zemFormatDateTime(const wxDateTime& time, unsigned char orderCode)
{
    // These stay for an invalid time. The date placeholder also stays for a valid time when the
    // order is above 5, as the switch then sets nothing.
    wxString dateText = "(--/--/--)";
    wxString timeText = "--:--:--";
    const bool serviceUser = g_mainCallback && (g_mainCallback->GetUserRights() & ZEM_RIGHT_SERVICE_USER);

    if (!time.IsValid())
    {
        if (serviceUser)
            timeText = "--:--:--.---";
    }
    else
    {
        const wxDateTime::Tm tm = time.GetTm(wxDateTime::Local);
        const wxString dd = wxString::Format("%02d", (int)tm.mday);
        const wxString mm = wxString::Format("%02d", (int)tm.mon + 1);
        const wxString yy = wxString::Format("%02d", (int)tm.year - 2000);
        timeText = wxString::Format("%02d:%02d:%02d", (int)tm.hour, (int)tm.min, (int)tm.sec);
        if (serviceUser)
            timeText += wxString::Format(".%03d", (int)tm.msec);

        // Code 0x84 gives order 4 with the date first: 5 March 2024, 14:07:09 becomes "(24/03/05)
        // 14:07:09". Code 4 swaps the two halves.
        switch (orderCode & 0x7F)
        {
        case 0:
            dateText = "(" + dd + "/" + mm + "/" + yy + ")";
            break;
        case 1:
            dateText = "(" + dd + "/" + yy + "/" + mm + ")";
            break;
        case 2:
            dateText = "(" + mm + "/" + dd + "/" + yy + ")";
            break;
        case 3:
            dateText = "(" + mm + "/" + yy + "/" + dd + ")";
            break;
        case 4:
            dateText = "(" + yy + "/" + mm + "/" + dd + ")";
            break;
        case 5:
            dateText = "(" + yy + "/" + dd + "/" + mm + ")";
            break;
        default:
            break;
        }
    }

    if (orderCode & 0x80)
        return dateText + " " + timeText;
    return timeText + " " + dateText;
}

namespace
{
// The key holds the wx class name, so all windows of one class share one saved place.
bool GeometryKey(wxWindow* window, wxConfigBase* config, wxString* key)
{
    if (!window || !config || !window->GetClassInfo())
        return false;
    *key = wxString("/WindowSizePos/") + window->GetClassInfo()->GetClassName();
    return true;
}
} // namespace

wxMutex& zemConfigLock()
{
    // A default wxMutex is not recursive: code holding it must not call the geometry functions
    // here, which lock it again.
    static wxMutex lock;
    return lock;
}

void zemSaveWindowGeometry(wxWindow* window, wxConfigBase* config)
{
    wxString key;
    if (!GeometryKey(window, config, &key))
        return;
    wxMutexLocker held(zemConfigLock());
    const wxPoint pos = window->GetPosition();
    const wxSize size = window->GetClientSize();
    config->Write(key + "/x", (long)pos.x);
    config->Write(key + "/y", (long)pos.y);
    config->Write(key + "/w", (long)size.x);
    config->Write(key + "/h", (long)size.y);
}

wxRect zemFitIntoArea(const wxRect& area, const wxSize& wanted)
{
    // The lower bound turns a wanted -1 (wxDefaultSize) into 0. Wanting 1200x400 in a 1000x700
    // area at (0, 30) gives 1000x400 at (0, 180).
    const wxSize size(std::max(0, std::min(wanted.x, area.width)), std::max(0, std::min(wanted.y, area.height)));
    return wxRect(wxPoint(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2), size);
}

void zemFitOnDisplay(wxWindow* window, wxWindow* near, const wxSize& wanted)
{
    if (!window)
        return;
    const int found = near ? wxDisplay::GetFromWindow(near) : wxNOT_FOUND;
    const unsigned display = found == wxNOT_FOUND || unsigned(found) >= wxDisplay::GetCount() ? 0u : unsigned(found);
    zemSetWindowRect(window, zemFitIntoArea(wxDisplay(display).GetClientArea(), wanted));
}

void zemLoadWindowGeometry(wxWindow* window, wxConfigBase* config)
{
    wxString key;
    if (!GeometryKey(window, config, &key))
        return;
    // The present geometry is the default for each value, so a missing key changes nothing.
    const wxPoint pos = window->GetPosition();
    const wxSize size = window->GetClientSize();
    long x, y, w, h;
    {
        // Held for the reads only, so that moving the window below, which can run event handlers,
        // happens without the lock.
        wxMutexLocker held(zemConfigLock());
        x = config->Read(key + "/x", (long)pos.x);
        y = config->Read(key + "/y", (long)pos.y);
        w = config->Read(key + "/w", (long)size.x);
        h = config->Read(key + "/h", (long)size.y);
    }
    // A place saved on a display that is gone (or saved wrongly) would put
    // the window where nobody sees it: it keeps its own place then.
    const wxPoint middle((int)(x + w / 2), (int)(y + h / 2));
    if (wxDisplay::GetFromPoint(middle) != wxNOT_FOUND)
        zemSetWindowRect(window, wxRect(wxPoint((int)x, (int)y), window->GetSize()));
    // Follows the move because that kept the old outer size. The saved size is a client size and
    // applies even when the saved place was refused.
    window->SetClientSize((int)w, (int)h);
}
