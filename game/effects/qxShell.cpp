// qxShell: the shells' flight and tumble, their bounce on the sensor's ground planes, the drawing that lets
// go of shells long out of view, and the pools of shells and sensors with the shared model and sounds.
#include "effects/qxShell.h"

#include "audio/qxSoundInstance.h"
#include "audio/qxVolumeGroup.h"
#include "base/qxFileSystem.h"
#include "base/qxLog.h"
#include "base/qxMatrix.h"
#include "core/qxAudioDevice.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxGameMessages.h"
#include "effects/qxProjectileSpawn.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxCamera.h"
#include "render/qxMeshInstance.h"

#include <cmath>

qxShellSensor::qxShellSensor() : qxPhysicsSphere(kRadius)
{
    SetOwner(this);
}

qxShell::qxShell(qxShellPool& pool) : m_pool(pool)
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
}

void qxShell::OnGameReset()
{
    m_pool.Release(this);
}

void qxShell::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    const float dt = update.seconds;
    velocity += m_pool.GetGravity() * dt;
    position += velocity * dt;

    // The spin terms are half the quaternion derivative. The w term is not: w grows by the step itself, which
    // draws every shell's orientation towards the identity as it flies. The tumble is only seen, and this is
    // the tumble the game has always shown, so it is kept on purpose.
    const qxQuaternion q = orientation;
    const float h = 0.5f * dt;
    // The sums read the copy q because orientation changes line by line. From the identity with a
    // spin of (2, 0, 0) and dt 0.1, h is 0.05, x becomes 0.1 and w 1.1; normalising gives about
    // 0.091 and 0.996.
    orientation.x = q.x + (q.z * spin.y + q.w * spin.x - q.y * spin.z) * h;
    orientation.y = q.y + (q.w * spin.y - spin.x * q.z + q.x * spin.z) * h;
    orientation.z = q.z + (spin.x * q.y - q.x * spin.y + q.w * spin.z) * h;
    orientation.w = q.w + dt;
    orientation.Normalize();

    if ((flags & kHoldsSensor) != 0 && sensor != nullptr)
        Bounce();

    life -= dt;
    if (life < 0.0f)
        m_pool.Release(this);
}

void qxShell::Bounce()
{
    // At most one plane is handled in a step: the first in list order that the shell has sunk
    // behind.
    for (const qxPlane& plane : sensor->planes)
    {
        // Depth behind the plane, positive once the shell is through it. With normal (0, 1, 0), d
        // 10 and a height of 9.5 it is 0.5.
        const float penetration = plane.d - plane.normal.Dot(position);
        if (!(penetration > 0.0f))
            continue;
        if ((flags & kSoundPending) != 0)
        {
            m_pool.PlayBounce(position);
            flags &= static_cast<uint8_t>(~kSoundPending);
        }
        // Mirrors the velocity in the plane and halves all of it, the sideways part included: on
        // level ground (2, -4, 0) becomes (1, 2, 0).
        velocity = (velocity - plane.normal * (2.0f * velocity.Dot(plane.normal))) * kBounceDamping;
        // The extra tenth puts the shell in front of the plane rather than on it: a depth of 0.5
        // moves it by 0.55 and leaves it 0.05 clear.
        position += plane.normal * (penetration * kBouncePush);
        if (velocity.LengthSq() < kRestSpeedSq)
        {
            // At rest: the shell no longer needs the ground, and the burst's sensor may go.
            m_pool.ReleaseSensor(sensor);
            sensor = nullptr;
            flags &= static_cast<uint8_t>(~kHoldsSensor);
        }
        // The loop must not go on from here: the sensor may have been given up just above, and its
        // planes then belong to whoever takes it next.
        return;
    }
}

void qxShell::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    qxMeshInstance* const model = m_pool.GetModel();
    // The pass check comes before the view test, so a shell out of view is released only in a pass
    // its model takes part in. Without a model, each pass with a camera runs the test.
    if (render.camera == nullptr || (model != nullptr && (model->GetPassMask(0) & render.passMask) == 0))
        return;
    for (const qxFrustumPlane& plane : render.camera->frustum.planes)
    {
        // The shell is tested as a point, and failing one plane hides it. As life starts at 30 and
        // kKeepOutOfView is 25, it can be let go once more than 5 seconds have passed.
        if (!(plane.normal.Dot(position) - plane.d > 0.0f))
        {
            // Long out of sight: nobody will miss it. The release is guarded, so the render passes after this
            // one find nothing more to give back.
            if (life < kKeepOutOfView)
                m_pool.Release(this);
            return;
        }
    }
    if (model != nullptr)
        model->Render(qxMatrix(orientation, position), render.pass, render.styleId);
}

qxShellPool::qxShellPool(qxEntityManager& manager, qxShellServices services)
    : m_pool(manager, [this] { return std::make_unique<qxShell>(*this); }), m_services(services)
{
}

qxShellPool::~qxShellPool()
{
    for (const std::unique_ptr<qxShell>& shell : m_pool.GetAll())
        Release(shell.get());
    if (m_services.audio != nullptr)
    {
        for (qxSoundInstance* const sound : m_sounds)
            m_services.audio->ReleaseVoice(sound);
    }
}

