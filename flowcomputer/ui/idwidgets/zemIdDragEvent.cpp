/*
 * Defines the five id drag event types, each bound to the zemIdDragEvent class.
 */
#include "ui/idwidgets/zemIdDragEvent.h"

wxDEFINE_EVENT(zemEVT_ID_DRAG_BEGIN, zemIdDragEvent);
wxDEFINE_EVENT(zemEVT_ID_DRAG_OUTSIDE, zemIdDragEvent);
wxDEFINE_EVENT(zemEVT_ID_DRAG_OVER, zemIdDragEvent);
wxDEFINE_EVENT(zemEVT_ID_DROP, zemIdDragEvent);
wxDEFINE_EVENT(zemEVT_ID_DRAG_CANCEL, zemIdDragEvent);
