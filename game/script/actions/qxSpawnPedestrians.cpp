// qxSpawnPedestrians: the pool, the areas, spawning on free walk nodes and taking pedestrians out again.
#include "script/actions/qxSpawnPedestrians.h"

#include "base/qxLog.h"
#include "base/qxRandom.h"
#include "characters/qxAmbientPed.h"
#include "characters/qxPedType.h"
#include "characters/qxSmartPed.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxEntityPool.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxCamera.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxWorld.h"
#include "world/qxWorldGlobals.h"

#include <algorithm>

qxSpawnArea CameraSpawnArea(const qxCamera& camera, float widening, float outerRadius, float innerRadius)
{
    qxSpawnArea area = PointSpawnArea(camera.frustum.position, outerRadius, innerRadius);
    area.useFrustum = 1;
    area.view = camera.frustum;
    qxCamera wide(camera);
    wide.SetFov(camera.GetFov() * widening);
    wide.Update();
    area.frustum = wide.frustum;
    return area;
}

qxSpawnArea PointSpawnArea(const qxVector3& position, float outerRadius, float innerRadius)
{
    qxSpawnArea area;
    area.centre = position;
    area.outerRadiusSq = outerRadius * outerRadius;
    area.innerRadiusSq = innerRadius * innerRadius;
    area.useFrustum = 0;
    return area;
}

qxSpawnPedestrians::qxSpawnPedestrians(qxScriptServices* services)
    : qxSpawner(services, 3000.0f, 1000.0f, 3500.0f), m_probe(MakeProbe(kProbeCollide))
{
    QX_ON_MESSAGE(OnTrigger);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_ON_MESSAGE(OnGetTarget);
    QX_REGISTER_MESSAGE(qxCollisionCull, OnCollisionCull);
}

// The pooled pedestrians go with the spawner; those in the world stay there, and the scene ends them (a
// game reset destroys every crowd pedestrian).
qxSpawnPedestrians::~qxSpawnPedestrians()
{
    m_probe->SetOwner(nullptr);
}

void qxSpawnPedestrians::Load(qxSerializeLoad& reader)
{
    qxSpawner::Load(reader);
    // Only the game's own copy crowds the streets: a mission editor document keeps its nodes in a scene of its
    // own and needs no pedestrians.
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage == nullptr || GetManager() != stage->scene)
        return;
    // Made as the spawns need them: a mission of many spawners would otherwise hold every one's full count.
    PreparePool(stage->globals->pedTypes, stage->makers->PedServices());
}

void qxSpawnPedestrians::PreparePool(const qxPedTypeTable& types, const qxPedServices& services)
{
    // The pedestrians out in the scene stay there (the scene ends them); the idle ones go.
    if (m_pool != nullptr)
        m_pool->ClearIdle();
    m_poolTypes = &types;
    m_pedServices = std::make_unique<qxPedServices>(services);
    m_physics = services.physics;
    m_graph = services.globals != nullptr ? &services.globals->walkGraph : nullptr;
}

int32_t qxSpawnPedestrians::GetPoolSize() const
{
    return m_pool != nullptr ? m_pool->GetIdleCount() : 0;
}

int32_t qxSpawnPedestrians::GetOutCount() const
{
    return m_pool != nullptr ? static_cast<int32_t>(m_pool->GetLent().size()) : 0;
}

bool qxSpawnPedestrians::MakePoolPed()
{
    if (m_poolTypes == nullptr || m_pedServices == nullptr)
        return false;
    // The pool lends to the spawner's scene.
    if (m_pool == nullptr && GetManager() != nullptr)
        m_pool = std::make_unique<qxEntityPool<qxAmbientPed>>(*GetManager(), nullptr);
    if (m_pool == nullptr)
        return false;
    // The count sizes an allocation of whole pedestrians: a mission file may not ask for an unbounded number.
    const int32_t size = std::clamp(count, 0, kMaxCount);
    if (GetPoolSize() + GetOutCount() >= size)
        return false;
    std::vector<qxPedType*> eligible;
    for (qxPedType* const type : *m_poolTypes)
    {
        if ((type->kindFlags & qxPedType::kOrdinary) != 0)
            eligible.push_back(type);
    }
    if (eligible.empty())
        return false;
    qxPedType* const type = eligible[static_cast<size_t>(RandomInt15()) % eligible.size()];
    m_pool->Adopt(std::make_unique<qxAmbientPed>(*m_pedServices, type));
    return true;
}

void qxSpawnPedestrians::BuildPool(const qxPedTypeTable& types, const qxPedServices& services)
{
    PreparePool(types, services);
    while (MakePoolPed())
    {
    }
}

void qxSpawnPedestrians::BuildAreas(bool fullStart)
{
    m_areas.clear();
    qxEntityManager* const scene = GetManager();
    if (scene == nullptr)
        return;
    if (zoneTriggers.empty())
    {
        const qxScriptStage* const stage = GetScriptStage(GetServices());
        if (const qxEntityCamera* const camera = stage != nullptr ? stage->session->GetCamera() : nullptr)
            m_areas.push_back(CameraSpawnArea(*camera, kViewWidening, spawnInDistance, spawnOutDistance));
        return;
    }
    const float inner = fullStart ? spawnOutDistance : kZoneInnerFactor * spawnInDistance;
    for (const int32_t zone : zoneTriggers)
    {
        qxGetTriggerTarget reported;
        scene->SendGetTriggerTarget(zone, &reported, 0);
        for (const int32_t entity : reported.handles)
        {
            qxMessageReceiver* const object = scene->FindObjectByHandle(entity);
            if (object == nullptr)
                continue;
            qxGetCamera camera;
            object->Handle(qxGetCamera::kMessageId, &camera, static_cast<int32_t>(sizeof camera), 0);
            if (camera.camera != nullptr)
            {
                m_areas.push_back(CameraSpawnArea(*camera.camera, kZoneViewWidening, spawnInDistance, inner));
                continue;
            }
            qxOrientation pose;
            scene->SendOrientation(entity, &pose, 0);
            m_areas.push_back(PointSpawnArea(pose.position, spawnInDistance, inner));
        }
    }
}

