// qxSpawnTraffic: the pool, the parked records, spawning on free road nodes with a traffic driver, taking cars
// out again, and the host's records that keep its peers' pools and parked cars in step.
#include "script/actions/qxSpawnTraffic.h"

#include "base/qxLog.h"
#include "base/qxRandom.h"
#include "characters/qxComputerDriving.h"
#include "characters/qxPlayer.h"
#include "characters/qxTrafficDriver.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxEntityPool.h"
#include "net/qxClientRouter.h"
#include "net/qxNetAllowList.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"
#include "script/machinery/qxScriptSpawn.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarSpawn.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxCarTypeTable.h"
#include "vehicles/qxEntityCamera.h"
#include "vehicles/qxEntityKilled.h"
#include "world/qxWorld.h"
#include "world/qxWorldGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
template <typename Record> bool DecodeExact(const void* data, int32_t size, Record& out)
{
    if (data == nullptr || size != Record::kWireSize)
        return false;
    // Little-endian int32 and float fields without padding, as this machine holds them (the trigger base
    // asserts the byte order).
    std::memcpy(&out, data, sizeof out);
    return true;
}

// Each type repeated as often as its weight says, in table order; only types a car can be built of.
std::vector<const qxCarType*> Candidates(const qxCarTypeTable& types, int32_t qxCarSettings::*weight)
{
    std::vector<const qxCarType*> list;
    for (int32_t i = 0; i < types.GetCount(); ++i)
    {
        const qxCarType* const type = types.GetType(i);
        if (type == nullptr || !type->IsUsable())
            continue;
        for (int32_t n = 0; n < type->settings.*weight; ++n)
            list.push_back(type);
    }
    return list;
}

// A type without paint jobs still has its one look: it counts as one, and never divides by zero.
int32_t PaintCount(const qxCarType& type)
{
    return std::max<int32_t>(1, static_cast<int32_t>(type.paintJobs.size()));
}

