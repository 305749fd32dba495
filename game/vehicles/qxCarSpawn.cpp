// SpawnCar: the scene takes the car, then it is placed and the host tells its peers. FindFreeCarPlace: the
// nearest point of a grid around the asked one where the car's body overlaps no other car's.
#include "vehicles/qxCarSpawn.h"

#include "core/qxEntityManager.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarFrame.h"
#include "vehicles/qxCarType.h"
#include "world/qxGridRing.h"

#include <algorithm>
#include <cmath>

namespace
{

// A body's box seen from above: its centre on the ground and its half lengths along its own two axes there.
struct qxFootprint
{
    qxVector3 centre;
    qxVector3 across; // unit, horizontal
    qxVector3 along;  // unit, horizontal
    float halfWidth = 0.0f;
    float halfLength = 0.0f;
    float halfHeight = 0.0f;
};

// Bodies that only touch (cars parked side by side) do not count as standing in one another.
constexpr float kTouchSlack = 0.9f;
// Between the cars of a grid, a tenth of a car more.
constexpr float kGridSpacing = 1.1f;

qxVector3 Flat(qxVector3 v)
{
    v.y = 0.0f;
    const float length = v.Length();
    return length > 1e-6f ? v * (1.0f / length) : qxVector3{1.0f, 0.0f, 0.0f};
}

qxFootprint FootprintOf(const qxCarType& type, const qxVector3& position, const qxQuaternion& orientation)
{
    const qxCarFrame frame = qxCarFrame::FromQuaternion(orientation);
    qxFootprint print;
    print.centre = position + frame.ToWorld(type.bodyBox.centre);
    print.across = Flat(frame.x);
    print.along = Flat(print.across.Cross({0.0f, 1.0f, 0.0f}));
    print.halfWidth = kTouchSlack * type.bodyBox.halfExtents.x;
    print.halfLength = kTouchSlack * type.bodyBox.halfExtents.z;
    print.halfHeight = type.bodyBox.halfExtents.y;
    return print;
}

// How far the footprint reaches along the horizontal unit axis from its centre.
float Reach(const qxFootprint& print, const qxVector3& axis)
{
    return print.halfWidth * std::fabs(print.across.Dot(axis)) + print.halfLength * std::fabs(print.along.Dot(axis));
}

// Separating axes of two rectangles on the ground; cars on different levels (a bridge over a street) never
// overlap.
bool Overlap(const qxFootprint& a, const qxFootprint& b)
{
    const qxVector3 between = b.centre - a.centre;
    if (std::fabs(between.y) > 2.0f * (a.halfHeight + b.halfHeight))
        return false;
    const qxVector3 flat{between.x, 0.0f, between.z};
    for (const qxVector3& axis : {a.across, a.along, b.across, b.along})
    {
        if (std::fabs(flat.Dot(axis)) > Reach(a, axis) + Reach(b, axis))
            return false;
    }
    return true;
}

bool IsClear(const qxFootprint& print, const std::vector<qxFootprint>& others)
{
    return std::none_of(others.begin(), others.end(),
                        [&print](const qxFootprint& other) { return Overlap(print, other); });
}

} // namespace

qxCar* SpawnCar(std::unique_ptr<qxCar> made, const qxVector3& position, const qxQuaternion& orientation,
                const qxVector3& localVelocity, int32_t handle)
{
    if (made == nullptr)
        return nullptr;
    const qxCarServices& services = made->GetServices();
    qxCar* const car = services.scene->Add(std::move(made), handle);
    if (car == nullptr)
        return nullptr;
    car->PlaceAndAnnounce(position, orientation, localVelocity);
    return car;
}

namespace
{
std::vector<qxFootprint> StandingFootprints(const std::vector<const qxCar*>& others)
{
    std::vector<qxFootprint> standing;
    standing.reserve(others.size());
    for (const qxCar* const car : others)
    {
        // A placed car's body rests above the point it was asked for: its box is measured from the body down.
        qxFootprint print = FootprintOf(car->GetType(), car->GetPosition(), car->GetOrientation());
        print.centre.y -= car->GetType().bodyBox.halfExtents.y;
        standing.push_back(print);
    }
    return standing;
}
} // namespace

bool IsCarPlaceClear(const qxCarType& type, const qxVector3& position, const qxQuaternion& orientation,
                     const std::vector<const qxCar*>& others)
{
    return IsClear(FootprintOf(type, position, orientation), StandingFootprints(others));
}

bool FindFreeCarPlace(const qxCarType& type, const qxVector3& position, const qxQuaternion& orientation,
                      const std::vector<const qxCar*>& others, qxVector3& place)
{
    const std::vector<qxFootprint> standing = StandingFootprints(others);
    const qxFootprint asked = FootprintOf(type, position, orientation);
    if (IsClear(asked, standing))
    {
        place = position;
        return true;
    }
    const qxVector3 sideways = asked.across * (2.0f * kGridSpacing * type.bodyBox.halfExtents.x);
    const qxVector3 lengthways = asked.along * (2.0f * kGridSpacing * type.bodyBox.halfExtents.z);
    // Ring by ring outwards; within a ring the nearest point first, then sideways before lengthways, then the
    // car's right and front before its left and back (an order fixed by the steps alone, so peers agree).
    const auto offsetSq = [&sideways, &lengthways](int32_t i, int32_t j) {
        return (sideways * static_cast<float>(i) + lengthways * static_cast<float>(j)).LengthSq();
    };
    for (int32_t ring = 1; ring <= kFreeCarPlaceRings; ++ring)
    {
        for (const qxGridStep& candidate : GridRing(ring, offsetSq))
        {
            const qxVector3 offset =
                sideways * static_cast<float>(candidate.i) + lengthways * static_cast<float>(candidate.j);
            qxFootprint moved = asked;
            moved.centre += offset;
            if (IsClear(moved, standing))
            {
                place = position + offset;
                return true;
            }
        }
    }
    return false;
}
