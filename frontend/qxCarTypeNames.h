// Stand-in for the car-type table until the car types are built: the names the table will hold, in the order
// it loads them ("Vehicles\*.QXC" listed in order, each name without its extension).
#pragma once

#include "core/qxString.h"

#include <vector>

std::vector<qxString> ListCarTypeNames();
