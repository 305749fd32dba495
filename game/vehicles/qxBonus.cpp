// The pickups: the sphere's life in the physics world, taking and coming back, each kind's effect, and the
// random pickup's draw shared with the peers.
#include "vehicles/qxBonus.h"

#include "audio/qxVolumeGroup.h"
#include "base/qxLog.h"
#include "base/qxRandom.h"
#include "core/qxAudioDevice.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxExplosion.h"
#include "effects/qxGameMessages.h"
#include "net/qxNetAllowList.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarAirStrike.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarFlamer.h"
#include "vehicles/qxCarMine.h"
#include "vehicles/qxCarMiniGun.h"
#include "vehicles/qxCarMissile.h"
#include "vehicles/qxCarRock.h"
#include "vehicles/qxCarRocket.h"
#include "vehicles/qxPickupProfile.h"
#include "vehicles/qxScriptNetwork.h"
#include "vehicles/qxWireFields.h"
#include "world/qxWorldModel.h"
#include "world/qxWorldObject.h"

#include <algorithm>

// Takes a pickup through its cycle of shown, taken and back again, and gives the taking car what
// the kind holds. A collision finds the car behind the other body, calls the kind's Apply and then
// hides the pickup. Apply starts the countdown by setting respawnTimer to -20; the updates raise
// it to 0 and show the pickup again. Changes to a car's health, boost or weapons wait on
// IsAuthoritative, while the sounds and the explosion do not. The random pickup draws a kind where
// that test holds, sends it to the peers when hosting, and plays it through a short-lived pickup
// of that kind.
qxBonusPick::qxBonusPick()
{
    RegisterMessageName(kMessageId, u"qxBonusPick");
}

// The buffer must have room for kWireSize bytes, since no length is passed. Decode reads in the
// same order, so a new field has to go into both and into kWireSize.
void qxBonusPick::Encode(uint8_t* out) const
{
    qxWireOut wire(out);
    wire.Int32(kind);
    wire.Int32(car);
}

bool qxBonusPick::Decode(const void* payload, int32_t size, qxBonusPick& out)
{
    if (payload == nullptr || size != kWireSize)
        return false;
    qxWireIn wire(static_cast<const uint8_t*>(payload));
    const int32_t kind = wire.Int32();
    const int32_t car = wire.Int32();
    // Checked on locals first, so a refused record changes nothing: kinds 0 to 9 pass, -1 and 10
    // do not.
    if (kind < 0 || kind >= kKinds || car == 0)
        return false;
    out.kind = kind;
    out.car = car;
    return true;
}

void AllowBonusMessagesFromHost(qxNetAllowList& clientList)
{
    clientList.Allow(qxBonusPick::kMessageId, qxBonusPick::kWireSize);
}

// The radius of 1 holds until OnSceneAdd measures the world object. Without that message the
// sphere joins no physics world, which lets ApplyKind make a pickup just to call its Apply.
qxBonus::qxBonus(const qxBonusServices& services)
    : m_services(services), m_sphere(std::make_unique<qxPhysicsSphere>(1.0f))
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxSceneAdd, OnSceneAdd);
    QX_REGISTER_MESSAGE(qxSceneDel, OnSceneDel);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxCollision, OnCollision);
    // A sensor that only hears of cars: it pushes nothing and nothing pushes it.
    m_sphere->SetOneWay(true);
    m_sphere->SetProbe(true);
    m_sphere->SetCategoryBits(kCategory);
    m_sphere->SetCollideBits(kCollide);
    m_sphere->SetOwner(this);
}

qxBonus::~qxBonus()
{
    // m_physics is still set when the pickup dies without an OnSceneDel; the sphere must leave the
    // world before its unique_ptr frees it.
    if (m_physics != nullptr && m_sphere->IsInWorld())
        m_sphere->RemoveFromWorld(*m_physics);
    m_sphere->SetOwner(nullptr);
}

bool qxBonus::IsAuthoritative() const
{
    const qxScriptNetwork* const network = m_services.network;
    // False only for a pure client: a network with a client router and no server router. A machine
    // with both routers still decides.
    return network == nullptr || network->HasServerRouter() || !network->HasClientRouter();
}

void qxBonus::PlaySound(const char16_t* name, const qxCar& car) const
{
    if (m_services.audio != nullptr)
        m_services.audio->PlaySound3D(name, car.GetPosition(), kSoundNear, kSoundFar,
                                      m_services.audio->Volumes().effects.GetVolume(), nullptr);
}

void qxBonus::Hide()
{
    if (worldObject != nullptr)
        worldObject->hidden = 1;
    m_sphere->Disable();
    m_available = false;
}

// Runs at every update while the timer stands at 0, so whatever is added here must bear repeating.
void qxBonus::Show()
{
    if (worldObject != nullptr)
        worldObject->hidden = 0;
    m_sphere->Enable();
    m_available = true;
}

