/*
 * Decides whether an action on a unit or a setup may run, and builds the text that tells the user
 * why not. One table gives each action the rights of which one is enough and what the unit's two
 * security switches leave of it; the rights questions, the refusal texts and the gate all look it
 * up there. A gate asks the user's rights once, when it is made, then judges switches read on a
 * channel or handed to it and passes them to its keeper. Because the rights are not asked again, a
 * gate has to be made after the last wait before the action.
 */
#include "common/plugin/zemActionRights.h"

#include "common/plugin/zemComms.h"
#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "common/plugin/zemUserRights.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"

namespace
{
constexpr uint8_t kBothSwitches = 0x0C;

// What the switches leave of an action.
enum class SwitchRule
{
    None,            // the switches do not matter
    Full,            // full security refuses
    FullOrProtected, // full security refuses; partial security refuses items with a write level
    Any,             // either switch refuses
};

// The two refusal texts must fit the switch rule: None rows have neither, Full rows need only the
// first, the other two kinds fill both. A row whose switch rule changes needs its texts changed
// with it, as zemSecurityRefusal translates the chosen one without a null test.
struct Rule
{
    zemUnitAction action;
    unsigned int rights;
    const char* doing; // completes "You are not allowed to ..."
    SwitchRule switches;
    const char* fullRefusal;    // both switches set
    const char* partialRefusal; // one switch set
};

// One row per action; the texts of the unit tools are the tools' own.
const Rule kRules[] = {
    {zemUnitAction::Connect, ZEM_RIGHT_CONNECT, "connect to a unit", SwitchRule::None, nullptr, nullptr},
    {zemUnitAction::EditOffline, ZEM_RIGHT_LOAD_SETUPS, "edit a setup offline", SwitchRule::None, nullptr, nullptr},
    {zemUnitAction::LoadSetup, ZEM_RIGHT_EDIT_OFFLINE, "load a setup file", SwitchRule::None, nullptr, nullptr},
    {zemUnitAction::Settings, ZEM_RIGHT_EDIT_PROGRAM_SETTINGS | ZEM_RIGHT_EDIT_USERS, "change the settings",
     SwitchRule::None, nullptr, nullptr},
    {zemUnitAction::UploadSetup, ZEM_RIGHT_EDIT_SETUPS, "upload a setup", SwitchRule::Full,
     "Unit is fully secure. Configuration update disabled.", nullptr},
    {zemUnitAction::ClearData, ZEM_RIGHT_CLEAR_DATA, "clear the unit's data", SwitchRule::Full,
     "Flow computer is in full security mode. Nothing can be cleared!", nullptr},
    {zemUnitAction::ClearRWBuffers, ZEM_RIGHT_CLEAR_DATA, "clear R/W buffers", SwitchRule::FullOrProtected,
     "Flow computer is in full security mode. Nothing can be cleared!",
     "Flow computer is partially secure. Write protected R/W buffers cannot be cleared."},
    {zemUnitAction::WriteRWBuffer, ZEM_RIGHT_EDIT_SETUPS, "write R/W buffers to the unit", SwitchRule::FullOrProtected,
     "Unit is fully secure. R/W buffer update disabled.",
     "Unit is partially secure. This R/W buffer is write protected."},
    {zemUnitAction::MeterRouting, ZEM_RIGHT_EDIT_SETUPS, "switch the meter routing", SwitchRule::Full,
     "Unit is fully secure. Meter routing cannot be switched.", nullptr},
    {zemUnitAction::Calibrate, ZEM_RIGHT_CALIBRATION, "calibrate inputs and outputs", SwitchRule::Any,
     "Flow computer is fully or partially secure, calibration not allowed.",
     "Flow computer is fully or partially secure, calibration not allowed."},
    {zemUnitAction::DebugScripts, ZEM_RIGHT_EDIT_SCRIPTS, "debug the unit's scripts", SwitchRule::None, nullptr,
     nullptr},
    {zemUnitAction::EditScripts, ZEM_RIGHT_EDIT_SCRIPTS, "edit scripts", SwitchRule::None, nullptr, nullptr},
    {zemUnitAction::EditProgramSettings, ZEM_RIGHT_EDIT_PROGRAM_SETTINGS, "change the program settings",
     SwitchRule::None, nullptr, nullptr},
    {zemUnitAction::EditUsers, ZEM_RIGHT_EDIT_USERS, "edit the users", SwitchRule::None, nullptr, nullptr},
    // The page is offered only while neither switch is set (or the unit is offline).
    {zemUnitAction::EditConfigSecurity, ZEM_RIGHT_EDIT_CONFIG_SECURITY, "change the configuration security",
     SwitchRule::Any, "Flow computer is fully or partially secure, the configuration security cannot be changed.",
     "Flow computer is fully or partially secure, the configuration security cannot be changed."},
    {zemUnitAction::EditCustomCalculations, ZEM_RIGHT_CUSTOM_CALCULATIONS, "edit custom calculations", SwitchRule::None,
     nullptr, nullptr},
};

// A new action needs its own row in the table: a value without one gets the first row's rule.
const Rule& RuleOf(zemUnitAction action)
{
    for (const Rule& rule : kRules)
        if (rule.action == action)
            return rule;
    return kRules[0];
}

// The check-box labels of the user editor.
const char* RightLabel(unsigned int bit)
{
    // Matches single bits only; a mask of several bits would end in the default, so
    // zemRightRefusal passes the bits one at a time.
    switch (bit)
    {
    case ZEM_RIGHT_EDIT_PROGRAM_SETTINGS:
        return "Edit Program Settings";
    case ZEM_RIGHT_EDIT_CONFIG_SECURITY:
        return "Edit Configuration Security";
    case ZEM_RIGHT_EDIT_USERS:
        return "Edit Users";
    case ZEM_RIGHT_EDIT_SETUPS:
        return "Edit Setups";
    case ZEM_RIGHT_CLEAR_DATA:
        return "Clear Data";
    case ZEM_RIGHT_CONNECT:
        return "Connect";
    case ZEM_RIGHT_LOAD_SETUPS:
        return "Load Setups";
    case ZEM_RIGHT_EDIT_OFFLINE:
        return "Edit Offline";
    case ZEM_RIGHT_EDIT_SCRIPTS:
        return "Edit/Debug Scripts";
    case ZEM_RIGHT_CALIBRATION:
        return "Calibration";
    case ZEM_RIGHT_CUSTOM_CALCULATIONS:
        return "Edit/View Custom Calculations";
    default:
        return "?";
    }
}
} // namespace

