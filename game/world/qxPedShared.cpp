// The pedestrians' shared state.
#include "world/qxPedShared.h"

#include "physics/qxPhysicsRay.h"

qxPedShared::qxPedShared() : bloodRay(std::make_unique<qxPhysicsRay>(1.0f))
{
}

qxPedShared::~qxPedShared() = default;
