#pragma once

#include <cstdint>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "ids/zemIdType.h"

class zemAlarmValue;
class zemFCIdManager;

// What formatting needs from the unit besides its texts: the date order and
// the decoding of the unit's two time words. The unit object implements it
// next to zemIdTextSource; a unit without it shows times as invalid dates.
class zemIdDateSource
{
public:
    virtual ~zemIdDateSource() = default;
    virtual uint8_t GetDateTimeFormat() = 0;
    virtual wxDateTime DecodeDateTime(uint32_t first, uint32_t second) = 0;
};

// The texts shown for an id: labels, units, values, samples and paths.
// Numbers are printed in the C locale whatever the user's locale is.
class zemIdFormat
{
public:
    static constexpr double INVALID_VALUE = 1e38;

    // With null the id's own value is formatted (formats 8 and 12 then add
    // the unit text or the status).
    static wxString FormatValue(zemIdType& id, const zemIdValue* value = nullptr);
    static wxString FormatRawValue(zemIdType& id);

    // The label, with ".n" (n from 1) for an element; custom ids keep the
    // label their editor set.
    static wxString GetFullName(const zemIdType& id);
    // A new value record for alarm logs (number, element, type, full name);
    // the caller owns it.
    static zemAlarmValue* CreateLogColumn(const zemIdType& id);
    static wxString GetName(const zemIdType& id);
    // Whether the dictionary names a reference as it stands: the id it finds
    // for it has that very reference (none names the none id).
    static bool NamesReference(const zemIdReference& ref, zemFCIdManager& ids);
    // The text of a reference: the full name of the id it names; one the
    // dictionary cannot name as it stands (an id it does not hold, an element
    // it does not register) shows its number and element, after the name of
    // the id its number finds, if any.
    static wxString GetReferenceText(const zemIdReference& ref, zemFCIdManager& ids);
    static wxString GetUnitText(const zemIdType& id);
    // `format` holds two "%s": the full name, then the unit text.
    static wxString GetLabelWithUnit(const zemIdType& id, const wxString& format);
    static wxString GetSampleText(const zemIdType& id, uint8_t decimals, uint8_t width);
    static wxString GetUnitPlaceholder(const zemIdType& id, bool withStatus);
    static std::vector<zemIdType*> GetUnitSelectorIds(const zemIdType& id);
    static wxString GetGroupPath(const zemIdType& id);
    static wxString GetSearchText(const zemIdType& id);

    // printf in the C locale.
    static wxString CFormat(const char* format, ...);
    // strtod in the C locale over the whole text; false when something is
    // left over or the number lies beyond a double's range.
    static bool CReadDouble(const char* text, double* value);

private:
    static wxString FormatValueAt(zemIdType& id, const zemIdValue* value, int depth);
};
