// qxScriptPed: the commanded behaviours, shooting with the body's weapon mounts, hand-to-hand attacks, the
// terrorist behaviour with its line of sight, the target queries and the death report.
#include "characters/qxScriptPed.h"

#include "audio/qxSoundInstance.h"
#include "audio/qxVolumeGroup.h"
#include "base/qxMatrix.h"
#include "base/qxMatrix3.h"
#include "base/qxRandom.h"
#include "characters/qxCharacterGame.h"
#include "characters/qxDetector.h"
#include "characters/qxPedFrame.h"
#include "characters/qxPedType.h"
#include "core/qxAudioDevice.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxBullet.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxDecalRenderer.h"
#include "effects/qxMissile.h"
#include "effects/qxShell.h"
#include "effects/qxTargetMessage.h"
#include "effects/qxViewRay.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "render/qxAnimation.h"
#include "render/qxCamera.h"
#include "render/qxMeshInstance.h"
#include "render/qxSkeleton.h"
#include "render/qxSpatial.h"
#include "vehicles/qxCamMode.h"
#include "vehicles/qxEntityCamera.h"
#include "vehicles/qxEntityKilled.h"
#include "world/qxVisibilityGrid.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kAttackFade = 0.25f; // seconds
constexpr float kCommandFade = 1.0f; // seconds, for a commanded animation
constexpr float kPrayFade = 0.25f;   // seconds
constexpr float kAttackSoundNear = 100.0f;
constexpr float kAttackSoundFar = 500.0f;
constexpr float kGunSoundNear = 100.0f;
constexpr float kGunSoundFar = 2000.0f;
constexpr float kShoutNear = 250.0f;
constexpr float kShoutFar = 1000.0f;
// Each component of the forward vector is shifted by up to this much before it is made unit length
// again, so a bullet strays from straight ahead by about 4 degrees at the very most.
constexpr float kSpread = 0.04f;
constexpr float kShellSpeed = 100.0f;
constexpr float kShellScatter = 0.25f;
constexpr float kShellSpin = 10.0f;
constexpr float kFlickerMin = 0.025f; // seconds
constexpr float kFlickerMax = 0.075f;
// The firing part and the pause of the burst cycle both draw their length from this one range.
constexpr float kBurstMin = 0.5f; // seconds
constexpr float kBurstMax = 1.5f;
// Compared with the absolute value of a dot product of unit vectors: 0.95 is the cosine of about
// 18 degrees, measured from either end of the line.
constexpr float kFacingMatch = 0.95f;
const qxVector3 kAimOffset{0.0f, 13.0f, 4.5f};
constexpr float kArmedVisSlack = 4000.0f;
constexpr float kLightDrop = 9.0f; // model units below the feet point
constexpr float kLightHalfSize = 20.0f;

// The horizontal unit vector from a to b; zero when b is straight above or below a.
qxVector3 FlatDirection(const qxVector3& a, const qxVector3& b)
{
    qxVector3 along = b - a;
    along.y = 0.0f;
    // Too short to normalise without blowing up rounding errors; the zero vector tells the caller
    // that there is no direction on the ground.
    if (along.LengthSq() < 1e-8f)
        return {};
    along.Normalize();
    return along;
}

// What a behaviour number does when the pedestrian is far from its target: the state it takes (-1: it keeps
// its own) and whether it shoots.
struct BehaviourRow
{
    int32_t farState = -1;
    bool shoots = false;
    bool stopsNear = false; // near the target it stands still instead of fighting
};

// Numbers without a case get the default row: no far state of their own and no shooting from
// Behave. The terrorist behaviour is one of them, as Terrorist picks its states and starts its
// fire.
BehaviourRow RowOf(int32_t behaviour)
{
    switch (behaviour)
    {
    case qxScriptPed::kBehaviourWalk:
        return {qxSmartPed::kWalk, false, true};
    case qxScriptPed::kBehaviourRun:
        return {qxSmartPed::kRun, false, true};
    case qxScriptPed::kBehaviourStandFire:
    // Launching shares the row of standing fire. Whether a rocket or a bullet leaves is decided in
    // Shoot by the kind of the weapon mount, not by the behaviour number.
    case qxScriptPed::kBehaviourLaunch:
        return {qxSmartPed::kStandShoot, true, false};
    case qxScriptPed::kBehaviourWalkFire:
        return {qxSmartPed::kWalkShoot, true, false};
    case qxScriptPed::kBehaviourRunFire:
        return {qxSmartPed::kRunShoot, true, false};
    case qxScriptPed::kBehaviourPray:
        return {qxScriptPed::kPray, false, false};
    default:
        return {};
    }
}

} // namespace

void qxWorldPedWeapons::FireBullet(int32_t attacker, const qxVector3& start, const qxVector3& direction,
                                   float damageScale)
{
    m_bullets.Spawn(attacker, start, direction, true, damageScale);
}

