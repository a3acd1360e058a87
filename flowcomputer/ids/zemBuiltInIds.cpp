#include "ids/zemFCIdManager.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

#include "ids/zemBuiltInIds.h"

namespace
{
#include "ids/zemBuiltInIds.inc"
} // namespace

const char16_t* zemBuiltInLabelQualifier(uint32_t idNumber)
{
    const auto* end = std::end(kLabelQualifiers);
    const auto* q = std::lower_bound(std::begin(kLabelQualifiers), end, idNumber,
                                     [](const zemLabelQualifier& e, uint32_t n) { return e.idNumber < n; });
    return q != end && q->idNumber == idNumber ? q->words : nullptr;
}

void zemFCIdManager::RegisterBuiltInIds()
{
    // Constant rows replayed in one run: nothing is built per unit but the
    // dictionary itself.
    // Whether a text holds a surrogate, or is empty but not null, is the
    // same for every build: it is looked at once in the program, not at each
    // registration, which then does not read the texts at all.
    static const bool plain = [] {
        auto plainText = [](const char16_t* text) {
            if (text && !*text)
                return false;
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
    // The names' hashes are the same for every build too: each is the hash
    // of the name as registration keeps it.
    static const std::vector<uint32_t> nameHashes = [] {
        std::vector<uint32_t> hashes;
        hashes.reserve(sizeof kBuiltInIds / sizeof kBuiltInIds[0]);
        for (const zemIdDefinition& row : kBuiltInIds)
        {
            zemIdText name;
            name.SetTable(row.uniqueName);
            hashes.push_back(uint32_t(zemIdTextHash()(name)));
        }
        return hashes;
    }();
    m_table.plain = plain;
    m_table.rows = kBuiltInIds;
    m_table.nameHashes = nameHashes.data();
    m_table.rowCount = nameHashes.size();
    RegisterTable(kBuiltInSteps, sizeof kBuiltInSteps / sizeof kBuiltInSteps[0]);
    m_table = TableRun();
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
