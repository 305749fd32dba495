// FindFreePersonPlace: where a person on foot asked for at a point stands clear of the people already there.
// People made inside one another cost the collision space a pair of touching bodies each, for as long as they
// stand: a mission that asked for a hundred people at one point made every step six times as slow as the same
// people a few metres apart. A person asked for where people stand is placed beside them, as a car is.
#pragma once

#include "base/qxVector3.h"

#include <vector>

class qxCharacter;
class qxMessageReceiver;
class qxPedType;
class qxSmartPed;

// Where a person stands: a round footprint (people turn, their boxes with them) from the feet up.
struct qxPersonFootprint
{
    qxVector3 feet{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    float height = 0.0f;
};

// The footprint of a pedestrian of the type with its feet at the point, of a live pedestrian and of a live
// character; the people on foot of the scene (pedestrians and characters), others give false.
qxPersonFootprint PersonFootprint(const qxPedType* type, const qxVector3& feet);
qxPersonFootprint PersonFootprint(const qxSmartPed& ped);
qxPersonFootprint PersonFootprint(const qxCharacter& character);
bool PersonFootprintOf(const qxMessageReceiver* object, qxPersonFootprint& print);

// How far the search for a free place goes: this many body widths out from the asked point.
constexpr int32_t kFreePersonPlaceRings = 8;

// The place nearest the asked feet where the person stands clear of the others (their footprints do not
// overlap): the point itself when it is clear, otherwise the nearest point clear of them on a grid of steps a
// little more than the person's width apart along x and z, at the asked height, ring by ring (within a ring the
// nearest first, then in a fixed order, so that peers agree). False when no point within kFreePersonPlaceRings
// steps is clear.
bool FindFreePersonPlace(const qxPersonFootprint& asked, const std::vector<qxPersonFootprint>& others,
                         qxVector3& place);