bool IsFinite(const qxVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

bool DecodeTrafficRecord(const void* data, int32_t size, qxTrafficCarPool& out)
{
    return DecodeExact(data, size, out);
}
bool DecodeTrafficRecord(const void* data, int32_t size, qxAddCarMessage& out)
{
    return DecodeExact(data, size, out);
}
bool DecodeTrafficRecord(const void* data, int32_t size, qxDelCarMessage& out)
{
    return DecodeExact(data, size, out);
}
bool DecodeTrafficRecord(const void* data, int32_t size, qxAddParked& out)
{
    return DecodeExact(data, size, out);
}
bool DecodeTrafficRecord(const void* data, int32_t size, qxDelParked& out)
{
    return DecodeExact(data, size, out);
}

void AllowTrafficMessages(qxNetAllowList& peerList)
{
    peerList.Allow(qxTrafficCarPool::kMessageId, qxTrafficCarPool::kWireSize);
    peerList.Allow(qxAddCarMessage::kMessageId, qxAddCarMessage::kWireSize);
    peerList.Allow(qxDelCarMessage::kMessageId, qxDelCarMessage::kWireSize);
    peerList.Allow(qxAddParked::kMessageId, qxAddParked::kWireSize);
    peerList.Allow(qxDelParked::kMessageId, qxDelParked::kWireSize);
}

qxSpawnTraffic::qxSpawnTraffic(qxScriptServices* services)
    : qxSpawner(services, 1500.0f, 1000.0f, 2000.0f), m_probe(MakeProbe(kProbeCollide))
{
    QX_REGISTER_MESSAGE(qxTriggerMessage::kMessageId, OnTrigger);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_ON_MESSAGE(OnGetTarget);
    QX_REGISTER_MESSAGE(qxCollisionCull, OnCollisionCull);
    QX_ON_MESSAGE(OnEntityKilled);
    QX_ON_MESSAGE(OnAddListener);
    QX_ON_MESSAGE(OnDelListener);
    QX_ON_MESSAGE(OnCarPool);
    QX_ON_MESSAGE(OnAddCar);
    QX_ON_MESSAGE(OnDelCar);
    QX_ON_MESSAGE(OnAddParked);
    QX_ON_MESSAGE(OnDelParked);
}

// The pooled cars and the parked cars out of the world go with the spawner; those in the world stay there
// (the scene ends them on the game reset).
qxSpawnTraffic::~qxSpawnTraffic()
{
    m_probe->SetOwner(nullptr);
}

const qxScriptStage* qxSpawnTraffic::World() const
{
    // The stage the cars were made for: a test may run a host's and a client's world side by side.
    return m_stage.scene != nullptr ? &m_stage : GetScriptStage(GetServices());
}

bool qxSpawnTraffic::IsHosting() const
{
    const qxScriptNetwork* const network = GetNetwork();
    return network != nullptr && network->HasServerRouter();
}

bool qxSpawnTraffic::IsClient() const
{
    const qxScriptNetwork* const network = GetNetwork();
    return network != nullptr && !network->HasServerRouter() && network->HasClientRouter();
}

bool qxSpawnTraffic::IsGameCopy() const
{
    const qxScriptStage* const stage = World();
    if (stage == nullptr || GetManager() == nullptr)
        return false;
    const qxEntityManager* const clientRouter = stage->session->GetClientScene();
    return GetManager() == stage->scene || GetManager() == clientRouter;
}

void qxSpawnTraffic::Post(int32_t messageId, const void* payload, int32_t size) const
{
    if (IsHosting())
        GetNetwork()->SendToPeers(GetHandle(), messageId, payload, size);
}

void qxSpawnTraffic::Load(qxSerializeLoad& reader)
{
    qxSpawner::Load(reader);
    // Only the game's copy fills the city: a mission editor document keeps its nodes in a scene of its own
    // and needs no cars.
    const qxCarTypeTable* const types = GetScriptCarTypes(GetServices());
    if (types == nullptr || !IsGameCopy())
        return;
    // A client's pool comes from the host's records, in the order they arrive. The host's is made as the
    // spawns need cars: a mission of many spawners would otherwise hold every one's full count of cars.
    if (!IsClient())
        PreparePool(*types);
    BuildParked(*types);
}

std::unique_ptr<qxCar> qxSpawnTraffic::MakeCar(const qxCarType& type, int32_t paint)
{
    const qxScriptStage* const stage = World();
    if (stage == nullptr)
        return nullptr;
    m_stage = *stage;
    std::unique_ptr<qxCar> car = MakeStageCar(*stage, GetNetwork(), type, paint);
    if (car == nullptr)
        return nullptr;
    // The traffic state: the car is drawn and simulated as traffic, not in full detail.
    car->SetFullDetail(false);
    qxAddEntityListener listen{GetHandle()};
    car->Handle(qxAddEntityListener::kMessageId, &listen, static_cast<int32_t>(sizeof listen), 0);
    return car;
}

void qxSpawnTraffic::PreparePool(const qxCarTypeTable& types)
{
    // The cars out in the scene stay there (the scene ends them); the idle ones go.
    if (m_pool != nullptr)
        m_pool->ClearIdle();
    m_poolTypes = &types;
}

qxEntityPool<qxCar>* qxSpawnTraffic::Pool()
{
    const qxScriptStage* const stage = World();
    if (m_pool == nullptr && stage != nullptr)
        m_pool = std::make_unique<qxEntityPool<qxCar>>(*stage->scene, nullptr);
    return m_pool.get();
}

std::vector<qxCar*> qxSpawnTraffic::GetPool() const
{
    return m_pool != nullptr ? m_pool->GetIdle() : std::vector<qxCar*>();
}

int32_t qxSpawnTraffic::GetIdleCount() const
{
    return m_pool != nullptr ? m_pool->GetIdleCount() : 0;
}

int32_t qxSpawnTraffic::GetOutCount() const
{
    return m_pool != nullptr ? static_cast<int32_t>(m_pool->GetLent().size()) : 0;
}

bool qxSpawnTraffic::MakePoolCar()
{
    if (m_poolTypes == nullptr)
        return false;
    // The count sizes an allocation of whole cars: a mission file may not ask for an unbounded number.
    const int32_t size = std::clamp(count, 0, kMaxCount);
    if (GetIdleCount() + GetOutCount() >= size)
        return false;
    const std::vector<const qxCarType*> candidates = Candidates(*m_poolTypes, &qxCarSettings::trafficWeight);
    if (candidates.empty())
        return false;
    const qxCarType& type = *candidates[static_cast<size_t>(RandomInt15()) % candidates.size()];
    const int32_t paint = RandomInt15() % PaintCount(type);
    std::unique_ptr<qxCar> car = MakeCar(type, paint);
    if (car == nullptr)
        return false;
    Pool()->Adopt(std::move(car));
    const qxTrafficCarPool record{type.nameHash, paint};
    Post(qxTrafficCarPool::kMessageId, &record, qxTrafficCarPool::kWireSize);
    return true;
}

void qxSpawnTraffic::BuildPool(const qxCarTypeTable& types)
{
    PreparePool(types);
    if (Candidates(types, &qxCarSettings::trafficWeight).empty())
        return;
    const int32_t size = std::clamp(count, 0, kMaxCount);
    // A car that cannot be built still takes its place in the count.
    for (int32_t i = 0; i < size; ++i)
        MakePoolCar();
}

void qxSpawnTraffic::BuildParked(const qxCarTypeTable& types)
{
    m_parked.clear();
    const qxScriptStage* const stage = World();
    qxScriptSession* const session = stage != nullptr ? stage->session : nullptr;
    const std::vector<const qxCarType*> candidates = Candidates(types, &qxCarSettings::parkedWeight);
    if (session == nullptr || !session->HasGame() || candidates.empty())
        return;
    // Every machine starts from the same seed, so that all make the same parked cars without a word.
    qxSharedRandom random(0);
    qxString rest;
    qxVector3 pointA;
    qxVector3 pointB;
    qxVector3 direction;
    for (int32_t start = 0;;)
    {
        start = session->FindMissionHelper(u"PARKED", start, rest, pointA, pointB, direction);
        if (start < 0)
            break;
        const qxCarType& type = *candidates[static_cast<size_t>(random.Next(static_cast<int32_t>(candidates.size())))];
        // The car is made when it is first shown: every spawner of a mission keeps a record per helper.
        Parked record;
        record.position = pointA;
        record.rotation = FacingAlong(pointA, pointA + direction);
        record.type = &type;
        record.paint = random.Next(PaintCount(type));
        m_parked.push_back(std::move(record));
    }
}

void qxSpawnTraffic::BuildAreas()
{
    m_areas.clear();
    const qxScriptStage* const stage = World();
    if (stage == nullptr)
        return;
    if (const int32_t focuses = stage->session->GetHumanPlayerCount(); focuses > 0)
    {
        for (int32_t i = 0; i < focuses; ++i)
            m_areas.push_back(
                PointSpawnArea(stage->session->GetHumanPlayerPosition(i), spawnInDistance, spawnOutDistance));
        return;
    }
    if (const qxEntityCamera* const camera = stage->session->GetCamera())
        m_areas.push_back(PointSpawnArea(camera->frustum.position, spawnInDistance, spawnOutDistance));
}

bool qxSpawnTraffic::IsRegistered(qxCar* car, int32_t handle) const
{
    const qxScriptStage* const stage = World();
    return stage != nullptr && car != nullptr && handle != 0 && stage->scene->FindObjectByHandle(handle) == car;
}

bool qxSpawnTraffic::IsParkedHidden(const Parked& record)
{
    return record.owned != nullptr || (record.car == nullptr && record.type != nullptr);
}

bool qxSpawnTraffic::IsParkedShown(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(m_parked.size()))
        return false;
    const Parked& record = m_parked[static_cast<size_t>(index)];
    return record.owned == nullptr && IsRegistered(record.car, record.handle);
}

