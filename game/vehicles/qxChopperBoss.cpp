// The chopper boss: its steps of approach, attack and fall, its rockets, smoke and damage, and how its peers
// follow the host.
#include "vehicles/qxChopperBoss.h"

#include "audio/qxSoundInstance.h"
#include "audio/qxVolumeGroup.h"
#include "base/qxLog.h"
#include "base/qxMath.h"
#include "base/qxMatrix.h"
#include "base/qxRandom.h"
#include "core/qxAudioDevice.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxGameMessages.h"
#include "effects/qxMissile.h"
#include "effects/qxParticle.h"
#include "effects/qxTargetMessage.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxMeshInstance.h"
#include "render/qxSpatial.h"
#include "vehicles/qxBossMessages.h"
#include "vehicles/qxEntityKilled.h"
#include "vehicles/qxScriptNetwork.h"
#include "world/qxVisibilityGrid.h"
#include "world/qxWorldGlobals.h"

#include <algorithm>
#include <cmath>

namespace
{

const qxString kMainRotor(u"Heli blades [main]");
const qxString kTailRotor(u"Heli blades [back]");

// The rotation whose z axis is the direction, with the world's up; false (nothing set) for a direction that is
// zero or straight up or down, where no such rotation is defined.
bool FacingAlong(const qxVector3& direction, qxQuaternion& rotation)
{
    // Tested before normalising: the limit is a horizontal length of 0.000001.
    if (direction.x * direction.x + direction.z * direction.z < 1.0e-12f)
        return false;
    qxVector3 forward = direction;
    forward.Normalize();
    rotation.SetMatrix3(BuildRotationFromForwardWorldUp(forward));
    return true;
}

// Turns by a share of the remaining angle, so the turn slows as it nears the direction. The share
// is held to 0..1 so that a long step cannot overshoot: 2 * dt with a dt of 0.6 gives 1.2, taken
// as 1. Where FacingAlong finds no heading, the rotation stays as it was.
void TurnToward(qxQuaternion& rotation, const qxVector3& direction, float amount)
{
    qxQuaternion wanted;
    if (FacingAlong(direction, wanted))
        rotation = SlerpQuaternion(rotation, wanted, Clamp(amount, 0.0f, 1.0f));
}

} // namespace

// Works with any of the video, params and audio services null: the boss then has no model, no
// parent for it or no rotor sound. The box is made in every case, because the handlers use it
// unchecked. It enters the physics world only in Spawn.
qxChopperBoss::qxChopperBoss(const qxBossServices& services)
    : m_services(services), m_box(std::make_unique<qxPhysicsBox>(qxVector3{1.0f, 1.0f, 1.0f}))
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_ON_MESSAGE(OnOrientation);
    QX_ON_MESSAGE(OnGetGeometry);
    QX_ON_MESSAGE(OnTargetMessage);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_ON_MESSAGE(OnVisTest);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    QX_ON_MESSAGE(OnDamage);
    QX_ON_MESSAGE(OnAddListener);
    QX_ON_MESSAGE(OnDelListener);
    QX_REGISTER_MESSAGE(qxChopperData::kMessageId, OnChopperData);
    QX_REGISTER_MESSAGE(qxChopperRocket::kMessageId, OnChopperRocket);
    QX_REGISTER_MESSAGE(qxChopperKilled::kMessageId, OnChopperKilled);

    if (m_services.video != nullptr)
    {
        m_model = std::make_unique<qxMeshInstance>(m_services.video, u"Models\\Chopper.QXM", u"");
        if (m_services.params != nullptr)
            m_model->SetParent(m_services.params);
        const qxVector3 half = m_model->box.halfExtents;
        // A model that did not load has a negative box: the unit box stays.
        if (half.x > 0.0f && half.y > 0.0f && half.z > 0.0f)
            m_box->SetHalfExtents(half);
    }
    // A sensor: bullets and rockets find it, nothing is pushed by it.
    m_box->SetOneWay(true);
    m_box->SetProbe(true);
    m_box->SetCategoryBits(kCategory);
    m_box->SetCollideBits(kCollide);
    m_box->SetOwner(this);
    if (m_services.audio != nullptr)
    {
        m_rotor = m_services.audio->CreateSound(u"Heli.WAV", true, false, false);
        if (m_rotor != nullptr)
        {
            m_rotor->Set3DDistances(kSoundNear, kSoundFar);
            m_services.audio->Volumes().effects.AddChild(m_rotor);
        }
    }
}