void qxWorldPedWeapons::EjectShell(const qxVector3& position, const qxQuaternion& orientation,
                                   const qxVector3& velocity, const qxVector3& spin)
{
    m_shells.Spawn(position, orientation, velocity, spin, nullptr);
}

void qxWorldPedWeapons::LaunchRocket(const qxPhysicsObject* owner, const qxVector3& start, const qxVector3& direction,
                                     int32_t target)
{
    if (m_rockets != nullptr)
        m_rockets->SpawnHoming(owner, start, direction, 0.0f, target);
}

bool qxWorldPedWeapons::CanSee(const qxVector3& origin, const qxVector3& direction, qxPhysicsObject* target,
                               const qxPhysicsObject* viewer, bool worldObjects, float length)
{
    // The function is asked at each call, so the ray is never kept from one look to the next. An
    // empty function or a null ray counts as a clear view.
    qxViewRay* const ray = m_viewRay ? m_viewRay() : nullptr;
    // Without a direction the target stands at the eye, where nothing can hide it, and there is no ray to cast.
    if (ray == nullptr || !(direction.LengthSq() > 0.0f))
        return true;
    ray->Set(origin, direction);
    ray->target = target;
    ray->ignored = const_cast<qxPhysicsObject*>(viewer);
    const bool seen = ray->TestLineOfSight(worldObjects, length);
    // The ray belongs to someone else and outlives this call. Both pointers are cleared so that it
    // does not hold on to bodies that may be gone by its next use.
    ray->target = nullptr;
    ray->ignored = nullptr;
    return seen;
}

// The weapons are borrowed, not owned, and must outlive the pedestrian. Null is allowed: Shoot
// then does nothing, and the sight tests in FollowTarget and Terrorist count the target as seen.
qxScriptPed::qxScriptPed(const qxPedServices& services, qxPedType* type, qxScriptPedWeapons* weapons)
    : qxSmartPed(services), m_weapons(weapons)
{
    QX_REGISTER_MESSAGE(qxSceneAdd, OnSceneAdd);
    QX_REGISTER_MESSAGE(qxSceneDel, OnSceneDel);
    QX_ON_MESSAGE(OnPedScript);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_ON_MESSAGE(OnOrientation);
    QX_ON_MESSAGE(OnGetGeometry);
    QX_ON_MESSAGE(OnTargetMessage);
    QX_REGISTER_MESSAGE(qxCamModeOverride::kMessageId, OnCamera);
    QX_REGISTER_MESSAGE(qxCamMode::kMessageId, OnCamera);
    QX_ON_MESSAGE(OnAddEntityListener);
    QX_ON_MESSAGE(OnDelEntityListener);
    QX_REGISTER_MESSAGE(qxCollision, OnCollision);
    QX_ON_MESSAGE(OnDamage);
    QX_ON_MESSAGE(OnExtDamage);
    QX_ON_MESSAGE(OnVisTest);
    QX_REGISTER_MESSAGE(qxRender, OnRender);

    SetType(type);
    if (type != nullptr)
    {
        for (const qxPedType::Animation which :
             {qxPedType::kStandShoot, qxPedType::kWalkFShoot, qxPedType::kRunFShoot, qxPedType::kWalkLShoot,
              qxPedType::kWalkRShoot, qxPedType::kLaunch, qxPedType::kPray})
            GetSkeleton()->AddAnimation(type->GetAnimation(which));
    }
    // The detector's sphere starts disabled. Burst moves it along with the pedestrian and enables
    // it only while a burst is on.
    m_alert = std::make_unique<qxDetector>(services.physics);
    qxPhysicsSphere& sphere = m_alert->GetSphere();
    sphere.SetRadius(kAlertRadius);
    sphere.SetCategoryBits(kAlertCategory);
    sphere.SetCollideBits(kAlertCollide);
    sphere.Disable();
    // The lowest bit of a random number makes about half of the pedestrians brawlers. Behave lets
    // those attack by hand from further away, and shooters that move come closer before they stop.
    brawler = static_cast<uint8_t>(RandomInt15() & 1);
    maxHealth = kStartMaxHealth;
    updateAlways = 1;
    reachFactor = 5.0f;
    // The qualified call goes straight to the base and passes by the pray handling of this class's
    // own SetState.
    if (GetState() != kIdle)
        qxSmartPed::SetState(kIdle);

    // These corners go in the same order as the ones SubmitShadow fills in: u follows x and v
    // follows z, so {0, 1} belongs to the corner at -x, +z. Change both together.
    static constexpr float kUv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int32_t k = 0; k < 4; ++k)
    {
        m_fireLight.uv[k][0] = kUv[k][0];
        m_fireLight.uv[k][1] = kUv[k][1];
    }
    m_fireLight.colour = {1.0f, 1.0f, 1.0f, 1.0f};
    if (services.decals != nullptr)
        m_fireLight.batch = services.decals->SharedBatch(u"PedFire.QXT", u"qxDecal_Add.QXS");
    if (services.video != nullptr)
    {
        m_flame = std::make_unique<qxMeshInstance>(services.video, u"Models\\PlayerFlame.QXM", qxString());
        if (services.params != nullptr)
            m_flame->SetParent(services.params);
        // The handle is kept because OnRender sets this parameter anew for each mount. The flame
        // starts fully faded out.
        m_flameFader = m_flame->AddParam(u"AlphaFader", 0, false);
        m_flame->SetFloat(m_flameFader, 0.0f);
    }
}

