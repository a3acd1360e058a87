#pragma once

#include <cstdint>

#include <wx/datetime.h>
#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/thread.h>

class wxWindow;
class wxConfigBase;

// The text's translation in the current catalogue, or the text itself.
wxString zemTranslate(const wxString& text);

// Byte order: the device is big-endian, the PC little-endian.
void zemSwapBytes(void* data, unsigned n);
void zemSwapDouble(double* v);
void zemSwapInt64(int64_t* v);
void zemSwapUInt64(uint64_t* v);
void zemSwapFloat(float* v);
void zemSwapInt32(int32_t* v);
void zemSwapUInt32(uint32_t* v);
void zemSwapInt16(int16_t* v);
void zemSwapUInt16(uint16_t* v);
void zemSwapReserved16(uint16_t* v);
inline void zemSwapInt8(int8_t*) {}
inline void zemSwapUInt8(uint8_t*) {}

// Rights bit of the hidden service user, who sees milliseconds in times.
constexpr unsigned int ZEM_RIGHT_SERVICE_USER = 0x1000;

// Date and time text of the host views. The order code: bits 0-6 pick the
// order of day, month and year; bit 7 puts the date before the time.
wxString zemFormatDateTime(const wxDateTime& time, unsigned char orderCode);

// The program's settings (wxConfigBase::Get) are read on workers too (a
// setup block read for an upload takes its built-in defaults from them), and
// wxFileConfig changes its state even to read: every access takes this lock.
wxMutex& zemConfigLock();

// Window geometry under "/WindowSizePos/<class name>/x|y|w|h".
void zemSaveWindowGeometry(wxWindow* window, wxConfigBase* config);
void zemLoadWindowGeometry(wxWindow* window, wxConfigBase* config);
// Where a window of the wanted size goes so that it is wholly inside the
// area: no larger than the area, centred in it.
wxRect zemFitIntoArea(const wxRect& area, const wxSize& wanted);
// The same for a window on the display that shows most of `near` (the first
// display without one); the window is moved and sized there.
void zemFitOnDisplay(wxWindow* window, wxWindow* near, const wxSize& wanted);
