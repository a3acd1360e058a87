#include "ids/zemFCIdManager.h"

#include <string>
#include <unordered_set>

namespace
{
#include "ids/zemBuiltInIds.inc"
} // namespace

void zemFCIdManager::RegisterBuiltInIds()
{
    // Constant rows replayed in one run: nothing is built per unit but the
    // dictionary itself.
    // The table is constant data of the program: ids keep its texts by pointer.
    m_tableTexts = true;
    // Whether a text holds a surrogate is the same for every build: it is
    // looked at once in the program, not at each registration.
    static const bool plain = [] {
        auto plainText = [](const char16_t* text) {
            for (; text && *text; ++text)
                if (*text >= 0xD800 && *text <= 0xDFFF)
                    return false;
            return true;
        };
        for (const zemIdDefinition& row : kBuiltInIds)
            if (!plainText(row.uniqueName) || !plainText(row.displayName) || !plainText(row.dimensionName) ||
                !plainText(row.dataArea))
                return false;
        for (const zemRegistrationStep& step : kBuiltInSteps)
            if (!plainText(step.groupName))
                return false;
        return true;
    }();
    m_plainTable = plain;
    Register(kBuiltInSteps, sizeof kBuiltInSteps / sizeof kBuiltInSteps[0]);
    m_plainTable = false;
    m_tableTexts = false;
}

size_t zemBuiltInIdTableBytes()
{
    // Rows, steps and each distinct text once (identical texts may share storage).
    std::unordered_set<const char16_t*> texts;
    size_t bytes = sizeof kBuiltInIds + sizeof kBuiltInSteps;
    auto add = [&](const char16_t* text) {
        if (text && texts.insert(text).second)
            bytes += (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
    };
    for (const zemIdDefinition& row : kBuiltInIds)
    {
        add(row.uniqueName);
        add(row.displayName);
        add(row.dimensionName);
        add(row.dataArea);
    }
    for (const zemRegistrationStep& step : kBuiltInSteps)
        add(step.groupName);
    return bytes;
}