// Covers a pedestrian deleted while it still holds its voice. OnSceneDel clears the pointer after
// its own release, so the voice is not released twice.
qxScriptPed::~qxScriptPed()
{
    if (m_gunSound != nullptr && Services().audio != nullptr)
        Services().audio->ReleaseVoice(m_gunSound);
}

qxScriptPed* qxScriptPed::Place(std::unique_ptr<qxScriptPed> ped, const qxVector3& position,
                                const qxQuaternion& rotation, int32_t handle)
{
    ped->SetPosition(position);
    ped->SetOrientation(rotation);
    // Read before the pedestrian is moved into Add, since the local pointer is empty afterwards.
    // On the early return the pedestrian dies with the local pointer.
    qxEntityManager* const scene = ped->Services().scene;
    if (scene == nullptr)
        return nullptr;
    return scene->Add(std::move(ped), handle);
}

// The skeleton is given a bare pointer, so the shared one is stored beside it to keep the
// animation alive. Duplicates are found by comparing pointers: the same data loaded twice counts
// as two animations.
void qxScriptPed::AdoptAnimation(std::shared_ptr<const qxAnimation> animation)
{
    if (animation == nullptr || std::find(m_adopted.begin(), m_adopted.end(), animation) != m_adopted.end())
        return;
    GetSkeleton()->AddAnimation(animation.get());
    m_adopted.push_back(std::move(animation));
}

void qxScriptPed::SetState(int32_t state)
{
    // Taken before the base changes the state. Only the step into praying starts the animation and
    // the sound; asking for kPray again while already praying restarts neither.
    const int32_t previous = GetState();
    qxSmartPed::SetState(state);
    if (state != kPray || previous == kPray || GetType() == nullptr)
        return;
    GetSkeleton()->PlayAnimation(GetType()->GetAnimation(qxPedType::kPray), 0.0f, -1, kPrayFade, 1.0f);
    PlayCooledSound(GetType()->praySounds);
}

// Zero when nothing is playing. Weapon delays worked out from it are then zero too, and the mount
// is ready at the next update.
float qxScriptPed::AnimationLength() const
{
    const qxAnimation* const current = GetSkeleton()->GetCurrentAnimation();
    return current != nullptr ? current->GetLength(true) : 0.0f;
}

// Must be called again for each update of fire, because FollowTarget clears m_firing every time.
// The warm-up is set only when the previous update was not firing, or the delay would start over
// forever. With an animation of 2 seconds a pistol waits 0.345 seconds and a rocket mount 1
// second.
void qxScriptPed::StartFiring(const qxVector3& direction)
{
    m_firing = 1;
    if (m_wasFiring == 0)
    {
        const float length = AnimationLength();
        for (WeaponMount& mount : Mounts())
        {
            if (mount.kind == 1)
            {
                mount.ready = 0;
                mount.cooldown = length * kPistolWarmUp;
            }
            else if (mount.kind == 2)
            {
                mount.ready = 0;
                mount.cooldown = length * kBazookaWarmUp;
            }
        }
    }
    m_aim = direction;
}

void qxScriptPed::OnSceneAdd()
{
    const qxPedServices& services = Services();
    if (services.physics != nullptr)
        GetBox().AddToWorld(*services.physics);
    GetBox().Enable();
    // Entering the scene fills the health up to the maximum, so health set before that moment is
    // lost.
    health = maxHealth;
    groundFollowing = 0;
    m_contactTimer = RandomFloat(-1.0f, 0.0f);
    m_fleeCount = 0;
    // The voice is picked once at random and kept until the scene is left. A type without fire
    // sounds leaves the pointer null, which Burst and StopGunSound check for.
    if (m_gunSound == nullptr && services.audio != nullptr && GetType() != nullptr && !GetType()->gunFireSounds.empty())
    {
        const std::vector<qxString>& sounds = GetType()->gunFireSounds;
        m_gunSound =
            services.audio->CreateSound(sounds[static_cast<size_t>(RandomInt15()) % sounds.size()], true, false, false);
        if (m_gunSound != nullptr)
        {
            m_gunSound->Set3DDistances(kGunSoundNear, kGunSoundFar);
            services.audio->Volumes().effects.AddChild(m_gunSound);
        }
    }
}

void qxScriptPed::OnSceneDel()
{
    qxSmartPed::OnSceneDel();
    if (m_gunSound != nullptr && Services().audio != nullptr)
        Services().audio->ReleaseVoice(m_gunSound);
    // Cleared so that the destructor does not release the voice again and a later OnSceneAdd can
    // make a new one.
    m_gunSound = nullptr;
    m_alert->GetSphere().Disable();
}

