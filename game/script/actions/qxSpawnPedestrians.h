// qxSpawnPedestrians: keeps ambient pedestrians walking around its zones (see qxSpawner for its settings).
// It owns a fixed pool of crowd pedestrians made when the mission loads. Once started, it puts pooled ones on
// free walk nodes in a ring around each zone (the player's view when it has no zone triggers) and takes them
// out of the world again when no zone keeps them. The pedestrians stay on this machine: a network game's
// peers each keep their own crowd.
#pragma once

#include "base/qxHash.h"
#include "script/actions/qxSpawnArea.h"
#include "script/actions/qxSpawner.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxAmbientPed;
class qxCamera;
class qxPhysicsSphere;
class qxPhysicsWorld;
class qxPedTypeTable;
class qxSerializeLoad;
class qxWalkGraph;
struct qxCollisionCullPayload;
struct qxGetTriggerTarget;
template <typename T> class qxEntityPool;
struct qxPedServices;

// Asked of a zone entity: its camera, when it has one. In-process (pointer); nothing answers it yet.
struct qxGetCamera
{
    static constexpr int32_t kMessageId = HashName("qxGetCamera");

    qxCamera* camera = nullptr;
};
static_assert(sizeof(qxGetCamera) == 8);

class qxSpawnPedestrians : public qxSpawner
{
    QX_DECLARE_CLASS(qxSpawnPedestrians)
    QX_DECLARE_MESSAGE_MAP(qxSpawnPedestrians, qxSpawner)

  public:
    // "Count" comes from the mission file and sizes the pool of full pedestrian objects.
    static constexpr int32_t kMaxCount = 256;
    static constexpr float kViewWidening = 1.5f;      // the player's view
    static constexpr float kZoneViewWidening = 1.25f; // a zone's camera
    static constexpr float kZoneInnerFactor = 0.75f;  // a zone's inner ring after the start, of the outer
    static constexpr float kProbeRadiusFactor = 3.0f; // times the length of the type's bounds vector
    static constexpr uint32_t kProbeCollide = 0x1000; // pedestrians' boxes
    static constexpr float kLaneMin = 5.0f;
    static constexpr float kLaneMax = 10.0f;
    // Walk-node draws the spawn searches of one update may make together. A full start that would need more
    // goes on in the next updates, so that filling the world never stalls a frame; one search always runs.
    static constexpr int32_t kDrawBudget = 4000;

    explicit qxSpawnPedestrians(qxScriptServices* services = nullptr);
    ~qxSpawnPedestrians() override;

    // The saved fields, then the pool prepared from the game world's pedestrian types.
    void Load(qxSerializeLoad& reader) override;

    // The pool: up to Count crowd pedestrians of random ordinary types of the table (none without one),
    // replacing any pool it had; they join no scene yet. PreparePool makes none: a spawn that finds the pool
    // empty makes one while those in the pool and in the world stay below Count. BuildPool makes them all.
    // The table must outlive the spawner.
    void PreparePool(const qxPedTypeTable& types, const qxPedServices& services);
    void BuildPool(const qxPedTypeTable& types, const qxPedServices& services);
    // The areas as the start (fullStart) or an update builds them.
    void BuildAreas(bool fullStart);
    // One spawn attempt; true when a pedestrian joined the world.
    bool TrySpawn();

    const std::vector<qxSpawnArea>& GetAreas() const { return m_areas; }
    int32_t GetPoolSize() const;
    // The pedestrians in the world, in spawn order (those that ended themselves are dropped at the next
    // update).
    std::vector<qxAmbientPed*> GetActive() const;
    // Spawn attempts of the start still to be made.
    int32_t GetOwedAttempts() const { return m_owedAttempts; }

    uint8_t started = 0;
    // Pedestrians' boxes the probe met in the current test.
    int32_t overlapCount = 0;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnUpdate();
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&);
    void OnCollisionCull(qxCollisionCullPayload& cull, const qxMessageContext&);

    // Drops the pedestrians that ended themselves, then takes out those no area keeps.
    void Prune();
    bool IsKept(qxAmbientPed& ped) const;
    // Attempts owed by the start, as many as the frame's draws allow (at least one).
    void MakeOwedAttempts();
    // One more pedestrian for the pool when the count allows one; false when none was made.
    bool MakePoolPed();
    // Pedestrians lent to the scene, those it ended since the last update included.
    int32_t GetOutCount() const;

    // The idle pedestrians, and those lent to the spawner's scene in spawn order; none until the pool is prepared.
    std::unique_ptr<qxEntityPool<qxAmbientPed>> m_pool;
    // What the pool is made of and with; no table until the pool is prepared.
    const qxPedTypeTable* m_poolTypes = nullptr;
    std::unique_ptr<qxPedServices> m_pedServices;
    std::vector<qxSpawnArea> m_areas;
    // In no space: collided with the world's space by hand.
    std::unique_ptr<qxPhysicsSphere> m_probe;
    qxPhysicsWorld* m_physics = nullptr;
    qxWalkGraph* m_graph = nullptr;
    bool m_appeared = false; // the crowd's first pedestrian since the start was noted
    int32_t m_owedAttempts = 0;
    int32_t m_drawsLeft = 0;
};