std::vector<qxCar*> qxSpawnTraffic::GetActive() const
{
    std::vector<qxCar*> cars;
    if (m_pool == nullptr)
        return cars;
    for (const auto& entry : m_pool->GetLent())
    {
        if (IsRegistered(entry.object, entry.handle))
            cars.push_back(entry.object);
    }
    return cars;
}

bool qxSpawnTraffic::TrySpawn()
{
    const qxScriptStage* const stage = World();
    if (stage == nullptr)
        return false;
    qxEntityManager& scene = *stage->scene;
    qxRoadGraph& roadA = stage->globals->roadGraphA;
    int32_t draws = 0;
    const int32_t node = roadA.FindSpawnNode(qxSpawnViewList(m_areas), true, [&draws] {
        ++draws;
        return RandomInt15();
    });
    m_drawsLeft -= draws;
    if (node < 0 ||
        !MayCreate(*stage, qxCreationLimits::Kind::Car, "qxSpawnTraffic", qxCreationLimits::Asker::Ambient) ||
        (GetIdleCount() == 0 && !MakePoolCar()))
        return false;
    const size_t index = static_cast<size_t>(RandomInt15()) % m_pool->GetIdle().size();
    qxCar& car = *m_pool->GetIdle()[index];
    qxRoadNode& spot = roadA[node];
    // Room for the car: no other car's box near the node.
    overlapCount = 0;
    if (!IsSpotFree(stage->city->GetPhysicsWorld(), *m_probe, spot.position,
                    kProbeRadiusFactor * car.GetType().bodyBox.halfExtents.Length(), overlapCount))
        return false;

    car.RestoreHealth();
    // The scene holds it from here until it is taken out again.
    qxCar* const spawned =
        m_pool->LendAt(index, [&scene](std::unique_ptr<qxCar> made) { return scene.Add(std::move(made)); });
    if (spawned == nullptr)
        return false;
    // The driver and its player belong to the scene; they go when the car is taken out.
    auto driver = std::make_unique<qxTrafficDriver>(scene);
    driver->SetCar(spawned);
    qxTrafficDriver::Start(std::move(driver), roadA, stage->globals->roadGraphB, &spot, RandomInt15(), 0);

    qxAddCarMessage record;
    record.index = static_cast<int32_t>(index);
    record.handle = spawned->GetHandle();
    const qxVector3 position = spawned->GetPosition();
    const qxQuaternion orientation = spawned->GetOrientation();
    record.position[0] = position.x;
    record.position[1] = position.y;
    record.position[2] = position.z;
    record.orientation[0] = orientation.x;
    record.orientation[1] = orientation.y;
    record.orientation[2] = orientation.z;
    record.orientation[3] = orientation.w;
    Post(qxAddCarMessage::kMessageId, &record, qxAddCarMessage::kWireSize);
    return true;
}

