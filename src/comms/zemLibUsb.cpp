/*
 * Binds libusb 0.1 at run time by filling a table of function pointers by name, and decides when
 * the library may be closed. Whether the table is bound and whether the library is still loaded
 * are tracked separately. Unload ends the binding at once, but the library stays until the last
 * counted handle closes, so code that opens or closes handles must report it through HandleOpened
 * and HandleClosed.
 */
#include "comms/zemLibUsb.h"

#include <cstdlib>

#include <dlfcn.h>

#include <wx/log.h>

#include "common/plugin/zemMainCallback.h"
#include "common/zemCommon.h"

namespace
{
zemLibUsb s_table;
bool s_bound = false;
void* s_library = nullptr;
unsigned s_generation = 0;
int s_openHandles = 0;

// Callers hold Mutex(); the table is cleared because its pointers would dangle after dlclose.
void CloseLibrary()
{
    if (s_library)
        dlclose(s_library);
    s_library = nullptr;
    s_table = zemLibUsb{};
}

// Same order as the members of the table.
const char* const kNames[] = {
    "usb_open",
    "usb_close",
    "usb_get_string",
    "usb_get_string_simple",
    "usb_get_descriptor_by_endpoint",
    "usb_get_descriptor",
    "usb_bulk_write",
    "usb_bulk_read",
    "usb_interrupt_write",
    "usb_interrupt_read",
    "usb_control_msg",
    "usb_set_configuration",
    "usb_claim_interface",
    "usb_release_interface",
    "usb_set_altinterface",
    "usb_resetep",
    "usb_clear_halt",
    "usb_reset",
    "usb_strerror",
    "usb_init",
    "usb_set_debug",
    "usb_find_busses",
    "usb_find_devices",
    "usb_device",
    "usb_get_busses",
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == 25, "libusb entry points");
// Load fills the table as a plain array of pointers, so a member added without its name must not
// compile.
static_assert(sizeof(zemLibUsb) == 25 * sizeof(void*), "one table slot per entry point");
} // namespace

std::recursive_mutex& zemLibUsb::Mutex()
{
    // Recursive, since a caller already holding it for Get may call HandleOpened, which locks
    // again.
    static std::recursive_mutex mutex;
    return mutex;
}

const zemLibUsb* zemLibUsb::Get()
{
    return s_bound ? &s_table : nullptr;
}

const zemLibUsb* zemLibUsb::Table()
{
    return s_library ? &s_table : nullptr;
}

void zemLibUsb::HandleOpened()
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    ++s_openHandles;
}

void zemLibUsb::HandleClosed()
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    // With two handles open after Unload, the first close leaves 1; the second reaches 0 and
    // closes the library.
    if (s_openHandles > 0 && --s_openHandles == 0 && !s_bound)
        CloseLibrary();
}

unsigned zemLibUsb::Generation()
{
    return s_generation;
}

wxString zemLibUsb::LibraryName()
{
    const char* env = std::getenv("ZEM_LIBUSB");
    if (env && *env)
        return wxString::FromUTF8(env);
    zemMainCallback* callback = zemGetMainCallback();
    const wxString name =
        callback ? callback->ReadConfigString("communications/libusb", "libusb-0.1.so.4") : wxString("libusb-0.1.so.4");
    return name.empty() ? wxString("libusb-0.1.so.4") : name;
}

bool zemLibUsb::Load()
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    if (s_bound)
        return true;
    if (s_library)
    {
        // The generation stays as it was: the library never left, so handles opened earlier still
        // belong to it.
        s_bound = true;
        return true;
    }
    s_table = zemLibUsb{};
    s_library = dlopen(LibraryName().utf8_str(), RTLD_NOW | RTLD_LOCAL);
    if (!s_library)
    {
        wxLogDebug("libusb not loaded: %s", dlerror());
        return false;
    }
    void** slots = reinterpret_cast<void**>(&s_table);
    for (size_t i = 0; i < 25; ++i)
    {
        // Clears any older error, which the check after dlsym would otherwise take for a failed
        // lookup.
        dlerror();
        void* symbol = dlsym(s_library, kNames[i]);
        if (!symbol || dlerror())
        {
            dlclose(s_library);
            s_library = nullptr;
            s_table = zemLibUsb{};
            return false;
        }
        slots[i] = symbol;
    }
    s_bound = true;
    ++s_generation;
    return true;
}

void zemLibUsb::Unload()
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    s_bound = false;
    if (s_openHandles == 0)
        CloseLibrary();
}

wxString zemLibUsb::ErrorText(const zemLibUsb* usb)
{
    const char* text = usb ? usb->usb_strerror() : nullptr;
    return text ? wxString(text, wxConvLibc) : wxString(zemTranslate("USB library not loaded"));
}