// Behaviour, health, maximum health and target change only when the command says so, but the loop
// flag and the animation are overwritten by every command. One that carries no animation therefore
// drops the earlier one.
void qxScriptPed::OnPedScript(const qxPedScript& command, const qxMessageContext&)
{
    // Any behaviour but death first goes back to idle. Behave then finds a state other than the
    // far state, switches to it, and starts the commanded animation along with it.
    if (command.setBehaviour != 0)
    {
        m_behaviour = command.behaviour;
        if (m_behaviour == kBehaviourDead)
        {
            if (GetState() != kDead)
                Die();
            StopGroundFollowing();
        }
        else
            SetState(kIdle);
    }
    m_loop = command.loop;
    m_animation = command.animation;
    // An idle pedestrian has no far state through which Behave would start the animation, so it is
    // started here.
    if (m_behaviour == kBehaviourIdle && m_loop != 0 && m_animation != nullptr)
        GetSkeleton()->PlayAnimation(m_animation, 0.0f, -1, kCommandFade, 1.0f);
    // Health is taken as given and not held to the maximum, whichever of the two the command sets.
    if (command.setHealth != 0)
        health = command.health;
    if (command.setMaxHealth != 0)
        maxHealth = command.maxHealth;
    if (command.target != 0)
        targetHandle = command.target;
    // The path runs between two nodes inside this object, so the pedestrian must stay at one
    // address while they are in use. FollowTarget keeps the second node at the target's position.
    fromNode = &m_nodeA;
    if (targetHandle != 0)
    {
        // Commands come again and again (the modify action repeats them): the link is made once.
        if (std::find(m_nodeA.links.begin(), m_nodeA.links.end(), &m_nodeB) == m_nodeA.links.end())
            m_nodeA.links.push_back(&m_nodeB);
        toNode = &m_nodeB;
    }
}

qxVector3 qxScriptPed::AimOrigin() const
{
    return GetPosition() + kAimOffset.Rotate(PedRotationOf(GetOrientation()));
}

// Scale comes first, then rotation and the move to the feet, so kModelScale shrinks or grows the
// model but not its place in the world. Points read from the skeleton go through this matrix.
qxMatrix qxScriptPed::BodyMatrix()
{
    qxMatrix world;
    world.Scale({kModelScale, kModelScale, kModelScale});
    return world * qxMatrix(GetOrientation(), GetFeetPosition());
}

// A mount without a bone keeps its stored position and direction. A direction of almost no length
// is left as it is instead of being normalised.
void qxScriptPed::MuzzleOf(const WeaponMount& mount, qxVector3& point, qxVector3& direction) const
{
    point = mount.position;
    direction = mount.direction;
    if (mount.bone != nullptr)
        GetSkeleton()->GetBonePositionAndAxis(mount.bone, point, direction);
    if (direction.LengthSq() > 1e-8f)
        direction.Normalize();
}

void qxScriptPed::UpdateMounts(float step)
{
    // Without fire, or during a blow, every mount is made unready, which also puts out its flash.
    // The cooldowns are left as they stand.
    const bool idle = m_firing == 0 || meleeActive != 0;
    for (WeaponMount& mount : Mounts())
    {
        if (idle)
        {
            mount.ready = 0;
            continue;
        }
        // For a machine gun the ready flag only drives the flash: it flips after each short random
        // delay, while Shoot looks at m_burstOn to release bullets.
        if (mount.kind == 0)
        {
            if (m_burstOn == 0)
            {
                mount.ready = 0;
                continue;
            }
            mount.cooldown -= step;
            if (mount.cooldown <= 0.0f)
            {
                // The muzzle flickers through the burst.
                mount.ready = mount.ready != 0 ? 0 : 1;
                mount.cooldown = RandomFloat(kFlickerMin, kFlickerMax);
            }
            continue;
        }
        // For pistols and rockets the flag means that a shot is due. It stays set until Shoot
        // fires and clears it.
        mount.cooldown -= step;
        if (mount.cooldown <= 0.0f)
            mount.ready = 1;
    }
}

// The shell leaves upward and toward the body's negative x side, around (-0.5, 1, 0) with some
// scatter, and is turned into the world by the body's orientation. It uses m_weapons unchecked, so
// it may be called only after the null test in Shoot.
void qxScriptPed::EjectShell()
{
    qxVector3 out{RandomFloat(-kShellScatter, kShellScatter) - 0.5f, RandomFloat(-kShellScatter, kShellScatter) + 1.0f,
                  RandomFloat(-kShellScatter, kShellScatter)};
    out.Normalize();
    const qxQuaternion rotation = GetOrientation();
    const qxVector3 spin{RandomFloat(-kShellSpin, kShellSpin), RandomFloat(-kShellSpin, kShellSpin),
                         RandomFloat(-kShellSpin, kShellSpin)};
    m_weapons->EjectShell(GetPosition(), rotation, (out * kShellSpeed).Rotate(PedRotationOf(rotation)), spin);
}