void qxSpawnTraffic::RemoveActive(size_t index)
{
    qxCar* const car = m_pool->GetLent()[index].object;
    const qxDelCarMessage record{m_pool->GetLent()[index].handle};
    Post(qxDelCarMessage::kMessageId, &record, qxDelCarMessage::kWireSize);
    if (qxDriver* const driver = car->GetDriver())
    {
        // The driver's player goes with it: otherwise every removal would leave one more player in the scene.
        // The player lets go of the car first, so that its end does not end the car too.
        qxPlayer* const player = driver->GetPlayer();
        driver->SetCar(nullptr);
        driver->Destroy();
        if (player != nullptr)
            player->Destroy();
    }
    car->SetOwnerHandle(0);
    if (!m_pool->ReleaseLent(index))
        m_pool->ForgetLent(index);
}

void qxSpawnTraffic::Prune()
{
    if (m_pool == nullptr)
        return;
    const float removeSq = removeDistance * removeDistance;
    for (size_t i = 0; i < m_pool->GetLent().size();)
    {
        const auto entry = m_pool->GetLent()[i];
        // Ended by the scene (a game reset): it is gone.
        if (!IsRegistered(entry.object, entry.handle))
        {
            m_pool->ForgetLent(i);
            continue;
        }
        const qxVector3 position = entry.object->GetPosition();
        const bool kept = std::any_of(m_areas.begin(), m_areas.end(), [&](const qxSpawnArea& area) {
            return (area.HasView() && area.WideView().IntersectsBox(entry.object->GetBounds())) ||
                   (area.centre - position).LengthSq() < removeSq;
        });
        if (kept)
            ++i;
        else
            RemoveActive(i);
    }
}

void qxSpawnTraffic::MakeOwedAttempts()
{
    const qxScriptStage* const stage = World();
    const int32_t search = stage != nullptr ? stage->globals->roadGraphA.GetCount() / 3 : 0;
    bool first = true;
    while (m_owedAttempts > 0 && (first || m_drawsLeft >= search))
    {
        --m_owedAttempts;
        TrySpawn();
        first = false;
    }
}

