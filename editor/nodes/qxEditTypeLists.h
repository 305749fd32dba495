// qxEditTypeLists: the names the node kinds' dialogs offer from the game folder, and the pedestrian modes the
// pedestrian kinds share. The folder's names are read when a dialog opens, from every file source (the loose
// files and the pack), so a car or pedestrian added while the editor runs is offered at once, and one held only
// in the pack is offered beside the loose ones. Each name appears once whatever its letter case (the pack lists
// upper-cased names), in the order of the names with case ignored.
#pragma once

#include "editor/nodes/qxEditNodeRules.h"

#include "base/qxString.h"

#include <vector>

// The car type names: the files "Vehicles\*.QXC" without their extension.
std::vector<qxString> ListCarTypes();
// The pedestrian type names: what "Pedestrians\*" lists (the type folders).
std::vector<qxString> ListPedestrianTypes();

// The pedestrian modes, in the order of the numbers the game's pedestrians take.
inline constexpr const char16_t* kPedModeNames[] = {u"Idle",       u"Walk",      u"Run",           u"Dead",
                                                    u"Stand Fire", u"Walk Fire", u"Run Fire",      u"Fire",
                                                    u"Launch",     u"Pray",      u"AI Terrorist 1"};
// "Mode: %s" with the mode's name; a number that names no mode (from a file or another tool) shows as the
// number itself, so the line still says what the node holds.
qxString PedModeLine(int32_t mode);