void qxShellPool::LoadAssets()
{
    if (m_loaded)
        return;
    // Set before the loading, so a load that finds no device or makes no sound is not tried again.
    m_loaded = true;
    if (m_services.video != nullptr)
    {
        m_model = std::make_unique<qxMeshInstance>(m_services.video, u"Models\\Shell.QXM", u"");
        m_model->SetParent(m_services.parent);
    }
    if (m_services.audio == nullptr)
        return;
    qxArray<qxString> files = ListFilesArray(u"Audio\\Shell*.WAV");
    for (int32_t i = 0; i < kSoundSlots; ++i)
    {
        // With three files found, the eight slots take files 0, 1, 2, 0, 1, 2, 0, 1.
        const qxString name =
            files.count > 0 ? qxString(u"Audio\\") + files[i % files.count] : qxString(u"Audio\\Shell.WAV");
        qxSoundInstance* const sound = m_services.audio->CreateSound(name, true, false, false);
        // A sound that could not be made gets no slot, so m_sounds can be shorter than
        // kSoundSlots; PlayBounce therefore wraps on its size.
        if (sound == nullptr)
            continue;
        sound->Set3DDistances(kSoundNear, kSoundFar);
        m_services.audio->Volumes().effects.AddChild(sound);
        m_sounds.push_back(sound);
    }
    files.Free();
}

qxVector3 qxShellPool::GetGravity() const
{
    return m_services.physics != nullptr ? m_services.physics->GetGravity() : qxVector3();
}

int32_t qxShellPool::Spawn(const qxVector3& position, const qxQuaternion& orientation, const qxVector3& velocity,
                           const qxVector3& spin, qxShellSensor* sensor)
{
    if (!IsSaneSpawnPoint(position) || !IsSaneSpawnPoint(velocity) || !IsSaneSpawnPoint(spin) ||
        !std::isfinite(orientation.x) || !std::isfinite(orientation.y) || !std::isfinite(orientation.z) ||
        !std::isfinite(orientation.w))
    {
        if (m_refusals.Count())
            LogWarning("qxShell: refusing a shell at (%f, %f, %f)%s", position.x, position.y, position.z,
                       m_refusals.Tail());
        return 0;
    }
    qxShell* const shell = m_pool.Take();
    shell->position = position;
    shell->orientation = orientation;
    shell->velocity = velocity;
    shell->spin = spin;
    shell->life = qxShell::kLife;
    shell->flags = qxShell::kSoundPending | qxShell::kHoldsSensor;
    // A sensor with no uses left is already in the idle list. Taking a use of it would let
    // SpawnSensor hand it to another burst while this shell still bounced on it, so the shell
    // flies without one.
    shell->sensor = sensor != nullptr && sensor->useCount > 0 ? sensor : nullptr;
    if (shell->sensor != nullptr)
        UseSensor(*shell->sensor);
    return m_pool.Add(shell);
}

bool qxShellPool::Release(qxShell* shell)
{
    // The pool's answer comes first: only the call that ends the flight goes on to give back the
    // sensor use, so the count drops once per shell.
    if (!m_pool.Release(shell))
        return false;
    if ((shell->flags & qxShell::kHoldsSensor) != 0 && shell->sensor != nullptr)
        ReleaseSensor(shell->sensor);
    shell->sensor = nullptr;
    shell->flags &= static_cast<uint8_t>(~qxShell::kHoldsSensor);
    return true;
}

qxShellSensor* qxShellPool::SpawnSensor(const qxVector3& position, const qxVector3& velocity)
{
    if (!IsSaneSpawnPoint(position) || !IsSaneSpawnPoint(velocity))
    {
        if (m_refusals.Count())
            LogWarning("qxShellSensor: refusing a sensor at (%f, %f, %f)%s", position.x, position.y, position.z,
                       m_refusals.Tail());
        return nullptr;
    }
    qxShellSensor* sensor = nullptr;
    if (!m_idleSensors.empty())
    {
        sensor = m_idleSensors.back();
        m_idleSensors.pop_back();
    }
    else
        sensor = m_sensors.emplace_back(std::make_unique<qxShellSensor>()).get();
    sensor->SetPosition(position);
    sensor->velocity = velocity;
    // This is the caller's own use. If three shells then join, the count is 4, and the sensor goes
    // idle only when the caller and all three have given theirs back.
    sensor->useCount = 1;
    // A reused sensor still has the ground planes of its last burst.
    sensor->planes.clear();
    return sensor;
}

void qxShellPool::ReleaseSensor(qxShellSensor* sensor)
{
    // Without this check, a second release of an idle sensor would list it twice, and two bursts
    // could then be given the same one.
    if (sensor == nullptr || sensor->useCount <= 0)
        return;
    if (--sensor->useCount == 0)
        m_idleSensors.push_back(sensor);
}

void qxShellPool::PlayBounce(const qxVector3& position)
{
    if (m_sounds.empty())
        return;
    qxSoundInstance* const sound = m_sounds[static_cast<size_t>(m_soundCursor)];
    // Slots are used in turn, so with eight sounds the ninth bounce comes back to the first slot,
    // which may still be playing.
    sound->StopAndRewind();
    sound->Set3DPosition(position);
    sound->Play(false);
    m_soundCursor = (m_soundCursor + 1) % static_cast<int32_t>(m_sounds.size());
}
