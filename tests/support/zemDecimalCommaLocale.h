#pragma once

// Numbers printed while this lives use a decimal comma (LC_NUMERIC of
// de_DE.UTF-8), as under a German language of the program. Where the system
// lacks that locale it is compiled into a directory of the test's own; when
// even that fails, Active() is false and the C locale stays.

#include <clocale>
#include <cstdlib>
#include <string>

#include "zemTestSupport.h"

class zemDecimalCommaLocale
{
public:
    zemDecimalCommaLocale()
    {
        const char* previous = std::setlocale(LC_NUMERIC, nullptr);
        m_saved = previous ? previous : "C";
        m_active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        if (m_active)
            return;
        const std::string target = m_dir.File("de_DE.UTF-8").ToStdString();
        const std::string command = "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return;
        setenv("LOCPATH", m_dir.Path().ToStdString().c_str(), 1);
        m_locpath = true;
        m_active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    ~zemDecimalCommaLocale()
    {
        std::setlocale(LC_NUMERIC, m_saved.c_str());
        if (m_locpath)
            unsetenv("LOCPATH");
    }
    zemDecimalCommaLocale(const zemDecimalCommaLocale&) = delete;
    zemDecimalCommaLocale& operator=(const zemDecimalCommaLocale&) = delete;

    bool Active() const { return m_active; }

private:
    zemTempDir m_dir;
    std::string m_saved;
    bool m_active = false;
    bool m_locpath = false;
};