qxChopperBoss::~qxChopperBoss()
{
    // Deleted on the reset or by the script: the rotor loop must not play on, nor the box stay in the world.
    if (m_box->IsInWorld() && m_services.physics != nullptr)
        m_box->RemoveFromWorld(*m_services.physics);
    if (m_rotor != nullptr)
    {
        // A rotor exists only when the audio service made it, so that service needs no check of
        // its own here.
        m_rotor->Stop();
        m_services.audio->ReleaseVoice(m_rotor);
    }
}

qxChopperBoss* qxChopperBoss::Spawn(qxEntityManager& scene, std::unique_ptr<qxChopperBoss> made,
                                    const qxVector3& position, const qxQuaternion& orientation,
                                    const std::vector<int32_t>& triggerList, int32_t handle)
{
    // The pose is set before the box enters the physics world and the boss enters the manager, so
    // both get it already in place.
    made->m_box->SetPosition(position);
    made->m_box->SetOrientation(orientation);
    if (made->m_services.physics != nullptr)
        made->m_box->AddToWorld(*made->m_services.physics);
    made->triggers = triggerList;
    made->state = kApproach;
    // Refused, the boss is deleted: its destructor takes the box out of the world again.
    qxChopperBoss* const boss = scene.Add(std::move(made), handle);
    if (boss == nullptr)
        return nullptr;
    // The object now belongs to the manager and made is empty, so only boss may be used. The sound
    // is placed before it plays, so that the loop starts at the boss.
    if (boss->m_rotor != nullptr)
    {
        boss->m_rotor->Set3DPosition(position);
        boss->m_rotor->Play(true);
    }
    return boss;
}

qxVector3 qxChopperBoss::GetPosition() const
{
    return m_box->GetPosition();
}

qxQuaternion qxChopperBoss::GetOrientation() const
{
    return m_box->GetOrientation();
}

// True for a machine that plays alone and for a host, even one that has a client router as well;
// false only for a pure client. The authority picks targets, fires and kills; a client follows its
// records.
bool qxChopperBoss::IsAuthoritative() const
{
    const qxScriptNetwork* const network = m_services.network;
    return network == nullptr || !network->HasClientRouter() || network->HasServerRouter();
}

// Narrower than IsAuthoritative: a machine playing alone decides everything but has no peers to
// send to.
bool qxChopperBoss::IsHosting() const
{
    return m_services.network != nullptr && m_services.network->HasServerRouter();
}

void qxChopperBoss::OnGameReset()
{
    Destroy();
}

void qxChopperBoss::OnOrientation(qxOrientation& answer, const qxMessageContext&)
{
    answer.position = m_box->GetPosition();
    answer.rotation = m_box->GetOrientation();
}

void qxChopperBoss::OnGetGeometry(qxGetGeometry& query, const qxMessageContext&)
{
    query.object = m_box.get();
}

void qxChopperBoss::OnTargetMessage(qxTargetMessage& answer, const qxMessageContext&)
{
    answer.geometry = m_box.get();
    answer.position = m_box->GetPosition();
    answer.orientation = m_box->GetOrientation();
    answer.health = health;
    answer.maxHealth = maxHealth;
    // Not 0, because ChooseTarget passes over a target that answers with priority 0.
    answer.priority = 1.0f;
}

void qxChopperBoss::OnVisTest(qxVisTestPayload& test, const qxMessageContext&)
{
    test.visible = 1;
    test.second = 1;
}