unsigned int zemActionRights(zemUnitAction action)
{
    return RuleOf(action).rights;
}

bool zemRightsAllow(zemUnitAction action, unsigned int rights)
{
    // One shared bit is enough: Settings is allowed to a user who holds either of its two rights.
    return (rights & zemActionRights(action)) != 0;
}

bool zemUserMay(zemUnitAction action)
{
    zemMainCallback* host = zemGetMainCallback();
    return host && zemRightsAllow(action, host->GetUserRights());
}

wxString zemRightRefusal(zemUnitAction action)
{
    const Rule& rule = RuleOf(action);
    wxString rights;
    // Shifting the highest bit out leaves 0, which ends the loop after every bit of the mask was
    // tested.
    for (unsigned int bit = 1; bit; bit <<= 1)
    {
        if (!(rule.rights & bit))
            continue;
        if (!rights.empty())
            rights += zemTranslate(" or ");
        rights += "\"" + zemTranslate(RightLabel(bit)) + "\"";
    }
    // Subtracting 1 and masking drops the lowest set bit, so anything left means more than one
    // right: 6 & 5 = 4 is several, 4 & 3 = 0 is one.
    const bool several = (rule.rights & (rule.rights - 1)) != 0;
    return wxString::Format(several ? zemTranslate("You are not allowed to %s: the rights %s are missing.")
                                    : zemTranslate("You are not allowed to %s: the right %s is missing."),
                            zemTranslate(rule.doing), rights);
}

bool zemCheckUserMay(zemUnitAction action)
{
    if (zemUserMay(action))
        return true;
    zemMessageBox(zemRightRefusal(action), "Error", wxOK | wxCENTRE);
    return false;
}