void qxBonus::OnGameReset()
{
    // Every pickup is back at once; the timers keep counting as they were.
    Show();
}

void qxBonus::OnSceneAdd()
{
    // At 0 the next update calls Show, whatever countdown was left from an earlier stay in the
    // scene.
    respawnTimer = 0.0f;
    qxVector3 centre;
    float radius = 1.0f;
    if (worldObject != nullptr)
    {
        worldObject->takenOver = 1;
        position = worldObject->GetPosition();
        centre = position;
        if (worldObject->model != nullptr)
        {
            // The half diagonal, so the sphere reaches the box's corners: half extents of 1, 2 and
            // 2 give a radius of 3.
            radius = worldObject->model->box.halfExtents.Length();
            centre = position + worldObject->model->box.centre;
        }
    }
    m_sphere->SetRadius(std::max(radius, 0.01f));
    m_sphere->SetPosition(centre);
    // The null test keeps a second OnSceneAdd from adding the sphere twice. Remembering the world
    // also means that the sphere leaves the one it joined, even if SetServices has since named
    // another.
    if (m_services.physics != nullptr && m_physics == nullptr)
    {
        m_physics = m_services.physics;
        m_sphere->AddToWorld(*m_physics);
    }
}

void qxBonus::OnSceneDel()
{
    if (m_physics != nullptr && m_sphere->IsInWorld())
        m_sphere->RemoveFromWorld(*m_physics);
    m_physics = nullptr;
}

// With updates of half a second, -20 reaches 0 after 40 of them. A step of 0.75 from -0.5 would
// give 0.25 and is cut to 0.
void qxBonus::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    // Held at 0 once available, so a long game never wears the timer's precision away.
    respawnTimer = std::min(respawnTimer + update.seconds, 0.0f);
    // Also what first shows the random pickup, whose world object the loader hid.
    if (respawnTimer >= 0.0f)
        Show();
}

void qxBonus::OnCollision(qxCollisionPayload& collision, const qxMessageContext&)
{
    // Set ahead of the early returns, so it holds for collisions that take nothing as well.
    collision.keep = 0;
    // Two cars may reach the sphere in one collision pass: the first one takes it.
    if (!m_available || collision.other == nullptr)
        return;
    // Only a car is taken for one: anything else that comes to share the cars' bits is let through.
    auto* const car = dynamic_cast<qxCar*>(collision.other->GetOwner(0));
    if (car == nullptr)
        return;
    // Hide follows even when Apply gave nothing. If the timer is at 0 then, the next update shows
    // the pickup again instead of after 20 seconds.
    Apply(*car);
    Hide();
}

void qxRespectBonus::Apply(qxCar& car)
{
    // IsAuthoritative is not asked: each machine counts respect for its own player's car. Other
    // cars leave before the sound and the countdown.
    if (!car.IsLocalCar())
        return;
    PlaySound(u"Respect.WAV", car);
    if (qxPickupProfile* const profile = GetServices().profile)
        profile->AddRespect(kProfileAmount);
    respawnTimer = -kRespawnTime;
}

void qxRepairBonus::Apply(qxCar& car)
{
    // Tested before the sound, so a wreck neither plays it nor starts the countdown, and a repair
    // cannot revive it.
    if (car.GetHealth() <= 0.0f)
        return;
    PlaySound(u"Repair.WAV", car);
    if (IsAuthoritative())
        car.RestoreHealth();
    respawnTimer = -kRespawnTime;
}

void qxCashBonus::Apply(qxCar& car)
{
    if (!car.IsLocalCar())
        return;
    PlaySound(u"Cash.WAV", car);
    if (qxPickupProfile* const profile = GetServices().profile)
        profile->AddMoney(kProfileAmount);
    respawnTimer = -kRespawnTime;
}

void qxFuelBonus::Apply(qxCar& car)
{
    PlaySound(u"Fuel.WAV", car);
    // A car without a boost gains nothing, yet the sound and the countdown go ahead.
    if (IsAuthoritative() && car.GetBoost() != nullptr)
        car.GetBoost()->Add(kFuelAmount);
    respawnTimer = -kRespawnTime;
}

void qxExplosiveBonus::Apply(qxCar& car)
{
    // Spawned without asking IsAuthoritative, so a client told of this kind shows the explosion
    // too. It uses the world object's position, not the sphere's centre, which may be offset by
    // the model's box.
    if (qxExplosionPool* const explosions = GetServices().explosions)
        explosions->Spawn(0, position, {0.0f, 1.0f, 0.0f}, 0, car.GetHandle());
    respawnTimer = -kRespawnTime;
}

void qxSpecialBonus::Apply(qxCar& car)
{
    qxEntityPool<qxCarRock>* const rocks = GetServices().rocks;
    if (IsAuthoritative() && rocks != nullptr)
    {
        // The giver can return null; the pickup then counts as taken all the same.
        if (qxCarRock* const rock = GiveCarRockNewHandle(*rocks, &car, 0))
            rock->On();
    }
    respawnTimer = -kRespawnTime;
}

