#pragma once

#include <memory>

class zemUnit;

// A counted hold on a unit. The unit window, every page undocked from it and
// an offline frame each keep one, so the unit is released (zemUnit::Release)
// only when the last window that shows it has gone.
using zemUnitRef = std::shared_ptr<zemUnit>;

// Takes the unit over; null gives an empty hold.
zemUnitRef zemHoldUnit(zemUnit* unit);