wxString zemSecurityRefusal(zemUnitAction action, uint8_t switches, unsigned int writeAccess)
{
    const Rule& rule = RuleOf(action);
    // Other bits of the switch byte are masked off first, so 0x05 counts as 0x04 (partial) and
    // 0x0F as 0x0C (full).
    const uint8_t set = switches & kBothSwitches;
    const bool full = set == kBothSwitches;
    const bool partial = set != 0 && !full;
    switch (rule.switches)
    {
    case SwitchRule::None:
        return wxString();
    case SwitchRule::Full:
        return full ? zemTranslate(rule.fullRefusal) : wxString();
    case SwitchRule::FullOrProtected:
        if (full)
            return zemTranslate(rule.fullRefusal);
        // With one switch set, only an item with a write level above 0 is refused; a call that
        // leaves writeAccess at 0 passes here.
        return partial && writeAccess != 0 ? zemTranslate(rule.partialRefusal) : wxString();
    case SwitchRule::Any:
        // The Any rows hold the same text in both fields, so the first serves for either state.
        return full || partial ? zemTranslate(rule.fullRefusal) : wxString();
    }
    return wxString();
}

zemSwitchKeeper zemKeepSwitchesOf(zemUnit* unit)
{
    // The cast also gives null for a null unit, and the empty keeper returned then is skipped by
    // the gate.
    auto* keeper = dynamic_cast<zemUnitSwitches*>(unit);
    if (!keeper)
        return {};
    // The function holds a plain pointer, so the unit must outlive every gate that carries this
    // keeper.
    return [keeper](uint8_t switches) { keeper->KeepSecuritySwitches(switches); };
}

zemActionGate::zemActionGate(zemUnitAction action, zemSwitchKeeper keep)
    : m_action(action), m_keep(std::move(keep)), m_rightHeld(zemUserMay(action))
{
    if (!m_rightHeld)
        m_refusal = zemRightRefusal(action);
}

bool zemActionGate::SwitchesAllow(zemComms& channel, const std::vector<zemGatedItem>& items)
{
    if (!m_rightHeld)
        return false;
    uint8_t switches = 0;
    // Leaving here keeps the initial 0 from reaching Judge, where it would count as neither switch
    // set.
    if (!channel.GetSecuritySwitches(&switches))
        return false;
    return Judge(switches, items);
}

bool zemActionGate::Judge(uint8_t switches, const std::vector<zemGatedItem>& items)
{
    // Returns before the refusal is touched, so the missing right named by the constructor stays
    // the one told.
    if (!m_rightHeld)
        return false;
    m_read = true;
    // Switches are recorded and handed to the keeper before judging, so the unit gets them even
    // when the action is refused.
    m_switches = switches;
    if (m_keep)
        m_keep(switches);
    // Judged without a write level first, which also replaces the result of an earlier call.
    m_refusal = zemSecurityRefusal(m_action, switches);
    // With the action itself left, the items that need a level of their own
    // are kept, each named after the refusal.
    const bool whole = !m_refusal.empty();
    // Skipped when the action as a whole is refused. Otherwise the text comes once, followed by
    // the refused names: for WriteRWBuffer with switches 0x04 and items A (level 0) and B (level
    // 2), A passes and the refusal is the partial text, a line break and B.
    for (size_t i = 0; i < items.size() && !whole; ++i)
    {
        const wxString why = zemSecurityRefusal(m_action, switches, items[i].writeAccess);
        if (why.empty())
            continue;
        if (m_refusal.empty())
            m_refusal = why;
        if (!items[i].name.empty())
            m_refusal += "\n" + items[i].name;
    }
    m_switchRefusal = !m_refusal.empty();
    return m_refusal.empty();
}

bool zemActionGate::TellRefusal() const
{
    if (m_refusal.empty())
        return false;
    // A refusal by the switches appears under the default message caption, a missing right under
    // "Error".
    zemMessageBox(m_refusal, m_switchRefusal ? wxString(wxMessageBoxCaptionStr) : wxString("Error"), wxOK | wxCENTRE);
    return true;
}
