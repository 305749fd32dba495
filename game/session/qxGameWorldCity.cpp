// What the city asks of the game world root: the scene, the camera, the shared effects, and the pickups and
// hookers its loader places, which belong to the floors above it.
#include "session/qxGameWorld.h"

#include "characters/qxAmbientPed.h"
#include "characters/qxPedType.h"
#include "core/qxEntityManager.h"
#include "vehicles/qxBonus.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxDynamicObject.h"

namespace
{

// Serves the city with what the game world root holds. The first methods just forward to the
// root's own getters, while the pickup and hooker methods build an object, enter it in the root's
// entity manager and return it as a unique_ptr, so the caller owns its lifetime. Hooker types have
// no list of their own: they are picked out of the shared pedestrian table by a flag, so counting
// and placing must use the same test.
bool IsHookerType(const qxPedType* type)
{
    return (type->kindFlags & qxPedType::kHooker) != 0;
}

} // namespace

qxEntityManager& qxGameWorld::GetCityScene()
{
    return GetEntityManager();
}

void qxGameWorld::AddCityCommand(qxConsoleCommand* command)
{
    AddCommand(command);
}

qxCamera* qxGameWorld::GetViewCamera() const
{
    return m_camera;
}

qxMeshInstance* qxGameWorld::GetCityUnitBox() const
{
    return GetUnitBoxMesh();
}

bool qxGameWorld::IsJoinedToHost() const
{
    // A host that also has a client answers false, since the server pointer is tested as well.
    return GetServer() == nullptr && GetClient() != nullptr;
}

qxParticleGroupImpl* qxGameWorld::GetCityHaloGroup(int32_t index) const
{
    return GetHaloGroup(index);
}

qxDecalRenderer* qxGameWorld::GetCityDecals() const
{
    return GetDecalRenderer();
}

qxFirePool& qxGameWorld::GetCityFires() const
{
    return GetFires();
}

std::unique_ptr<qxMessageReceiver> qxGameWorld::PlacePickup(qxPickupKind kind, qxDynamicObject& object)
{
    const qxBonusServices services = BonusServices(this);
    std::unique_ptr<qxBonus> pickup;
    switch (kind)
    {
    case qxPickupKind::Respect:
        pickup = std::make_unique<qxRespectBonus>(services);
        break;
    case qxPickupKind::Repair:
        pickup = std::make_unique<qxRepairBonus>(services);
        break;
    case qxPickupKind::Cash:
        pickup = std::make_unique<qxCashBonus>(services);
        break;
    case qxPickupKind::Random:
        pickup = std::make_unique<qxRandomBonus>(services);
        break;
    }
    pickup->worldObject = &object;
    // The scene gets only a raw pointer here; worldObject is set first, so the pickup is already
    // tied to its object when it enters the scene.
    GetEntityManager().AddObject(pickup.get());
    return pickup;
}

void qxGameWorld::LoadCityPedTypes()
{
    LoadPedTypes(m_globals.pedTypes, &m_world.GetDevice(), &m_world);
}

int32_t qxGameWorld::CountHookerTypes() const
{
    int32_t count = 0;
    for (const qxPedType* const type : m_globals.pedTypes)
        count += IsHookerType(type) ? 1 : 0;
    return count;
}

std::unique_ptr<qxMessageReceiver> qxGameWorld::PlaceHooker(int32_t typeIndex, const qxHelperPoint& spot)
{
    qxPedType* chosen = nullptr;
    for (qxPedType* const type : m_globals.pedTypes)
    {
        // typeIndex counts hooker types only, because && skips the decrement for others. With the
        // table walker, hooker A, walker, hooker B and index 1, A lowers it to 0 and B is chosen.
        // It must lie below CountHookerTypes(), or chosen stays null.
        if (IsHookerType(type) && typeIndex-- == 0)
        {
            chosen = type;
            break;
        }
    }
    auto hooker = std::make_unique<qxHookerPed>(PedServices(*this, m_world.GetPedShared()), chosen);
    hooker->Place(GetEntityManager(), spot.position, spot.second);
    return hooker;
}