bool qxSpawnPedestrians::TrySpawn()
{
    qxEntityManager* const scene = GetManager();
    if (m_graph == nullptr || scene == nullptr)
        return false;
    int32_t draws = 0;
    const int32_t node = m_graph->FindSpawnNodeInViews(qxSpawnViewList(m_areas), true, [&draws] {
        ++draws;
        return RandomInt15();
    });
    m_drawsLeft -= draws;
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (node < 0 ||
        (stage != nullptr &&
         !MayCreate(*stage, qxCreationLimits::Kind::Person, "qxSpawnPedestrians", qxCreationLimits::Asker::Ambient)) ||
        (GetPoolSize() == 0 && !MakePoolPed()))
        return false;
    const size_t index = static_cast<size_t>(RandomInt15()) % m_pool->GetIdle().size();
    qxAmbientPed& ped = *m_pool->GetIdle()[index];
    qxPathNode& spot = (*m_graph)[node];
    if (m_physics != nullptr && ped.GetType() != nullptr)
    {
        // Room for the pedestrian: no other pedestrian's box near the node.
        overlapCount = 0;
        if (!IsSpotFree(*m_physics, *m_probe, spot.position, kProbeRadiusFactor * ped.GetType()->size.Length(),
                        overlapCount))
            return false;
    }
    // The scene holds it from here: a crowd pedestrian that ends itself is deleted by the scene.
    const float lane = RandomFloat(kLaneMin, kLaneMax);
    qxAmbientPed* const spawned = m_pool->LendAt(index, [&](std::unique_ptr<qxAmbientPed> made) {
        return qxAmbientPed::Spawn(*scene, std::move(made), spot, lane);
    });
    if (spawned == nullptr)
        return false;
    if (!m_appeared)
        LogPrint("qxSpawnPedestrians: the crowd appears around this machine's view (pedestrian %d)",
                 spawned->GetHandle());
    m_appeared = true;
    return true;
}

std::vector<qxAmbientPed*> qxSpawnPedestrians::GetActive() const
{
    std::vector<qxAmbientPed*> peds;
    if (m_pool == nullptr)
        return peds;
    for (const auto& entry : m_pool->GetLent())
    {
        if (m_pool->IsOut(entry))
            peds.push_back(entry.object);
    }
    return peds;
}

bool qxSpawnPedestrians::IsKept(qxAmbientPed& ped) const
{
    const qxVector3 position = ped.GetPosition();
    const float removeSq = removeDistance * removeDistance;
    for (const qxSpawnArea& area : m_areas)
    {
        if (area.HasView() && area.WideView().IntersectsBox(ped.GetBox().GetBounds()))
            return true;
        if ((area.centre - position).LengthSq() < removeSq)
            return true;
    }
    return false;
}

void qxSpawnPedestrians::Prune()
{
    if (m_pool == nullptr)
        return;
    for (size_t i = 0; i < m_pool->GetLent().size();)
    {
        const auto entry = m_pool->GetLent()[i];
        // Ended on its own (killed and gone, a game reset): the scene has deleted it.
        if (!m_pool->IsOut(entry))
        {
            m_pool->ForgetLent(i);
            continue;
        }
        if (IsKept(*entry.object))
        {
            ++i;
            continue;
        }
        m_pool->ReleaseLent(i);
    }
}

void qxSpawnPedestrians::MakeOwedAttempts()
{
    const int32_t search = m_graph != nullptr ? m_graph->GetCount() : 0;
    bool first = true;
    while (m_owedAttempts > 0 && (first || m_drawsLeft >= search))
    {
        --m_owedAttempts;
        TrySpawn();
        first = false;
    }
}

void qxSpawnPedestrians::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    // The enabled flag is not asked. The crowd is scenery: each machine keeps one of its own around its own
    // view, under its own handles, and none of it goes over the network; the peers only hear that it starts.
    Mirror(TriggerSender(message));
    started = 1;
    m_appeared = false;
    if (fullStart != 0)
    {
        BuildAreas(true);
        m_owedAttempts = std::clamp(count, 0, kMaxCount);
        m_drawsLeft = kDrawBudget;
        MakeOwedAttempts();
    }
    Fire();
}

void qxSpawnPedestrians::OnUpdate()
{
    if (started == 0)
        return;
    // While the start is still filling the world, its attempts keep the start's rings.
    BuildAreas(m_owedAttempts > 0);
    Prune();
    m_drawsLeft = kDrawBudget;
    if (m_owedAttempts > 0)
        MakeOwedAttempts();
    else if (GetOutCount() < count)
        TrySpawn();
}

void qxSpawnPedestrians::OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
{
    auto& answer = query.handles;
    if (m_pool == nullptr)
        return;
    for (const auto& entry : m_pool->GetLent())
        answer.push_back(entry.handle);
    // Pooled pedestrians are not registered (their last handle or 0): askers skip them.
    for (const qxAmbientPed* const ped : m_pool->GetIdle())
        answer.push_back(ped->GetHandle());
}

void qxSpawnPedestrians::OnCollisionCull(qxCollisionCullPayload& cull, const qxMessageContext&)
{
    CountProbeContact(cull, overlapCount);
}
