// Installs the readers through which the unit object asks its setup blocks
// for the unit name, date format, page access, user translations and custom
// alarm bits.
#include "setup/zemCustomIdsBlock.h"
#include "setup/zemDateTimeBlock.h"
#include "setup/zemTextBlock.h"
#include "setup/zemUnitBlockQueries.h"
#include "setup/zemUnitNameBlock.h"
#include "setup/zemWindowsSecuityBlock.h"

namespace
{
// Gives null for a null block as well as for a block of another class, so each reader below
// answers with a default instead of failing.
template <class T> T* As(zemSetupBlock* block)
{
    return dynamic_cast<T*>(block);
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointers of
// the struct; a capture would not compile.
zemUnitBlockQueries MakeQueries()
{
    zemUnitBlockQueries q;
    q.unitName = [](zemSetupBlock* b) {
        auto* name = As<zemUnitNameBlock>(b);
        return name ? name->m_unitName : wxString();
    };
    q.dateTimeFormat = [](zemSetupBlock* b) {
        auto* time = As<zemDateTimeBlock>(b);
        return time ? time->GetDateTimeFormat() : uint8_t(0);
    };
    q.pageAccess = [](zemSetupBlock* b, uint32_t item) {
        auto* security = As<zemWindowsSecuityBlock>(b);
        return security ? int(security->GetPageAccess(item)) : 0;
    };
    q.languageHidden = [](zemSetupBlock* b) {
        auto* lang = As<zemTextBlock>(b);
        return lang && lang->m_hidden != 0;
    };
    q.languageUsed = [](zemSetupBlock* b) {
        auto* lang = As<zemTextBlock>(b);
        return lang && lang->m_used != 0;
    };
    q.languageText = [](zemSetupBlock* b, uint32_t textId) {
        auto* lang = As<zemTextBlock>(b);
        return lang ? lang->GetText(textId) : wxString();
    };
    q.customAlarmBits = [](zemSetupBlock* b, zemIdType* id) {
        auto* ids = As<zemCustomIdsBlock>(b);
        return ids ? ids->GetAlarmBits(id) : std::vector<zemStatusMask*>();
    };
    return q;
}

// Runs the installation while this file's statics are initialised; the constant exists only to
// give the call a place. The whole set is replaced, so a reader left out of MakeQueries would
// become null, and the previous set is discarded.
const bool kInstalled = (zemSetUnitBlockQueries(MakeQueries()), true);
} // namespace