void qxScriptPed::Shoot(float step)
{
    if (m_weapons == nullptr)
        return;
    const qxMatrix world = BodyMatrix();
    // Shots follow the way the body faces, not m_aim and not the muzzle's axis. The mount supplies
    // only the starting point.
    const qxVector3 forward = PedForwardAxis(GetOrientation());
    const auto spread = [&forward]() {
        qxVector3 direction = forward + qxVector3(RandomFloat(-kSpread, kSpread), RandomFloat(-kSpread, kSpread),
                                                  RandomFloat(-kSpread, kSpread));
        direction.Normalize();
        return direction;
    };
    const float length = AnimationLength();
    for (WeaponMount& mount : Mounts())
    {
        qxVector3 point;
        qxVector3 axis;
        MuzzleOf(mount, point, axis);
        const qxVector3 muzzle = point.TransformPoint(world);
        if (mount.kind == 1 && mount.ready != 0)
        {
            m_weapons->FireBullet(GetHandle(), muzzle, spread(), 1.0f);
            EjectShell();
            mount.ready = 0;
            // Added, not assigned, so the time by which the shot came late is taken off the next
            // wait: at -0.01 with an animation of 1 second the next delay is 0.99. This holds the
            // rate to one shot per animation length.
            mount.cooldown += length;
        }
        else if (mount.kind == 2 && mount.ready != 0)
        {
            m_weapons->LaunchRocket(&GetBox(), muzzle, forward, targetHandle);
            mount.ready = 0;
            mount.cooldown += length;
        }
        else if (mount.kind == 0 && m_burstOn != 0)
        {
            // Time is saved up and paid out in bullets. Steps of 0.04 give 0.04, 0.08, then 0.12,
            // which is over 0.1: one bullet, 0.07 left. A long step pays several: 0.26 gives four
            // bullets and leaves 0.06. The sum is shared by all machine-gun mounts, each adding
            // the step, and carries over between bursts.
            m_gunOwed += step;
            while (m_gunOwed > kGunOwed)
            {
                m_weapons->FireBullet(GetHandle(), muzzle, spread(), kGunDamageScale);
                EjectShell();
                m_gunOwed -= kGunInterval;
            }
        }
    }
}

// Runs once per update while a blow lasts. The update in which the time runs out ends the blow
// without testing the limbs again.
void qxScriptPed::Melee(float step)
{
    meleeTimeLeft -= step;
    if (meleeTimeLeft <= 0.0f)
    {
        meleeActive = 0;
        return;
    }
    const qxMatrix world = BodyMatrix();
    for (const Limb& limb : GetLimbs())
    {
        qxVector3 centre = limb.centre;
        qxVector3 axis{0.0f, 1.0f, 0.0f};
        GetSkeleton()->GetBonePositionAndAxis(limb.bone, centre, axis);
        // The sphere follows the posed bone, taken from model space to the world, so the test must
        // come after it has been moved.
        limb.sphere->SetPosition(centre.TransformPoint(world));
        if (!limb.sphere->IsInWorld())
            continue;
        // The spheres stay disabled between blows so that nothing else meets them.
        limb.sphere->Enable();
        limb.sphere->CollideWithWorld();
        limb.sphere->Disable();
    }
}

// Picks one attack at random and opens the time in which Melee tests the limbs. With no type or no
// attacks it returns with meleeActive still 0, and the pedestrian just stands.
void qxScriptPed::StartAttack()
{
    qxPedType* const type = GetType();
    if (type == nullptr || type->attacks.empty())
        return;
    meleeActive = 1;
    // Each attack starts with an empty list, so hits noted during the last one do not carry over.
    ClearHitList();
    const int32_t count = static_cast<int32_t>(type->attacks.size());
    const int32_t index = RandomInt15() % count;
    // The list must hold the high attacks first. With 3 high ones out of 5, indexes 0 to 2 give
    // zone 1 and indexes 3 and 4 give zone 2.
    hitZone = index < type->GetHighAttackCount() ? 1 : 2;
    const qxAnimation* const attack = type->attacks[static_cast<size_t>(index)].get();
    GetSkeleton()->PlayAnimation(attack, 0.0f, 1, kAttackFade, 1.0f);
    // Sounds are paired with attacks by index; an attack beyond the end of the sound list is
    // silent.
    if (Services().audio != nullptr && static_cast<size_t>(index) < type->attackSounds.size())
        Services().audio->PlaySound3D(type->attackSounds[static_cast<size_t>(index)], GetPosition(), kAttackSoundNear,
                                      kAttackSoundFar, Services().audio->Volumes().effects.GetVolume(), nullptr);
    meleeTimeLeft = attack->GetLength(false);
}

