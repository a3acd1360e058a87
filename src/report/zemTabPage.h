#pragma once

// A tab page as code without windows handles it: such code only passes pages
// on, loads them and lets them go, so the class stays declared and its
// window headers stay with the windowed floors (report/zemTabPageWnd.h).
class zemTabPageWnd;

// Loads a page just made (its Reload). A page that does not load is
// destroyed and null returned; null stays null. GUI thread only.
zemTabPageWnd* zemLoadPageOrDestroy(zemTabPageWnd* page);
