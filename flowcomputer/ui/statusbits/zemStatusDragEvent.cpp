/*
 * Defines the event types declared in the header, one for each stage of a status-bit drag.
 */
#include "ui/statusbits/zemStatusDragEvent.h"

wxDEFINE_EVENT(zemEVT_STATUS_DRAG_BEGIN, zemStatusDragEvent);
wxDEFINE_EVENT(zemEVT_STATUS_DRAG_OUTSIDE, zemStatusDragEvent);
wxDEFINE_EVENT(zemEVT_STATUS_DRAG_OVER, zemStatusDragEvent);
wxDEFINE_EVENT(zemEVT_STATUS_DROP, zemStatusDragEvent);
wxDEFINE_EVENT(zemEVT_STATUS_DRAG_CANCEL, zemStatusDragEvent);
