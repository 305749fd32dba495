// qxSpawnTraffic: keeps moving traffic around the focus points and shows parked cars at the "PARKED" helpers
// (see qxSpawner for its settings). It owns a pool of cars, made as the spawns need them; once started, it puts
// pooled cars on free road nodes in a ring around each focus point, each with a traffic driver of its own, and
// takes them out again when they are far from every focus point. Parked cars stand at the world's "PARKED"
// helpers while a focus point is near.
//
// In a network game the host decides and tells its peers through the wire records below, addressed to the
// spawner's own handle; every machine holds the same cars in the same pool order under the host's handles.
// A client takes only records whose indices name an entry of its lists and whose handles are free.
#pragma once

#include "base/qxHash.h"
#include "base/qxQuaternion.h"
#include "base/qxSharedRandom.h"
#include "base/qxVector3.h"
#include "script/actions/qxSpawnArea.h"
#include "script/actions/qxSpawner.h"
#include "script/machinery/qxScriptServices.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxCar;
class qxCarType;
class qxCarTypeTable;
struct qxAddEntityListener;
struct qxCollisionCullPayload;
struct qxDelEntityListener;
struct qxEntityKilled;
struct qxGetTriggerTarget;
struct qxScriptStage;
class qxNetAllowList;
class qxPhysicsSphere;
class qxRoadGraph;

// The host's pool, car by car, as it makes it: the type's name hash and the paint index. Wire: 2 x int32 LE.
struct qxTrafficCarPool
{
    static constexpr int32_t kMessageId = HashName("qxTrafficCarPool");
    static constexpr int32_t kWireSize = 8;
    int32_t typeHash = 0;
    int32_t paint = 0;
};
static_assert(sizeof(qxTrafficCarPool) == qxTrafficCarPool::kWireSize);

// Pool car `index` joins the world under `handle` at the pose. Wire: 2 x int32, vec3, quaternion (x, y, z, w),
// little-endian.
struct qxAddCarMessage
{
    static constexpr int32_t kMessageId = HashName("qxAddCarMessage");
    static constexpr int32_t kWireSize = 36;
    int32_t index = 0;
    int32_t handle = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
static_assert(sizeof(qxAddCarMessage) == qxAddCarMessage::kWireSize);

// The moving car under `handle` leaves the world. Wire: int32 LE.
struct qxDelCarMessage
{
    static constexpr int32_t kMessageId = HashName("qxDelCarMessage");
    static constexpr int32_t kWireSize = 4;
    int32_t handle = 0;
};
static_assert(sizeof(qxDelCarMessage) == qxDelCarMessage::kWireSize);

// The parked car of record `index` joins the world under `handle`. Wire: 2 x int32 LE.
struct qxAddParked
{
    static constexpr int32_t kMessageId = HashName("qxAddParked");
    static constexpr int32_t kWireSize = 8;
    int32_t index = 0;
    int32_t handle = 0;
};
static_assert(sizeof(qxAddParked) == qxAddParked::kWireSize);

// The parked car of record `index` leaves the world. Wire: int32 LE.
struct qxDelParked
{
    static constexpr int32_t kMessageId = HashName("qxDelParked");
    static constexpr int32_t kWireSize = 4;
    int32_t index = 0;
};
static_assert(sizeof(qxDelParked) == qxDelParked::kWireSize);

// Each record from exactly its wire size; false (and out unchanged) for any other size or no bytes.
bool DecodeTrafficRecord(const void* data, int32_t size, qxTrafficCarPool& out);
bool DecodeTrafficRecord(const void* data, int32_t size, qxAddCarMessage& out);
bool DecodeTrafficRecord(const void* data, int32_t size, qxDelCarMessage& out);
bool DecodeTrafficRecord(const void* data, int32_t size, qxAddParked& out);
bool DecodeTrafficRecord(const void* data, int32_t size, qxDelParked& out);

// The traffic spawner's records a client takes from its host, at their exact sizes.
void AllowTrafficMessages(qxNetAllowList& peerList);

class qxSpawnTraffic : public qxSpawner
{
    QX_DECLARE_CLASS(qxSpawnTraffic)
    QX_DECLARE_MESSAGE_MAP(qxSpawnTraffic, qxSpawner)

  public:
    // "Count" comes from the mission file and sizes the pool of whole cars.
    static constexpr int32_t kMaxCount = 256;
    static constexpr float kProbeRadiusFactor = 1.5f; // times the length of the type's half extents
    static constexpr uint32_t kProbeCollide = 0x200;  // cars' boxes
    // A client's car joins the world moving forward at this speed (car frame: forward is -z).
    static constexpr float kClientStartSpeed = 50.0f;
    // Road-node draws the spawn searches of one update may make together: a full start that would need more
    // goes on in the next updates, so that filling the city never stalls a frame; one search always runs.
    static constexpr int32_t kDrawBudget = 4000;
    // No area: every parked car is this far (squared) from any focus point.
    static constexpr float kNoAreaDistanceSq = 1.0e10f;

