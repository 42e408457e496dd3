// The programs' built-in pictures: icons in several sizes (":/pictorn/MAINICON_32.png",
// ":/coffrane/ZIMGICON_48.png"...) and Coffrane's splash (":/coffrane/splash.png").
#pragma once

#include <QtGlobal>

// Registers the resources of one program; safe to call more than once.
inline void InitPictornResources() { Q_INIT_RESOURCE(pictorn); }
inline void InitCoffraneResources() { Q_INIT_RESOURCE(coffrane); }