// Compares squared distances on the ground, so height does not count. For a target of size 0.5 the
// near range is normally 5.5 units, but 1.5 for a brawler that walks or runs while shooting. A
// shooter 3 units away that is no brawler stands and fires; within 1.5 units it strikes as well.
void qxScriptPed::Behave(const qxTargetMessage& target)
{
    const qxVector3 position = GetPosition();
    const float dx = target.position.x - position.x;
    const float dz = target.position.z - position.z;
    const float d2 = dx * dx + dz * dz;
    const float s = target.size;
    const BehaviourRow row = RowOf(m_behaviour);
    const bool moving = m_behaviour == kBehaviourWalkFire || m_behaviour == kBehaviourRunFire;
    float r = brawler != 0 && moving ? 1.0f : kNearBase;
    bool meleeAllowed = brawler != 0;
    // At arm's length even a shooter that is no brawler may hit by hand. The smaller range keeps
    // this test and the next one at the same boundary.
    if (row.shoots && d2 < (s + 1.0f) * (s + 1.0f))
    {
        meleeAllowed = true;
        r = 1.0f;
    }
    if (meleeActive == 0 && d2 > (r + s) * (r + s))
    {
        // The state is set only when it differs, so the commanded animation starts once on the
        // change and not at every update.
        if (row.farState >= 0 && row.farState != GetState())
        {
            SetState(row.farState);
            if (m_loop != 0 && m_animation != nullptr)
                GetSkeleton()->PlayAnimation(m_animation, 0.0f, -1, kCommandFade, 1.0f);
        }
    }
    else if (row.stopsNear)
        SetState(kIdle);
    else
    {
        SetState(kStandShoot);
        if (meleeAllowed && meleeActive == 0)
            StartAttack();
    }
    if (row.shoots)
        StartFiring(FlatDirection(AimOrigin(), target.position));
    // Comes last because it may replace the state chosen above.
    if (m_behaviour == kBehaviourTerrorist)
        Terrorist(target);
}

// Works on the full distance, height included: beyond 1000 units it idles, and once engaged within
// 100 units it keeps firing without a sight test. In between it must see the target, otherwise it
// idles and holds fire.
void qxScriptPed::Terrorist(const qxTargetMessage& target)
{
    const qxVector3 position = GetPosition();
    if ((target.position - position).LengthSq() >= kTerroristReachSq)
    {
        SetState(kIdle);
        return;
    }
    const qxVector3 origin = AimOrigin();
    const qxVector3 towards = FlatDirection(origin, target.position);
    const bool engaged = GetState() == kStandShoot || GetState() == kRunShoot;
    if (engaged && (target.position - position).LengthSq() < kTerroristCloseSq)
    {
        SetState(kStandShoot);
        StartFiring(towards);
        return;
    }
    const bool seen = m_weapons == nullptr ||
                      m_weapons->CanSee(origin, towards, target.geometry, &GetBox(), engaged, kTerroristSightLength);
    if (!seen)
    {
        SetState(kIdle);
        return;
    }
    // Until the first engagement is over, the pedestrian may strafe instead of running, and it
    // fires in both cases. Once it has run at the target the flag is cleared, and later sightings
    // go straight to running.
    if (firstEngagement != 0)
    {
        // Points from the target to the pedestrian, against the aim direction, since FollowTarget
        // has just put m_nodeB at the target. The dot product is thus negative, and only its
        // absolute value can pass the limit.
        qxVector3 away = position - m_nodeB.position;
        if (away.LengthSq() > 1e-8f)
            away.Normalize();
        if (std::fabs(away.Dot(towards)) > kFacingMatch)
        {
            SetState(kRunShoot);
            firstEngagement = 0;
        }
        else
            SetState(kStrafe);
    }
    else
        SetState(kRunShoot);
    StartFiring(towards);
}

// Asks the target for its state and hands the answer to Behave. Firing lasts one update unless
// renewed there, and the old flag is kept so that StartFiring can tell a fresh start. With no
// manager, no target or no answer, the pedestrian keeps its state and stops shooting.
void qxScriptPed::FollowTarget(float step)
{
    m_wasFiring = m_firing;
    m_firing = 0;
    if (GetManager() == nullptr || targetHandle == 0)
        return;
    qxTargetMessage target;
    if (SendTargetMessage(GetManager(), targetHandle, target, 0) == 0)
        return;
    // Only a target with both health and geometry can be hidden or dead; anything else counts as
    // visible at all times.
    if (target.maxHealth != 0.0f && target.geometry != nullptr)
    {
        if (target.health <= 0.0f)
            targetVisible = 0;
        else
        {
            // The ray is cast about four times a second, and the last answer holds in between. The
            // timer starts at zero, so the first look happens at once.
            m_sightTimer -= step;
            if (m_sightTimer <= 0.0f)
            {
                m_sightTimer = kSightInterval;
                const qxVector3 eye = GetPosition() + qxVector3(0.0f, kAimHeight, 0.0f);
                qxVector3 towards = target.position - eye;
                // A target at the eye itself (another pedestrian made at the same point) cannot be hidden.
                const bool atEye = !(towards.LengthSq() > 1e-8f);
                if (!atEye)
                    towards.Normalize();
                targetVisible = atEye || m_weapons == nullptr ||
                                        m_weapons->CanSee(eye, towards, target.geometry, &GetBox(), false, kSightLength)
                                    ? 1
                                    : 0;
            }
        }
    }
    else
        targetVisible = 1;
    if (targetVisible == 0)
    {
        SetState(kIdle);
        return;
    }
    // Must be set before Behave, as Terrorist reads this node.
    m_nodeB.position = target.position;
    Behave(target);
}