void qxChopperBoss::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    if (m_model == nullptr)
        return;
    if ((m_model->GetPassMask(render.styleId) & render.passMask) == 0)
        return;
    m_model->Render(qxMatrix(m_box->GetOrientation(), m_box->GetPosition()), render.pass, render.styleId);
}

void qxChopperBoss::OnAddListener(const qxAddEntityListener& listener, const qxMessageContext&)
{
    const int32_t handle = listener.handle;
    // Each handle is kept once, so registering twice does not put a listener into the kill
    // report's list twice.
    if (std::find(m_listeners.begin(), m_listeners.end(), handle) == m_listeners.end())
        m_listeners.push_back(handle);
}

void qxChopperBoss::OnDelListener(const qxDelEntityListener& listener, const qxMessageContext&)
{
    const int32_t handle = listener.handle;
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), handle), m_listeners.end());
}

// Turns the blades by a fixed amount per call, not by time. OnUpdate calls it before its early
// returns, so they turn even while the boss waits for a target.
void qxChopperBoss::TurnRotors()
{
    if (m_model == nullptr)
        return;
    for (qxMeshNode& node : m_model->nodes)
    {
        if (node.name == kMainRotor)
            node.rotation.RotateAxisPre({0.0f, 1.0f, 0.0f}, kRotorTurn);
        else if (node.name == kTailRotor)
            node.rotation.RotateAxisPre({1.0f, 0.0f, 0.0f}, kRotorTurn);
    }
}

// Expands the triggers into candidate handles, asks each for its target message and returns the
// one with the highest priority, or 0 for none. Priorities 0, 1 and 1 give the second candidate: 0
// is passed over, and a tie keeps the earlier one, so the order of the triggers matters.
int32_t qxChopperBoss::ChooseTarget() const
{
    qxEntityManager* const scene = GetManager();
    if (scene == nullptr)
        return 0;
    std::vector<int32_t> candidates;
    for (const int32_t trigger : triggers)
    {
        qxGetTriggerTarget reported;
        // What is not a trigger (a car, a character named directly) stands for itself.
        if (scene->SendGetTriggerTarget(trigger, &reported, 0) == 0)
            reported.handles.assign(1, trigger);
        // A trigger that answers but reports no handles adds no candidate.
        candidates.insert(candidates.end(), reported.handles.begin(), reported.handles.end());
    }
    int32_t best = 0;
    float bestPriority = 0.0f;
    for (const int32_t candidate : candidates)
    {
        qxTargetMessage answer;
        if (SendTargetMessage(scene, candidate, answer, 0) == 0 || answer.priority == 0.0f)
            continue;
        if (best == 0 || answer.priority > bestPriority)
        {
            best = candidate;
            bestPriority = answer.priority;
        }
    }
    return best;
}

