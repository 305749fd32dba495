// Stand-in for the world file's loading steps, until the world file is built: the nine steps in their order
// (header, collision mesh, path graphs, render geometry, materials, models, static objects, named objects,
// spots), each finishing at once with nothing loaded, so a game can start on an empty city.
#pragma once

#include "world/qxLoadStep.h"

#include <vector>

std::vector<qxLoadStep> MakeWorldLoadSteps();
