// The city's pickups: a bodiless probe sphere over a world object whose name begins with "BONUS". A car that
// drives into it gets the pickup's effect (respect or cash for the local player's profile, a repair, or from the
// random pickup fuel, a weapon, the rock or an explosion); the pickup then hides and comes back 20 seconds of
// updates later.
//
// In a network game only the machine that decides (alone or hosting) draws the random pickup's kind: the host
// tells the peers which kind it drew for which car (qxBonusPick), so every machine plays the same sound and the
// same explosion, while repairs, fuel and weapons are given on the host alone (the car announces its weapon).
#pragma once

#include "base/qxHash.h"
#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

#include <cstdint>
#include <memory>

class qxAudioDevice;
class qxCar;
class qxCarRock;
class qxCarWeaponPools;
class qxExplosionPool;
class qxNetAllowList;
class qxPhysicsSphere;
class qxPhysicsWorld;
class qxPickupProfile;
class qxScriptNetwork;
class qxWorldObject;
struct qxCollisionPayload;
struct qxStepPayload;
template <typename T> class qxEntityPool;

// What the pickups are built on. Any of them may be null: no physics world leaves the sphere out of any; no
// pool gives nothing from it (weapons, the rock, explosions); no audio plays nothing; no network plays alone;
// no profile counts nothing.
struct qxBonusServices
{
    qxPhysicsWorld* physics = nullptr;
    qxExplosionPool* explosions = nullptr;
    qxCarWeaponPools* weapons = nullptr;
    qxEntityPool<qxCarRock>* rocks = nullptr;
    qxAudioDevice* audio = nullptr;
    qxScriptNetwork* network = nullptr;
    qxPickupProfile* profile = nullptr;
};

// The host's draw for one taking of a random pickup, to the pickup under the same handle on every peer.
struct qxBonusPick
{
    static constexpr int32_t kMessageId = HashName("qxBonusPick");
    static constexpr int32_t kWireSize = 8;
    static constexpr int32_t kKinds = 10;

    // Registers the message name.
    qxBonusPick();

    int32_t kind = 0; // 0 .. kKinds - 1, the random pickup's table
    int32_t car = 0;  // the taking car's handle

    void Encode(uint8_t* out) const;
    // False (out untouched) unless the bytes are exactly one record with a kind of the table and a car handle
    // that is not 0.
    static bool Decode(const void* payload, int32_t size, qxBonusPick& out);
};

// A client takes the host's draws; the host takes none from its clients.
void AllowBonusMessagesFromHost(qxNetAllowList& clientList);

class qxBonus : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxBonus)
    QX_DECLARE_MESSAGE_MAP(qxBonus, qxMessageReceiver)

  public:
    static constexpr uint32_t kCategory = 0x10;
    static constexpr uint32_t kCollide = 0x200; // cars only
    static constexpr float kRespawnTime = 20.0f;
    static constexpr float kSoundNear = 100.0f;
    static constexpr float kSoundFar = 250.0f;
    static constexpr int32_t kProfileAmount = 10;
    static constexpr float kFuelAmount = 0.25f;

    explicit qxBonus(const qxBonusServices& services);
    ~qxBonus() override;

    qxBonus(const qxBonus&) = delete;
    qxBonus& operator=(const qxBonus&) = delete;

    // The kind's effect on the car; a kind that gives nothing leaves the respawn timer where it was.
    virtual void Apply(qxCar& car) = 0;

    // Tests change the services of the pickups the world loader made; effective for what comes after.
    void SetServices(const qxBonusServices& services) { m_services = services; }
    const qxBonusServices& GetServices() const { return m_services; }
    qxPhysicsSphere& GetSphere() const { return *m_sphere; }
    // Shown and its sphere enabled: a car driving in takes it.
    bool IsAvailable() const { return m_available; }

    // The world object the pickup stands on; the world keeps it.
    qxWorldObject* worldObject = nullptr;
    qxVector3 position;
    // 0: available; -20 when taken, counted up by the updates.
    float respawnTimer = 0.0f;

  protected:
    // Alone, or hosting: the machine whose word counts for health, boost and weapons.
    bool IsAuthoritative() const;
    // A 3-D one-shot at the car, at the effects volume.
    void PlaySound(const char16_t* name, const qxCar& car) const;
    // Hides the world object and disables the sphere.
    void Hide();

  private:
    void Show();
    void OnGameReset();
    void OnSceneAdd();
    void OnSceneDel();
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnCollision(qxCollisionPayload& collision, const qxMessageContext& context);

    qxBonusServices m_services;
    std::unique_ptr<qxPhysicsSphere> m_sphere;
    // The physics world the sphere was added to, while it is there.
    qxPhysicsWorld* m_physics = nullptr;
    bool m_available = true;
};

// Only the local player's car: "Respect.WAV" and the profile's respect + 10.
class qxRespectBonus : public qxBonus
{
  public:
    using qxBonus::qxBonus;
    void Apply(qxCar& car) override;
};

// Not on a wreck: "Repair.WAV", and where the word counts health := the car's maximum.
class qxRepairBonus : public qxBonus
{
  public:
    using qxBonus::qxBonus;
    void Apply(qxCar& car) override;
};

// Only the local player's car: "Cash.WAV" and the profile's money + 10.
class qxCashBonus : public qxBonus
{
  public:
    using qxBonus::qxBonus;
    void Apply(qxCar& car) override;
};

// "Fuel.WAV", and where the word counts a quarter of the boost gauge.
class qxFuelBonus : public qxBonus
{
  public:
    using qxBonus::qxBonus;
    void Apply(qxCar& car) override;
};

// An explosion of kind 0 at the pickup, with no owner, staying with the car.
class qxExplosiveBonus : public qxBonus
{
  public:
    using qxBonus::qxBonus;
    void Apply(qxCar& car) override;
};

// Where the word counts: the rock special (flag 0, a fresh handle), switched on.
class qxSpecialBonus : public qxBonus
{
  public:
    using qxBonus::qxBonus;
    void Apply(qxCar& car) override;
};

// Where the word counts, with flag 0 and a fresh handle: 0 mine dropper, 1 missile launcher, 2 rocket pods,
// 3 chain gun, 4 flame thrower, 5 air strike.
class qxWeaponBonus : public qxBonus
{
  public:
    qxWeaponBonus(const qxBonusServices& services, int32_t weaponKind) : qxBonus(services), m_weaponKind(weaponKind) {}
    void Apply(qxCar& car) override;

  private:
    int32_t m_weaponKind;
};

// One of ten kinds drawn where the word counts (qxBonusPick tells the peers which); the world object starts
// hidden and the first update shows it.
class qxRandomBonus : public qxBonus
{
    QX_DECLARE_MESSAGE_MAP(qxRandomBonus, qxBonus)

  public:
    explicit qxRandomBonus(const qxBonusServices& services);
    void Apply(qxCar& car) override;

    // The kind of the table (0 fuel, 1 repair, 2 mines, 3 rock, 4 missiles, 5 rockets, 6 chain gun, 7 flame
    // thrower, 8 explosive, 9 air strike) given to the car as a temporary pickup at this one's position.
    void ApplyKind(int32_t kind, qxCar& car);
    // The kind this pickup gave last (drawn here, or told by the host); -1 before the first.
    int32_t GetLastKind() const { return m_lastKind; }

  private:
    void OnPick(qxMessageBytes bytes, const qxMessageContext& context);

    int32_t m_lastKind = -1;
};