// One step: settle the target, tell the peers, move by state, then store the pose and smoke. Peers
// run the same motion between the host's records, which only correct it; the random turns are
// drawn on each machine, so poses may differ a little until the next record.
void qxChopperBoss::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    const float dt = update.seconds;
    TurnRotors();
    // Working copies: the box gets them back only near the end, so an early return leaves the boss
    // where it was.
    qxVector3 position = m_box->GetPosition();
    qxQuaternion orientation = m_box->GetOrientation();
    qxTargetMessage aim;
    // A falling chopper needs no target: it falls on even when every target has gone.
    if (state != kDying)
    {
        if (IsAuthoritative())
        {
            const int32_t best = ChooseTarget();
            // Without a target the boss hangs still and sends no pose until one appears.
            if (best == 0)
                return;
            target = best;
        }
        // A peer holds until the host has named a target that exists here.
        if (SendTargetMessage(GetManager(), target, aim, 0) == 0)
            return;
    }
    if (IsHosting())
    {
        // Sends the pose from before this step's motion. The timer is set to 1 rather than raised
        // by 1, so the late part of a step is not carried over. A falling boss is sent too, since
        // this stands outside the target search.
        networkTimer -= dt;
        if (networkTimer < 0.0f)
        {
            qxChopperData data;
            data.position = position;
            data.orientation = orientation;
            data.target = target;
            const qxChopperData::Bytes bytes = data.Encode();
            m_services.network->SendToPeers(GetHandle(), qxChopperData::kMessageId, bytes.data(),
                                            qxChopperData::kWireSize);
            networkTimer = 1.0f;
        }
    }
    // This state lasts a single step: it sets up the counters that Attack uses and hands over to
    // kAttack.
    if (state == kApproach)
    {
        qxVector3 away = position - aim.position;
        if (away.LengthSq() > 0.0f)
            away.Normalize();
        // Swapping x and z and negating one gives a horizontal direction at a right angle to the
        // line from the target: (1, 0, 0) becomes (0, 0, -1), so the move circles it.
        position += qxVector3{away.z, 0.0f, -away.x} * (dt * kCircleSpeed);
        TurnToward(orientation, away * -1.0f, dt);
        // Each turn with its own random number, in this order.
        const float yaw = RandomFloat(-1.0f, 1.0f);
        orientation.RotateAxisPost({0.0f, 1.0f, 0.0f}, yaw * dt * 0.1f);
        const float roll = RandomFloat(-1.0f, 1.0f);
        orientation.RotateAxisPost({0.0f, 0.0f, 1.0f}, roll * dt * 0.1f);
        const float pitch = RandomFloat(-1.0f, 1.0f);
        orientation.RotateAxisPost({-1.0f, 0.0f, 0.0f}, pitch * dt * 0.1f);
        state = kAttack;
        burstPause = kFirstBurstPause;
        rocketTimer = 0.0f;
        rocketsLeft = 0;
    }
    else if (state == kAttack)
    {
        const qxVector3 away = position - aim.position;
        const float horizontalSq = away.x * away.x + away.z * away.z;
        // Only the horizontal distance counts, and the height is kept. Passing this test also
        // means that the distance is not 0, which the divisions below need. Nearer than
        // kHoverDistance the boss holds its place.
        if (horizontalSq > kHoverDistance * kHoverDistance)
        {
            const float horizontal = std::sqrt(horizontalSq);
            position -= qxVector3{away.x / horizontal, 0.0f, away.z / horizontal} * (dt * kApproachSpeed);
        }
        // Its nose is its -z axis: facing away from the target turns the nose on it.
        TurnToward(orientation, away, 2.0f * dt);
        // A peer draws no bursts of its own; its rockets come through OnChopperRocket.
        if (IsAuthoritative())
            Attack(dt, aim, position);
    }
    else
    {
        // The fall has a steady speed and a steady spin about y; roll and pitch are drawn anew
        // each step, so they shake it.
        position.y -= kFallSpeed * dt;
        orientation.RotateAxisPost({0.0f, 1.0f, 0.0f}, dt * 10.0f);
        const float roll = RandomFloat(-1.0f, 1.0f);
        orientation.RotateAxisPost({0.0f, 0.0f, 1.0f}, roll * dt * 5.0f);
        const float pitch = RandomFloat(-1.0f, 1.0f);
        orientation.RotateAxisPost({-1.0f, 0.0f, 0.0f}, pitch * dt * 5.1f);
    }
    // Repeated rotations let the length drift from 1 by rounding, so it is corrected before it is
    // stored and used again.
    orientation.Normalize();
    m_box->SetPosition(position);
    m_box->SetOrientation(orientation);
    if (m_rotor != nullptr)
        m_rotor->Set3DPosition(position);
    EmitSmoke(dt, position);
}