    struct Parked
    {
        qxVector3 position;
        qxQuaternion rotation;
        // What the car is made of when it is first shown; no type once it could not be made.
        const qxCarType* type = nullptr;
        int32_t paint = 0;
        // Held here while the car is out of the world; the scene holds it while it is in. No car before it is
        // first shown.
        std::unique_ptr<qxCar> owned;
        qxCar* car = nullptr;
        int32_t handle = 0;
    };

    explicit qxSpawnTraffic(qxScriptServices* services = nullptr);
    ~qxSpawnTraffic() override;

    // The saved fields, then (for the game's own copy) the pool and the parked records.
    void Load(qxSerializeLoad& reader) override;

    // The host's or single player's pool: up to Count cars of types drawn by "Traffic mult" with the engine's
    // generator, replacing any pool it had; a host posts each to its peers. A client's pool comes from those
    // posts instead. PreparePool makes none yet: a spawn that finds the pool empty makes one while the cars
    // in the pool and in the world stay below Count. BuildPool makes them all at once.
    void PreparePool(const qxCarTypeTable& types);
    void BuildPool(const qxCarTypeTable& types);
    // One record per "PARKED" helper of the game, each with a car type and paint drawn by "Parked mult" with
    // the shared generator from a fixed seed, so that every machine makes the same cars when they are shown.
    void BuildParked(const qxCarTypeTable& types);
    void BuildAreas();
    // One spawn attempt (host or single player); true when a car joined the world.
    bool TrySpawn();

    const std::vector<qxSpawnArea>& GetAreas() const { return m_areas; }
    // The idle cars, in the order the peers name them by.
    std::vector<qxCar*> GetPool() const;
    // The moving cars in the world, in spawn order (those the scene ended are dropped at the next update).
    std::vector<qxCar*> GetActive() const;
    const std::vector<Parked>& GetParked() const { return m_parked; }
    bool IsParkedShown(int32_t index) const;
    // Out of the world and able to show: its car made and held here, or not made yet.
    static bool IsParkedHidden(const Parked& record);
    const std::vector<int32_t>& GetListeners() const { return m_listeners; }
    int32_t GetOwedAttempts() const { return m_owedAttempts; }

    uint8_t started = 0;
    // Cars' boxes the probe met in the current test.
    int32_t overlapCount = 0;

  private:
    void OnTrigger();
    void OnUpdate();
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&);
    void OnCollisionCull(qxCollisionCullPayload& cull, const qxMessageContext&);
    void OnEntityKilled(const qxEntityKilled& killed, const qxMessageContext&);
    void OnAddListener(const qxAddEntityListener& listener, const qxMessageContext&);
    void OnDelListener(const qxDelEntityListener& listener, const qxMessageContext&);
    void OnCarPool(const qxTrafficCarPool& record, const qxMessageContext&);
    void OnAddCar(const qxAddCarMessage& record, const qxMessageContext&);
    void OnDelCar(const qxDelCarMessage& record, const qxMessageContext&);
    void OnAddParked(const qxAddParked& record, const qxMessageContext&);
    void OnDelParked(const qxDelParked& record, const qxMessageContext&);

    bool IsHosting() const;
    bool IsClient() const;
    // The copy of the spawner the game runs (not a mission-editor document's).
    bool IsGameCopy() const;
    const qxScriptStage* World() const;
    // A car of the type and paint for a pool or a parked record, listened to; null when it cannot be built.
    std::unique_ptr<qxCar> MakeCar(const qxCarType& type, int32_t paint);
    bool IsRegistered(qxCar* car, int32_t handle) const;
    // A handle a peer's record may put a car under: not 0, not of a client's own range, not in use.
    bool IsFreeHostHandle(int32_t handle) const;
    // Drops the cars the scene ended, then takes out those far from every area.
    void Prune();
    void RemoveActive(size_t index);
    void MakeOwedAttempts();
    void UpdateParked();
    void Post(int32_t messageId, const void* payload, int32_t size) const;
    // One more car for the pool when the count allows one; false when none was made.
    bool MakePoolCar();
    // The pool, made for the stage's scene when it first takes a car; null without a stage.
    qxEntityPool<qxCar>* Pool();
    // Cars lent to the scene, those it ended since the last update included.
    int32_t GetOutCount() const;
    int32_t GetIdleCount() const;

    // The idle cars, and those lent to the scene in spawn order.
    std::unique_ptr<qxEntityPool<qxCar>> m_pool;
    // The types the host's pool is made of; null until the pool is prepared.
    const qxCarTypeTable* m_poolTypes = nullptr;
    std::vector<Parked> m_parked;
    std::vector<qxSpawnArea> m_areas;
    std::vector<int32_t> m_listeners;
    // In no space: collided with the world's space by hand.
    std::unique_ptr<qxPhysicsSphere> m_probe;
    // Set by the first car made; the services' stage otherwise.
    qxScriptStage m_stage;
    int32_t m_owedAttempts = 0;
    int32_t m_drawsLeft = 0;
};
