// FindFreePersonPlace: the footprints of people on foot and the search for a free place among them.
#include "characters/qxPersonPlace.h"

#include "characters/qxCharacter.h"
#include "characters/qxPedType.h"
#include "characters/qxSmartPed.h"
#include "physics/qxPhysicsBox.h"
#include "world/qxGridRing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{

// People who only touch do not count as standing in one another.
constexpr float kPersonTouchSlack = 0.9f;
// Between the people of a grid, a tenth of a body more.
constexpr float kPersonGridSpacing = 1.1f;
// A body without a size of its own (the ped's and the character's fallback box).
constexpr float kPersonUnitHalfExtent = 1.0f;

qxPersonFootprint FootprintOfBox(const qxVector3& feet, const qxVector3& halfExtents)
{
    qxPersonFootprint print;
    print.feet = feet;
    print.radius = std::max(halfExtents.x, halfExtents.z);
    print.height = 2.0f * halfExtents.y;
    return print;
}

bool PeopleOverlap(const qxPersonFootprint& a, const qxPersonFootprint& b)
{
    // One above the other (a bridge, a roof) do not stand in one another.
    const float lowTop = std::min(a.feet.y + a.height, b.feet.y + b.height);
    const float highFeet = std::max(a.feet.y, b.feet.y);
    if (highFeet >= lowTop)
        return false;
    const float dx = a.feet.x - b.feet.x;
    const float dz = a.feet.z - b.feet.z;
    const float reach = kPersonTouchSlack * (a.radius + b.radius);
    return dx * dx + dz * dz < reach * reach;
}

bool IsPersonPlaceClear(const qxPersonFootprint& print, const std::vector<qxPersonFootprint>& others)
{
    return std::none_of(others.begin(), others.end(),
                        [&print](const qxPersonFootprint& other) { return PeopleOverlap(print, other); });
}

} // namespace

qxPersonFootprint PersonFootprint(const qxPedType* type, const qxVector3& feet)
{
    // As the pedestrian sizes its body box.
    const qxVector3 half = type != nullptr ? type->size * (qxSmartPed::kModelScale * 0.5f) : qxVector3();
    const bool sized = half.x > 0.0f && half.y > 0.0f && half.z > 0.0f;
    return FootprintOfBox(feet, sized ? half
                                      : qxVector3(kPersonUnitHalfExtent, kPersonUnitHalfExtent, kPersonUnitHalfExtent));
}

qxPersonFootprint PersonFootprint(const qxSmartPed& ped)
{
    return FootprintOfBox(ped.GetPosition(), ped.GetBox().GetHalfExtents());
}

qxPersonFootprint PersonFootprint(const qxCharacter& character)
{
    const qxVector3 half = character.GetHalfExtents();
    return FootprintOfBox(character.GetPosition() - qxVector3(0.0f, half.y, 0.0f), half);
}

bool PersonFootprintOf(const qxMessageReceiver* object, qxPersonFootprint& print)
{
    if (const auto* const ped = dynamic_cast<const qxSmartPed*>(object))
    {
        print = PersonFootprint(*ped);
        return true;
    }
    if (const auto* const character = dynamic_cast<const qxCharacter*>(object))
    {
        print = PersonFootprint(*character);
        return true;
    }
    return false;
}

bool FindFreePersonPlace(const qxPersonFootprint& asked, const std::vector<qxPersonFootprint>& others, qxVector3& place)
{
    if (IsPersonPlaceClear(asked, others))
    {
        place = asked.feet;
        return true;
    }
    const float step = 2.0f * kPersonGridSpacing * asked.radius;
    const auto offsetSq = [](int32_t i, int32_t j) { return static_cast<float>(i * i + j * j); };
    for (int32_t ring = 1; ring <= kFreePersonPlaceRings; ++ring)
    {
        for (const qxGridStep& candidate : GridRing(ring, offsetSq))
        {
            qxPersonFootprint moved = asked;
            moved.feet +=
                qxVector3(step * static_cast<float>(candidate.i), 0.0f, step * static_cast<float>(candidate.j));
            if (IsPersonPlaceClear(moved, others))
            {
                place = moved.feet;
                return true;
            }
        }
    }
    return false;
}