// Alternates two clocks: while rockets are left only rocketTimer runs, and after the last one only
// burstPause. A draw of 4.7 gives 4 rockets, 0.25 to 1 s apart, and the pause of 5 to 10 s drawn
// with it starts counting once they are gone.
void qxChopperBoss::Attack(float dt, const qxTargetMessage& aim, const qxVector3& position)
{
    if (rocketsLeft > 0)
    {
        // The first burst starts with the timer at 0, so its first rocket leaves on the next step
        // that has a target. A later burst starts with the wait drawn after the last rocket before
        // it.
        rocketTimer -= dt;
        if (rocketTimer >= 0.0f)
            return;
        // Aims at where the target will be after kLeadTime if it keeps its velocity.
        qxVector3 toward = aim.position + aim.velocity * kLeadTime - position;
        if (toward.LengthSq() > 0.0f)
            toward.Normalize();
        const float jx = RandomFloat(-1.0f, 1.0f);
        const float jy = RandomFloat(-1.0f, 1.0f);
        const float jz = RandomFloat(-1.0f, 1.0f);
        // Added to a unit vector, the jitter is an error of angle that does not depend on the
        // distance. The sum is normalised again so that the launch gets a direction of length 1.
        qxVector3 direction = toward + qxVector3{jx, jy, jz} * kAimJitter;
        if (direction.LengthSq() > 0.0f)
            direction.Normalize();
        Launch(position, direction);
        --rocketsLeft;
        rocketTimer = RandomFloat(0.25f, 1.0f);
        if (IsHosting())
        {
            // Carries the final direction, jitter included, so a peer needs no random draw to
            // launch the same way.
            qxChopperRocket rocket;
            rocket.position = position;
            rocket.direction = direction;
            const qxChopperRocket::Bytes bytes = rocket.Encode();
            m_services.network->SendToPeers(GetHandle(), qxChopperRocket::kMessageId, bytes.data(),
                                            qxChopperRocket::kWireSize);
        }
        return;
    }
    burstPause -= dt;
    if (burstPause < 0.0f)
    {
        rocketsLeft = static_cast<int32_t>(RandomFloat(2.0f, 7.0f));
        burstPause = RandomFloat(5.0f, 10.0f);
    }
}

// Shared by Attack and OnChopperRocket, so host and peers start a rocket alike. A missing audio or
// rocket service skips only its own part.
void qxChopperBoss::Launch(const qxVector3& position, const qxVector3& direction)
{
    if (m_services.audio != nullptr)
        m_services.audio->PlaySound3D(u"Rocket_Start.WAV", position, kRocketSoundNear, kRocketSoundFar,
                                      m_services.audio->Volumes().effects.GetVolume(), nullptr);
    if (m_services.rockets != nullptr)
        m_services.rockets->SpawnHoming(m_box.get(), position, direction, 0.0f, 0);
}

void qxChopperBoss::EmitSmoke(float dt, const qxVector3& position)
{
    if (m_services.smoke == nullptr)
        return;
    // At most one band, the worst first: black smoke, light smoke, light smoke of the second sprite kind.
    bool black = false;
    int16_t kind = 0;
    // Tested from the lowest band up, because low health would meet the later tests too. With a
    // maxHealth of 100, 5 gives black smoke, 25 light, 40 the second kind and 41 none. A falling
    // boss has health 0 and smokes black.
    if (health <= 0.05f * maxHealth)
        black = true;
    else if (health <= 0.25f * maxHealth)
        kind = 0;
    else if (health <= 0.4f * maxHealth)
        kind = 1;
    else
        return;
    // Rounded up and at least 1, so even a very short step smokes: a product of 0.3 gives one
    // puff, 1.2 gives two.
    const int32_t count = std::max(1, static_cast<int32_t>(std::ceil(kSmokePerSecond * dt)));
    for (int32_t i = 0; i < count; ++i)
    {
        qxParticle* const puff = m_services.smoke->NewParticle(qxParticleGroup::kAlwaysNew);
        if (puff == nullptr)
            return;
        const float px = RandomFloat(-0.5f, 0.5f);
        const float py = RandomFloat(0.0f, 1.0f);
        const float pz = RandomFloat(-0.5f, 0.5f);
        puff->position = position + qxVector3{px, py, pz};
        const float vx = RandomFloat(0.0f, 1.0f) * 50.0f;
        const float vy = 20.0f + RandomFloat(0.0f, 1.0f) * 30.0f;
        const float vz = RandomFloat(-5.0f, 5.0f);
        puff->velocity = {vx, vy, vz};
        puff->colour = black ? qxColor{0.0f, 0.0f, 0.0f, 1.0f} : qxColor{1.0f, 1.0f, 1.0f, 1.0f};
        puff->renderMode = kind;
    }
}

