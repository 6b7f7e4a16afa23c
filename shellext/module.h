// shkvrext's module object: its instance, and the lock count that keeps the
// library loaded while any object, class factory or server lock lives.
#pragma once

#include "shellext/moduleresources.h"

// The library's own file and resources; set while the library is loaded.
HINSTANCE moduleinstancehandle();

void lockmodule();
void unlockmodule();