void qxWeaponBonus::Apply(qxCar& car)
{
    qxCarWeaponPools* const weapons = GetServices().weapons;
    if (IsAuthoritative() && weapons != nullptr)
    {
        qxCarWeaponPools& givers = *weapons;
        switch (m_weaponKind)
        {
        case 0:
            GiveCarMineNewHandle(givers, &car, 0);
            break;
        case 1:
            GiveCarMissileNewHandle(givers, &car, 0);
            break;
        case 2:
            GiveCarRocketNewHandle(givers, &car, 0);
            break;
        case 3:
            GiveCarMiniGunNewHandle(givers, &car, 0);
            break;
        case 4:
            GiveCarFlamerNewHandle(givers, &car, 0);
            break;
        case 5:
            GiveCarAirStrikeNewHandle(givers, &car, 0);
            break;
        default:
            // A kind outside 0 to 5 gives no weapon, but the countdown still starts.
            LogPrint("Unknown weapon!");
            break;
        }
    }
    respawnTimer = -kRespawnTime;
}

qxRandomBonus::qxRandomBonus(const qxBonusServices& services) : qxBonus(services)
{
    QX_REGISTER_MESSAGE(qxBonusPick::kMessageId, OnPick);
    // Constructing a record registers its name; doing it here means a client has the name before
    // its first pick arrives.
    static_cast<void>(qxBonusPick());
}

void qxRandomBonus::ApplyKind(int32_t kind, qxCar& car)
{
    // Maps the draw to qxWeaponBonus's own numbering: kind 6 becomes weapon 3, kind 9 weapon 5.
    // Each -1 marks a kind with its own branch below, so the table and the branches must change
    // together.
    static constexpr int32_t kWeaponOfKind[qxBonusPick::kKinds] = {-1, -1, 0, -1, 1, 2, 3, 4, -1, 5};
    if (kind < 0 || kind >= qxBonusPick::kKinds)
        return;
    std::unique_ptr<qxBonus> temporary;
    if (kind == 0)
        temporary = std::make_unique<qxFuelBonus>(GetServices());
    else if (kind == 1)
        temporary = std::make_unique<qxRepairBonus>(GetServices());
    else if (kind == 3)
        temporary = std::make_unique<qxSpecialBonus>(GetServices());
    else if (kind == 8)
        temporary = std::make_unique<qxExplosiveBonus>(GetServices());
    else
        temporary = std::make_unique<qxWeaponBonus>(GetServices(), kWeaponOfKind[kind]);
    // The explosion needs the place. The temporary's own timer dies with it, so the callers set
    // this pickup's.
    temporary->position = position;
    temporary->Apply(car);
    m_lastKind = kind;
}

void qxRandomBonus::Apply(qxCar& car)
{
    // A client waits for the host's draw; until it comes the pickup is gone here too.
    if (IsAuthoritative())
    {
        qxBonusPick pick;
        pick.kind = RandomInt15() % qxBonusPick::kKinds;
        pick.car = car.GetHandle();
        qxScriptNetwork* const network = GetServices().network;
        // Sent only when hosting. The peers find their pickup by this handle, and Decode refuses a
        // car handle of 0, so neither may be 0.
        if (network != nullptr && network->HasServerRouter() && GetHandle() != 0 && pick.car != 0)
        {
            uint8_t wire[qxBonusPick::kWireSize];
            pick.Encode(wire);
            network->SendToPeers(GetHandle(), qxBonusPick::kMessageId, wire, qxBonusPick::kWireSize);
        }
        ApplyKind(pick.kind, car);
    }
    // Set on a client too, though it applied nothing; otherwise its next update would show the
    // pickup again.
    respawnTimer = -kRespawnTime;
}

void qxRandomBonus::OnPick(qxMessageBytes bytes, const qxMessageContext& context)
{
    // Only a client acts on a draw, and only one its router had from the host (context.extra 0).
    if (context.extra != 0 || IsAuthoritative())
        return;
    qxBonusPick pick;
    if (!qxBonusPick::Decode(bytes.data, bytes.size, pick))
    {
        LogInfo("qxRandomBonus: a pick record that cannot be used (%d bytes)", bytes.size);
        return;
    }
    qxEntityManager* const scene = GetManager();
    auto* const car = scene != nullptr ? scene->Find<qxCar>(pick.car) : nullptr;
    // Leaves before Hide, so a pick for an unknown car changes nothing on this pickup.
    if (car == nullptr)
    {
        LogInfo("qxRandomBonus: the pick names %d, which is no car here", pick.car);
        return;
    }
    ApplyKind(pick.kind, *car);
    // The pick may come without a collision seen here, so hiding cannot be left to OnCollision. If
    // there was one, the countdown starts afresh from the pick.
    Hide();
    respawnTimer = -kRespawnTime;
}