void qxSpawnTraffic::UpdateParked()
{
    const qxScriptStage* const stage = World();
    if (stage == nullptr)
        return;
    const float removeSq = removeDistance * removeDistance;
    const float showSq = spawnOutDistance * spawnOutDistance;
    for (size_t b = 0; b < m_parked.size(); ++b)
    {
        float nearest = kNoAreaDistanceSq;
        for (const qxSpawnArea& area : m_areas)
            nearest = std::min(nearest, (area.centre - m_parked[b].position).LengthSq());
        const auto index = static_cast<int32_t>(b);
        // The host tells its peers and then itself, so that every machine runs the same handler.
        if (IsParkedShown(index))
        {
            if (nearest <= removeSq)
                continue;
            qxDelParked record{index};
            Post(qxDelParked::kMessageId, &record, qxDelParked::kWireSize);
            Handle(qxDelParked::kMessageId, &record, qxDelParked::kWireSize, 0);
        }
        else if (IsParkedHidden(m_parked[b]) && nearest < showSq &&
                 MayCreate(*stage, qxCreationLimits::Kind::Car, "qxSpawnTraffic", qxCreationLimits::Asker::Ambient))
        {
            qxAddParked record{index, stage->scene->AllocateHandle()};
            Post(qxAddParked::kMessageId, &record, qxAddParked::kWireSize);
            Handle(qxAddParked::kMessageId, &record, qxAddParked::kWireSize, 0);
        }
    }
}

bool qxSpawnTraffic::IsFreeHostHandle(int32_t handle) const
{
    const qxScriptStage* const stage = World();
    // Handles of a client's own objects are negative as int32 (from 0x80000000).
    return stage != nullptr && handle > 0 && stage->scene->FindObjectByHandle(handle) == nullptr;
}

void qxSpawnTraffic::OnTrigger()
{
    // The enabled flag is not asked. A client's traffic comes from its host's records alone.
    started = 1;
    if (fullStart != 0 && !IsClient())
    {
        BuildAreas();
        m_owedAttempts = std::clamp(count, 0, kMaxCount);
        m_drawsLeft = kDrawBudget;
        MakeOwedAttempts();
    }
    Fire();
}

void qxSpawnTraffic::OnUpdate()
{
    if (started == 0 || IsClient())
        return;
    BuildAreas();
    Prune();
    m_drawsLeft = kDrawBudget;
    if (m_owedAttempts > 0)
        MakeOwedAttempts();
    else if (GetOutCount() < std::clamp(count, 0, kMaxCount))
        TrySpawn();
    UpdateParked();
}

void qxSpawnTraffic::OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
{
    auto& answer = query.handles;
    if (m_pool == nullptr)
        return;
    for (const auto& entry : m_pool->GetLent())
        answer.push_back(entry.handle);
    // Pooled cars are not registered (their last handle or 0): askers skip them.
    for (const qxCar* const car : m_pool->GetIdle())
        answer.push_back(car->GetHandle());
}

void qxSpawnTraffic::OnCollisionCull(qxCollisionCullPayload& cull, const qxMessageContext&)
{
    CountProbeContact(cull, overlapCount);
}

void qxSpawnTraffic::OnEntityKilled(const qxEntityKilled& killed, const qxMessageContext&)
{
    qxEntityManager* const scene = GetManager();
    if (scene == nullptr)
        return;
    qxEntityKilled news = killed;
    ForwardToEach(*scene, m_listeners, qxEntityKilled::kMessageId, &news, static_cast<int32_t>(sizeof news));
}

void qxSpawnTraffic::OnAddListener(const qxAddEntityListener& listener, const qxMessageContext&)
{
    const int32_t handle = listener.handle;
    if (handle != 0 && std::find(m_listeners.begin(), m_listeners.end(), handle) == m_listeners.end())
        m_listeners.push_back(handle);
}

void qxSpawnTraffic::OnDelListener(const qxDelEntityListener& listener, const qxMessageContext&)
{
    std::erase(m_listeners, listener.handle);
}

void qxSpawnTraffic::OnCarPool(const qxTrafficCarPool& record, const qxMessageContext&)
{
    const qxCarTypeTable* const types = GetScriptCarTypes(GetServices());
    if (!IsClient() || types == nullptr)
        return;
    // The host makes Count cars: more records than that would only grow this machine's memory.
    if (GetIdleCount() + GetOutCount() >= std::clamp(count, 0, kMaxCount))
    {
        LogPrint("qxSpawnTraffic: a pool car beyond the count of %d is refused", count);
        return;
    }
    const qxCarType* type = types->GetType(types->FindCarTypeByHash(record.typeHash, true));
    std::unique_ptr<qxCar> car = type != nullptr ? MakeCar(*type, record.paint) : nullptr;
    // A car must be made whatever the record names, or every later pool index would name the wrong car.
    for (int32_t i = 0; car == nullptr && i < types->GetCount(); ++i)
    {
        if (const qxCarType* const other = types->GetType(i); other != nullptr && other->IsUsable())
            car = MakeCar(*other, record.paint);
    }
    if (car != nullptr && Pool() != nullptr)
        Pool()->Adopt(std::move(car));
}

