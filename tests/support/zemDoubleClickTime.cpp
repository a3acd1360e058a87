/*
 * Changes a GTK setting for the lifetime of an object, calling GTK and GObject functions looked up
 * by name in the running process. The constructor keeps the current value before writing the new
 * one, and the destructor writes it back.
 */
#include "zemDoubleClickTime.h"

#include <dlfcn.h>

namespace
{
using SettingsFn = void* (*)();
using PropertyFn = void (*)(void*, const char*, ...);

struct Toolkit
{
    SettingsFn settings = reinterpret_cast<SettingsFn>(dlsym(RTLD_DEFAULT, "gtk_settings_get_default"));
    PropertyFn get = reinterpret_cast<PropertyFn>(dlsym(RTLD_DEFAULT, "g_object_get"));
    PropertyFn set = reinterpret_cast<PropertyFn>(dlsym(RTLD_DEFAULT, "g_object_set"));
    // Null when a symbol is missing; the callers then change nothing.
    void* Settings() const { return settings && get && set ? settings() : nullptr; }
};

const char* const kProperty = "gtk-double-click-time";
} // namespace

zemDoubleClickTime::zemDoubleClickTime(int ms)
{
    const Toolkit toolkit;
    if (void* settings = toolkit.Settings())
    {
        int held = 0;
        toolkit.get(settings, kProperty, &held, nullptr);
        m_held = held;
        toolkit.set(settings, kProperty, ms, nullptr);
    }
}

zemDoubleClickTime::~zemDoubleClickTime()
{
    const Toolkit toolkit;
    if (void* settings = m_held >= 0 ? toolkit.Settings() : nullptr)
        toolkit.set(settings, kProperty, m_held, nullptr);
}