void qxScriptPed::StopGunSound()
{
    if (m_gunSound != nullptr)
        m_gunSound->StopAndRewind();
}

// Switches between bursts and pauses while the pedestrian fires, with the alert sphere and the gun
// sound on only during a burst. Only machine-gun mounts wait for it; pistols and rockets keep
// their own cooldowns.
void qxScriptPed::Burst(float step)
{
    qxPhysicsSphere& alert = m_alert->GetSphere();
    alert.SetPosition(GetPosition());
    if (m_firing == 0)
    {
        // A pedestrian that stops shooting in the middle of a burst frightens no one any more.
        if (m_burstOn != 0)
            alert.Disable();
        m_burstOn = 0;
        // With the burst off and the timer at zero, the next spell of fire opens with a burst at
        // once and not with a pause.
        m_burstTimer = 0.0f;
        StopGunSound();
        return;
    }
    // Nothing in this class clears the flag, so the pedestrian shouts once in its life, at its
    // first fire.
    if (m_shouted == 0)
    {
        m_shouted = 1;
        const qxPedType* const type = GetType();
        if (type != nullptr && !type->shoutSounds.empty() && Services().audio != nullptr)
            Services().audio->PlaySound3D(
                type->shoutSounds[static_cast<size_t>(RandomInt15()) % type->shoutSounds.size()], GetPosition(),
                kShoutNear, kShoutFar, Services().audio->Volumes().effects.GetVolume(), nullptr);
    }
    m_burstTimer -= step;
    if (m_burstTimer <= 0.0f)
    {
        m_burstTimer = RandomFloat(kBurstMin, kBurstMax);
        m_burstOn = m_burstOn != 0 ? 0 : 1;
        if (m_burstOn != 0)
            alert.Enable();
        else
            alert.Disable();
    }
    if (m_burstOn == 0)
    {
        StopGunSound();
        return;
    }
    if (m_gunSound != nullptr)
    {
        m_gunSound->Set3DPosition(GetPosition());
        m_gunSound->Play(true);
    }
}

// The order matters. UpdateMounts goes before Shoot so that a mount that comes due fires in the
// same update. FollowTarget goes after both, so a decision to fire, and the burst that Burst then
// switches on, take effect in the next update.
void qxScriptPed::OnUpdate(const qxStepPayload& update, const qxMessageContext& context)
{
    const float step = update.seconds;
    if (GetState() == kDead && Services().game != nullptr)
    {
        // A body is removed only once it is more than kDestroyDistance from the camera; without a
        // camera it stays. Nothing may run after Destroy, hence the return.
        if (const qxEntityCamera* const camera = Services().game->GetCamera();
            camera != nullptr && (GetPosition() - camera->frustum.position).Length() > kDestroyDistance)
        {
            Destroy();
            return;
        }
    }
    UpdateMounts(step);
    if (GetState() == kDead)
    {
        StopGunSound();
        m_alert->GetSphere().Disable();
        // Cleared here because FollowTarget, which normally resets the flag, does not run for the
        // dead.
        m_firing = 0;
        m_burstOn = 0;
    }
    else
    {
        if (m_firing != 0 && meleeActive == 0)
            Shoot(step);
        if (meleeActive != 0)
            Melee(step);
        FollowTarget(step);
        if (GetState() == kPray)
        {
            const qxVector3 along = FlatDirection(GetPosition(), m_threat);
            if (along.LengthSq() > 0.0f)
            {
                qxQuaternion turned =
                    SlerpQuaternionClamped(GetOrientation(), PedFacingAlong(along), step * kPedPrayTurnRate);
                turned.Normalize();
                SetOrientation(turned);
            }
        }
    }
    Burst(step);
    qxSmartPed::OnUpdate(update, context);
}

void qxScriptPed::OnOrientation(qxOrientation& answer, const qxMessageContext&)
{
    answer.position = GetPosition();
    answer.rotation = GetOrientation();
}

void qxScriptPed::OnGetGeometry(qxGetGeometry& query, const qxMessageContext&)
{
    query.object = &GetBox();
}

void qxScriptPed::OnTargetMessage(qxTargetMessage& answer, const qxMessageContext&)
{
    answer.geometry = &GetBox();
    // Raised by the same height FollowTarget uses for the eye, so two of these pedestrians look at
    // each other level and not at their positions below.
    answer.position = GetPosition() + qxVector3(0.0f, kAimHeight, 0.0f);
    answer.orientation = GetOrientation();
    answer.health = health;
    answer.maxHealth = maxHealth;
    answer.size = kTargetSize;
    answer.priority = priority;
}