void qxSpawnTraffic::OnAddCar(const qxAddCarMessage& record, const qxMessageContext&)
{
    if (!IsClient())
        return;
    const qxVector3 position{record.position[0], record.position[1], record.position[2]};
    if (record.index < 0 || record.index >= GetIdleCount() || !IsFinite(position) || !IsFreeHostHandle(record.handle))
    {
        LogPrint("qxSpawnTraffic: a car for pool index %d under handle %d is refused", record.index, record.handle);
        return;
    }
    qxQuaternion orientation{record.orientation[0], record.orientation[1], record.orientation[2],
                             record.orientation[3]};
    const float length = std::sqrt(orientation.x * orientation.x + orientation.y * orientation.y +
                                   orientation.z * orientation.z + orientation.w * orientation.w);
    if (std::isfinite(length) && length > 1.0e-6f)
        orientation = {orientation.x / length, orientation.y / length, orientation.z / length, orientation.w / length};
    else
        orientation = qxQuaternion();
    if (!MayCreate(*World(), qxCreationLimits::Kind::Car, "qxSpawnTraffic", qxCreationLimits::Asker::Ambient))
        return;
    const auto index = static_cast<size_t>(record.index);
    qxCar& car = *m_pool->GetIdle()[index];
    car.RestoreHealth();
    m_pool->LendAt(index, [&](std::unique_ptr<qxCar> made) {
        return SpawnCar(std::move(made), position, orientation, {0.0f, 0.0f, -kClientStartSpeed}, record.handle);
    });
}

void qxSpawnTraffic::OnDelCar(const qxDelCarMessage& record, const qxMessageContext&)
{
    if (!IsClient())
        return;
    if (m_pool == nullptr)
        return;
    const auto& lent = m_pool->GetLent();
    const auto found =
        std::find_if(lent.begin(), lent.end(), [&](const auto& entry) { return entry.handle == record.handle; });
    if (found == lent.end())
        return;
    const auto index = static_cast<size_t>(found - lent.begin());
    if (!m_pool->ReleaseLent(index))
        m_pool->ForgetLent(index);
}

void qxSpawnTraffic::OnAddParked(const qxAddParked& record, const qxMessageContext&)
{
    // Every machine runs this, the host on its own delivery (it takes no such record from a peer: its allow
    // list has none).
    if (record.index < 0 || record.index >= static_cast<int32_t>(m_parked.size()) || !IsFreeHostHandle(record.handle))
    {
        LogPrint("qxSpawnTraffic: parked car %d under handle %d is refused", record.index, record.handle);
        return;
    }
    Parked& parked = m_parked[static_cast<size_t>(record.index)];
    // Already in the world, or ended by the scene: nothing to show.
    if (!IsParkedHidden(parked) ||
        !MayCreate(*World(), qxCreationLimits::Kind::Car, "qxSpawnTraffic", qxCreationLimits::Asker::Ambient))
        return;
    if (parked.car == nullptr)
    {
        std::unique_ptr<qxCar> made = MakeCar(*parked.type, parked.paint);
        if (made == nullptr)
        {
            parked.type = nullptr;
            return;
        }
        // Parked cars stay silent and dark.
        made->SetSilent(true);
        made->SetHeadlights(false);
        parked.car = made.get();
        parked.owned = std::move(made);
    }
    // Refused, the car is gone: the record makes another when it is next shown.
    qxCar* const car =
        SpawnCar(std::move(parked.owned), parked.position, parked.rotation, {0.0f, 0.0f, 0.0f}, record.handle);
    parked.car = car;
    parked.handle = car != nullptr ? car->GetHandle() : 0;
}

void qxSpawnTraffic::OnDelParked(const qxDelParked& record, const qxMessageContext&)
{
    if (!IsParkedShown(record.index))
        return;
    Parked& parked = m_parked[static_cast<size_t>(record.index)];
    parked.car->RemoveFromScene();
    parked.owned.reset(parked.car);
    parked.handle = 0;
}
