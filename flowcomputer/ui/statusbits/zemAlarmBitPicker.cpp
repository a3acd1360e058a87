/*
 * Holds one process-wide picker maker; setting replaces the earlier one, and null uninstalls it.
 */
#include "ui/statusbits/zemAlarmBitPicker.h"

namespace
{
zemAlarmBitPickerMaker g_pickerMaker = nullptr;
} // namespace

void zemSetAlarmBitPickerMaker(zemAlarmBitPickerMaker maker)
{
    g_pickerMaker = maker;
}

zemAlarmBitPickerMaker zemGetAlarmBitPickerMaker()
{
    return g_pickerMaker;
}