void qxChopperBoss::OnDamage(const qxDamageMessage& damage, const qxMessageContext&)
{
    // A boss already falling takes no more damage, so further hits cannot report its death again.
    if (health <= 0.0f)
        return;
    float amount = m_services.globals != nullptr
                       ? m_services.globals->ScaleDamage(damage.amount, damage.kind, kTargetKind)
                       : damage.amount;
    if (damage.kind == qxDamageBullet)
        amount *= kBulletFactor;
    // A NaN would stay in health and fail each later comparison with 0, so the boss could no
    // longer die.
    if (!std::isfinite(amount))
        return;
    health -= amount;
    if (!IsAuthoritative())
    {
        // Bullets fly on every machine, so a peer sees damage of its own; only the host's word kills.
        health = std::max(health, kClientHealthFloor);
        return;
    }
    if (health <= 0.0f)
        Die(damage.attacker);
}

// Reached from OnDamage on the authority and from OnChopperKilled on a peer. The boss is not
// deleted here: kDying makes OnUpdate let it fall. Health is set to exactly 0, so an overkill such
// as 10 - 25 = -15 does not remain for those who ask for it.
void qxChopperBoss::Die(int32_t attacker)
{
    health = 0.0f;
    state = kDying;
    // Without an attacker the boss counts as its own killer, so the record and the report do not
    // carry 0.
    const int32_t killer = attacker != 0 ? attacker : GetHandle();
    if (IsHosting())
    {
        qxChopperKilled killed;
        killed.killer = killer;
        const qxChopperKilled::Bytes bytes = killed.Encode();
        m_services.network->SendToPeers(GetHandle(), qxChopperKilled::kMessageId, bytes.data(),
                                        qxChopperKilled::kWireSize);
    }
    if (qxEntityManager* const scene = GetManager())
        ReportEntityKilled(*scene, GetHandle(), killer, m_listeners);
}

// The records below come from the host: a client's router delivers them with extra 0. The host itself never
// takes them (they are not on its allow-list, and it decides these things itself).
void qxChopperBoss::OnChopperData(qxMessageBytes bytes, const qxMessageContext& context)
{
    qxChopperData data;
    if (context.extra != 0 || IsAuthoritative() || !qxChopperData::Decode(bytes.data, bytes.size, data))
        return;
    // The pose jumps to the host's at once, and OnUpdate moves on from there. Health is not among
    // the values taken over, so a peer's smoke follows the damage it has counted itself.
    m_box->SetPosition(data.position);
    m_box->SetOrientation(data.orientation);
    target = data.target;
}

void qxChopperBoss::OnChopperRocket(qxMessageBytes bytes, const qxMessageContext& context)
{
    qxChopperRocket rocket;
    if (context.extra != 0 || IsAuthoritative() || !qxChopperRocket::Decode(bytes.data, bytes.size, rocket))
        return;
    // Starts at the record's position, since this machine's box may have strayed from the host's
    // since the last pose record.
    Launch(rocket.position, rocket.direction);
}

void qxChopperBoss::OnChopperKilled(qxMessageBytes bytes, const qxMessageContext& context)
{
    qxChopperKilled killed;
    // A repeated record finds health at 0 and stops here, so the listeners are told of the death
    // once.
    if (context.extra != 0 || IsAuthoritative() || health <= 0.0f ||
        !qxChopperKilled::Decode(bytes.data, bytes.size, killed))
        return;
    Die(killed.killer);
}