void qxScriptPed::OnCamera()
{
}

void qxScriptPed::OnAddEntityListener(const qxAddEntityListener& listener, const qxMessageContext&)
{
    const int32_t handle = listener.handle;
    // A handle is listed at most once, so a single removal is enough however often it was added.
    if (std::find(m_listeners.begin(), m_listeners.end(), handle) == m_listeners.end())
        m_listeners.push_back(handle);
}

void qxScriptPed::OnDelEntityListener(const qxDelEntityListener& listener, const qxMessageContext&)
{
    const int32_t handle = listener.handle;
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), handle), m_listeners.end());
}

void qxScriptPed::OnCollision(qxCollisionPayload& collision, const qxMessageContext&)
{
    collision.keep = 0;
}

void qxScriptPed::OnDamage(const qxDamageMessage& damage, const qxMessageContext& context)
{
    // A dead pedestrian takes no further hits, which also keeps AfterHit from reporting the same
    // death twice.
    if (GetState() == kDead)
        return;
    // Copied before the base handles the hit, as AfterHit needs it once the outcome is known.
    const int32_t attacker = damage.attacker;
    qxSmartPed::OnDamage(damage, context);
    AfterHit(attacker);
}

void qxScriptPed::OnExtDamage(const qxExtDamageMessage& hit, const qxMessageContext& context)
{
    if (GetState() == kDead)
        return;
    const int32_t attacker = hit.damage.attacker;
    qxSmartPed::OnExtDamage(hit, context);
    AfterHit(attacker);
}

// Runs after the base has applied the damage, so the state tells whether the hit was deadly. The
// hit sound is kept to the states listed; a pedestrian that is shooting or strafing makes none.
void qxScriptPed::AfterHit(int32_t attacker)
{
    const int32_t state = GetState();
    if ((state == kIdle || state == kWalk || state == kRun || state == kPray || state == kPray + 1) &&
        GetType() != nullptr)
        PlayCooledSound(GetType()->hitSounds);
    // Has to stay the last step here and in the damage handlers that call this, because the report
    // may delete the pedestrian.
    if (state == kDead)
        ReportDeath(attacker);
}

void qxScriptPed::ReportDeath(int32_t attacker)
{
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr)
        return;
    // May delete this pedestrian: nothing of it is touched after.
    ReportEntityKilled(*manager, GetHandle(), attacker, m_listeners);
}

void qxScriptPed::OnVisTest(qxVisTestPayload& test, const qxMessageContext&)
{
    // Armed pedestrians matter to the mission: they are drawn whatever the pedestrian detail option says.
    if (Services().video == nullptr || test.camera == nullptr)
    {
        test.visible = 0;
        return;
    }
    TestVisibility(test, kArmedVisSlack);
}

void qxScriptPed::SubmitShadow()
{
    // One ready mount is enough to replace the shadow with the light, and the same flag shows the
    // flame in OnRender.
    const bool flashing =
        std::any_of(Mounts().begin(), Mounts().end(), [](const WeaponMount& mount) { return mount.ready != 0; });
    if (!flashing)
    {
        qxSmartPed::SubmitShadow();
        return;
    }
    const qxVector3 centre = GetFeetPosition() - qxVector3(0.0f, kLightDrop * kModelScale, 0.0f);
    // In world units, not scaled like the drop above, so the light is a flat square 40 units wide.
    const float h = kLightHalfSize;
    m_fireLight.corners[0] = centre + qxVector3(-h, 0.0f, -h);
    m_fireLight.corners[1] = centre + qxVector3(-h, 0.0f, h);
    m_fireLight.corners[2] = centre + qxVector3(h, 0.0f, -h);
    m_fireLight.corners[3] = centre + qxVector3(h, 0.0f, h);
    m_fireLight.Submit();
}

void qxScriptPed::OnRender(const qxRenderPayload& render, const qxMessageContext& context)
{
    qxSmartPed::OnRender(render, context);
    if (m_flame == nullptr)
        return;
    if (render.pass == 0 || render.camera == nullptr)
        return;
    const qxMatrix world = BodyMatrix();
    // A single flame mesh serves all mounts: it is drawn once for each, and the fader must be set
    // before every draw or a mount would show the flash of the one before.
    for (const WeaponMount& mount : Mounts())
    {
        qxVector3 point;
        qxVector3 direction;
        MuzzleOf(mount, point, direction);
        m_flame->SetFloat(m_flameFader, mount.ready != 0 ? 1.0f : 0.0f);
        // The first matrix turns the flame along the barrel and puts it at the muzzle in model
        // space; the body matrix then takes it into the world, scale included.
        m_flame->Render(qxMatrix(BuildRotationFromForwardWorldUp(direction), point) * world, render.pass,
                        render.styleId);
    }
}
