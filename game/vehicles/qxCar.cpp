// qxCar: construction, the scene entry and exit, placement and the simple messages. The per-step
// simulation and the contacts are in qxCarDriving.cpp.
#include "vehicles/qxCar.h"

#include "audio/qxSoundInstance.h"
#include "audio/qxVolumeGroup.h"
#include "base/qxFileSystem.h"
#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "core/qxAudioDevice.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxGameMessages.h"
#include "effects/qxTargetMessage.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsTriMesh.h"
#include "physics/qxPhysicsWorld.h"
#include "physics/qxRigidBody.h"
#include "render/qxMeshInstance.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarCop.h"
#include "vehicles/qxCarDamage.h"
#include "vehicles/qxCarDriver.h"
#include "vehicles/qxCarFrame.h"
#include "vehicles/qxCarHorn.h"
#include "vehicles/qxCarHost.h"
#include "vehicles/qxCarInput.h"
#include "vehicles/qxCarLight.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxCarWeapon.h"
#include "vehicles/qxScriptNetwork.h"
#include "world/qxVisibilityGrid.h"
#include "world/qxWorld.h"

#include <algorithm>

namespace
{
// Builds a car from its type, moves it in and out of the scene and the physics world, and applies
// the driver's input. Create turns away services and types the constructor cannot work with; the
// constructor then makes the models, collision shapes, rigid body and voices, which stay with the
// car until it is deleted. The built-in special and the light are made in OnSceneAdd and dropped
// in OnSceneDel. The rigid body holds the pose that the getters and the message answers read. The
// destructor lets go of the same things again for a car deleted while still in the scene.
constexpr uint32_t kBoxCategory = 0x204;
constexpr uint32_t kBoxCollideAwake = 7;
constexpr uint32_t kHullCategory = 0x800;
constexpr uint32_t kWheelCollide = 1;
constexpr int32_t kFloatParam = 0;

// Returns the end of the sentence Create logs ("it needs a game world"), or null when the car can
// be built. Audio and network are not asked for, since a car works without either.
const char* RefusalOf(const qxCarServices& services, const qxCarType& type)
{
    if (services.host == nullptr || services.scene == nullptr || services.city == nullptr)
        return "needs a game world";
    if (!type.IsUsable())
        return "is not usable";
    if (type.chassisModels.empty() || type.paintJobs.empty())
        return "has no chassis model";
    if (services.video == nullptr)
        return "needs a video device for its models";
    return nullptr;
}
} // namespace

// The constructor uses the city and the first paint job without testing them, so a car has to be
// made through here. A refusal gives null, which the caller must expect.
std::unique_ptr<qxCar> qxCar::Create(const qxCarServices& services, const qxCarType& type, int32_t paint)
{
    if (const char* const why = RefusalOf(services, type))
    {
        LogPrint("qxCar: no car of the type %s: it %s", type.name, why);
        return nullptr;
    }
    return std::make_unique<qxCar>(services, type, paint);
}

qxCar::qxCar(const qxCarServices& services, const qxCarType& type, int32_t paint) : m_services(services), m_type(type)
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxPlayerLeft::kMessageId, OnPlayerLeft);
    QX_REGISTER_MESSAGE(qxSceneAdd, OnSceneAdd);
    QX_REGISTER_MESSAGE(qxSceneDel, OnSceneDel);
    QX_REGISTER_MESSAGE(qxOrientation::kMessageId, OnOrientation);
    QX_REGISTER_MESSAGE(qxGetGeometry::kMessageId, OnGetGeometry);
    QX_REGISTER_MESSAGE(qxTargetMessage::kMessageId, OnTarget);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxContact, OnContact);
    QX_REGISTER_MESSAGE(qxPhysicsForce, OnPhysicsForce);
    QX_REGISTER_MESSAGE(qxCarInput::kMessageId, OnCarInput);
    QX_REGISTER_MESSAGE(qxDamageMessage::kMessageId, OnDamage);
    QX_REGISTER_MESSAGE(qxExtDamageMessage::kMessageId, OnExtDamage);
    QX_REGISTER_MESSAGE(qxVisTestPayload::kMessageId, OnVisTest);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    RegisterNetworkMessages();

    const int32_t paintJobs = static_cast<int32_t>(type.paintJobs.size());
    // Brings any paint number into the type's list: with 3 paint jobs, 7 becomes 2 and -1 becomes
    // 0. CreateModels indexes the list with the result.
    m_paint = Clamp(paint, 0, std::max(paintJobs - 1, 0));
    // Has to run before the hull is built below, because GetBodyModel returns the first chassis
    // model made here.
    CreateModels();

    const qxCarSettings& settings = type.settings;
    m_box = std::make_unique<qxPhysicsBox>(type.bodyBox.halfExtents);
    m_box->SetOwner(this);

    m_hull = std::make_unique<qxPhysicsTriMesh>();
    if (qxMeshInstance* const body = GetBodyModel())
    {
        std::vector<int32_t> indices;
        body->BuildCollisionMesh(m_hull->GetVertices(), indices);
        // Each three indices make one triangle, and an incomplete group at the end is dropped: 7
        // indices give 2 triangles. A model without triangles leaves the hull empty and unbuilt.
        for (size_t i = 0; i + 2 < indices.size(); i += 3)
            m_hull->GetTriangles().push_back({{indices[i], indices[i + 1], indices[i + 2]}, 0});
        if (!m_hull->GetTriangles().empty())
            m_hull->Build();
    }
    m_hull->SetCategoryBits(kHullCategory);
    m_hull->SetCollideBits(0);
    m_hull->SetOwner(this);

    m_box->SetCategoryBits(kBoxCategory);
    m_box->SetCollideBits(kBoxCollideAwake);
    m_body = std::make_unique<qxRigidBody>(m_services.city->GetPhysicsWorld());
    // The centre of mass stays at the body's origin: the physics simulates every body about its centre.
    m_body->SetGuarded(true);
    m_body->AttachGeom(m_box.get());
    // The body's origin and the middle of the box differ by this offset, so GetPosition does not
    // give the centre of GetBounds.
    m_box->SetOffsetPosition(type.bodyBox.centre);
    m_body->SetMass(settings.mass);
    // Four times a solid box's inertia about the yaw axis: the car turns only as the simulation turns it.
    const qxVector3 sides = type.bodyBox.halfExtents * 2.0f;
    const qxVector3 squares{sides.x * sides.x, sides.y * sides.y, sides.z * sides.z};
    // Half extents of (1, 0.5, 2) give sides (2, 1, 4), squares (4, 1, 16) and the diagonal (17,
    // 80, 5), where the yaw entry is 4 * (4 + 16).
    m_body->SetInertiaDiagonal({squares.y + squares.z, 4.0f * (squares.x + squares.z), squares.x + squares.y});

    for (size_t i = 0; i < m_wheels.size(); ++i)
    {
        // The type's radii and positions are read with the same index, so they need an entry for
        // each wheel. The spheres are not attached to the rigid body and have to be placed
        // separately whenever it moves.
        Wheel& wheel = m_wheels[i];
        wheel.sphere = std::make_unique<qxPhysicsSphere>(type.wheelRadii[i]);
        wheel.sphere->SetProbe(true);
        wheel.sphere->SetOwner(this);
        wheel.sphere->SetCategoryBits(0);
        wheel.sphere->SetCollideBits(kWheelCollide);
        wheel.localPosition = type.wheelPositions[i];
        // Each wheel starts at an angle equal to its index, so the wheels do not all stand at the
        // same angle.
        wheel.spinAngle = static_cast<float>(i);
    }
    if (!m_silent)
        CreateSounds();
}

qxCar::~qxCar()
{
    // A car deleted while still in the scene has not destroyed its own entities yet, nor let go of what it
    // took from the world's pools: a pooled weapon or special would keep pointing at this car.
    // Destroyed during a dispatch, the built-in special lives on until the dispatch ends and still gets it.
    if (m_special == m_builtInSpecial)
        m_special = nullptr;
    // AttachWeapon is used rather than SetWeapon, so the car's end sends no weapon message to the
    // peers.
    AttachWeapon(nullptr);
    SetSpecial(nullptr);
    ReleaseStrips();
    ReturnHalos();
    if (m_builtInSpecial != nullptr)
    {
        // The special is detached before it is destroyed, because it may outlive this car until
        // the running dispatch ends and must not reach back into it.
        m_builtInSpecial->Attach(nullptr, false);
        m_builtInSpecial->Destroy();
    }
    if (m_light != nullptr)
        m_light->Destroy();
    ReleaseSounds();
    ClearDamageObjects();
    for (Wheel& wheel : m_wheels)
        wheel.sphere.reset();
    // The box is a separate object that refers to the body, so the link is cut before the body is
    // freed.
    m_box->SetBody(nullptr);
    m_body.reset();
}

void qxCar::CreateModels()
{
    const qxPaintJob& paint = m_type.paintJobs[static_cast<size_t>(m_paint)];
    qxShaderParams* const parent = m_services.city;
    // Every model gets the city as its shader-parameter parent, so values set there reach the
    // chassis, the detail levels, the wreck and the damage parts alike.
    const auto make = [&](const qxString& name, const qxString& suffix) {
        auto instance = std::make_unique<qxMeshInstance>(m_services.video, name, suffix);
        instance->SetParent(parent);
        return instance;
    };
    for (const qxString& name : m_type.chassisModels)
    {
        m_chassis.push_back(make(name, paint.suffix));
        // The ids are stored in the order of m_chassis, so entry i belongs to chassis model i.
        // Both lists have to grow together.
        const int32_t id = m_chassis.back()->AddParam(u"BoostFader", kFloatParam, true);
        m_chassis.back()->SetFloat(id, 0.0f);
        m_boostFaderParams.push_back(id);
    }
    for (const qxString& name : m_type.lodModels)
        m_lods.push_back(make(name, paint.suffix));
    m_wreckModel = make(m_type.wreckModel, paint.suffix);
    // Drops the first character of the paint suffix: for a type "Coupe" a suffix "_Red" gives
    // "Red", and the damage model gets "\Coupe\Red". A suffix of one character or none gives an
    // empty paint name.
    const qxString paintName = paint.suffix.Length() > 1 ? paint.suffix.SubstringFrom(1) : qxString();
    m_damageModel = make(u"Models\\Damage.QXM", FormatString("\\%s\\%s", m_type.name, paintName));
}

void qxCar::CreateSounds()
{
    // Without an audio device the voice pointers stay null and the crash lists empty, which is why
    // the code that plays them tests for null first.
    if (m_services.audio == nullptr)
        return;
    const auto make = [this](const char* file, float minDistance, float maxDistance) {
        qxSoundInstance* const voice =
            m_services.audio->CreateSound(FormatString("Vehicles\\%s\\%s", m_type.name, file), true, false, false);
        if (voice != nullptr)
        {
            voice->Set3DDistances(minDistance, maxDistance);
            // As a child of the effects group the voice follows the effects volume as well as its
            // own.
            m_services.audio->Volumes().effects.AddChild(voice);
        }
        return voice;
    };
    m_engine1 = make("Engine_1.WAV", m_engineMinDistance, m_engineMaxDistance);
    m_engine2 = make("Engine_2.WAV", m_engineMinDistance, m_engineMaxDistance);
    m_skid = make("Skid.WAV", 100.0f, 500.0f);
    m_gear = make("Gear.WAV", 100.0f, 250.0f);
    for (size_t level = 0; level < m_crashSounds.size(); ++level)
    {
        // The level is part of the file name: level 0 collects Audio\Crash0*.WAV, level 1
        // Audio\Crash1*.WAV. A level may hold several sounds or none.
        qxArray<qxString> files = ListFilesArray(FormatString("Audio\\Crash%d*.WAV", static_cast<int32_t>(level)));
        // The names are copied before the listing is freed, then sorted so that their order does
        // not depend on how the files were listed.
        std::vector<qxString> sorted(files.data, files.data + files.count);
        files.Free();
        std::sort(sorted.begin(), sorted.end());
        for (const qxString& file : sorted)
        {
            if (qxSoundInstance* const voice = m_services.audio->CreateSound(file, true, false, false))
            {
                voice->Set3DDistances(100.0f, 500.0f);
                m_services.audio->Volumes().effects.AddChild(voice);
                m_crashSounds[level].push_back(voice);
            }
        }
    }
}

void qxCar::ReleaseSounds()
{
    if (m_services.audio == nullptr)
        return;
    // Works on the addresses of the members so that each can be set to null after its release; a
    // second call then finds nothing left to release.
    for (qxSoundInstance** voice : {&m_engine1, &m_engine2, &m_skid, &m_gear})
    {
        if (*voice != nullptr)
            m_services.audio->ReleaseVoice(*voice);
        *voice = nullptr;
    }
    for (std::vector<qxSoundInstance*>& list : m_crashSounds)
    {
        for (qxSoundInstance* voice : list)
            m_services.audio->ReleaseVoice(voice);
        list.clear();
    }
}

qxMeshInstance* qxCar::GetBodyModel() const
{
    return m_chassis.empty() ? nullptr : m_chassis.front().get();
}

// False both for a car that plays alone, without a network, and for one on a client. Messages to
// the peers are sent only when this is true.
bool qxCar::IsHosting() const
{
    return m_services.network != nullptr && m_services.network->HasServerRouter();
}

void qxCar::Spawn(const qxVector3& position, const qxQuaternion& orientation, const qxVector3& localVelocity,
                  int32_t handle)
{
    // A handle of 0 lets the scene choose one. The car joins the scene before it is placed,
    // because the announcement to the peers is addressed to the handle it receives here.
    qxEntityManager& scene = *m_services.scene;
    if (handle != 0)
        scene.AddObjectWithHandle(this, handle);
    else
        scene.AddObject(this);
    PlaceAndAnnounce(position, orientation, localVelocity);
}

void qxCar::PlaceAndAnnounce(const qxVector3& position, const qxQuaternion& orientation, const qxVector3& localVelocity)
{
    SetPlacement(position, orientation, localVelocity);
    // Addressed to the handle the car got: a spawn under a new handle would otherwise reach no peer's car.
    if (IsHosting() && GetHandle() != 0)
    {
        // Carries the handle of the host's built-in special, or 0 when the car has none.
        qxCarInit init{m_builtInSpecial != nullptr ? m_builtInSpecial->GetHandle() : 0};
        m_services.network->SendToPeers(GetHandle(), qxCarInit::kMessageId, &init, sizeof init);
    }
}

void qxCar::SetPlacement(const qxVector3& position, const qxQuaternion& orientation, const qxVector3& localVelocity)
{
    qxVector3 raised = position;
    // The given position is where the car's underside should rest, so the body is lifted by the
    // distance from the model's lowest point to its origin. With a half height of 0.6 and a centre
    // at 0.1 the lift is 0.5, and the lowest point, 0.1 - 0.6 = -0.5 from the origin, lands on the
    // given height.
    if (const qxMeshInstance* const body = GetBodyModel(); body != nullptr && body->box.halfExtents.y >= 0.0f)
        raised.y += body->box.halfExtents.y - body->box.centre.y;
    m_body->SetPosition(raised);
    m_body->SetOrientation(orientation);
    // The caller gives the velocity along the car's own axes, but the body keeps it in world axes,
    // so it is turned by the new orientation first.
    m_body->SetLinearVelocity(qxCarFrame::FromQuaternion(orientation).ToWorld(localVelocity));
    // Must follow the new pose: only the box is attached to the body, so the wheels and the hull
    // would otherwise stay where the car was.
    PlaceWheelsAndHull();
}

bool qxCar::RemoveFromScene()
{
    qxEntityManager* const scene = GetManager();
    return scene != nullptr && scene->RemoveObject(this);
}

qxVector3 qxCar::GetPosition() const
{
    return m_body->GetPosition();
}

qxQuaternion qxCar::GetOrientation() const
{
    return m_body->GetOrientation();
}

qxVector3 qxCar::GetVelocity() const
{
    return m_body->GetLinearVelocity();
}

qxBox qxCar::GetBounds() const
{
    return m_box->GetBounds();
}

// The owner is looked up by handle at each call and no pointer to it is kept. The result is null
// outside a scene or when no owner is set, and callers have to test it.
qxCarOwner* qxCar::GetCarOwner() const
{
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr || m_ownerHandle == 0)
        return nullptr;
    return manager->Find<qxCarOwner>(m_ownerHandle);
}

qxCarDriver* qxCar::GetCarDriver() const
{
    const qxCarOwner* const owner = GetCarOwner();
    return owner != nullptr ? owner->GetCarDriver() : nullptr;
}

// Asks about m_dependentHandle, not the owner that GetCarDriver goes through, so the two can give
// different answers.
bool qxCar::HasSeatedDriver() const
{
    qxEntityManager* const manager = GetManager();
    return m_dependentHandle != 0 && manager != nullptr && manager->FindObjectByHandle(m_dependentHandle) != nullptr;
}

void qxCar::OnCarInput(const qxCarInput& record, const qxMessageContext& context)
{
    // A frame from the network carries its connection as extra: only the connection that owns the car
    // steers it, and the bytes are decoded and checked. A local driver's record comes with extra 0.
    qxCarInput input;
    // A connection of 0 means that no connection owns the car, and then every network frame is
    // refused. If connection 5 owns it, a frame with extra 5 passes and one with extra 6 is
    // dropped.
    const int32_t steering = m_net.GetPriorityConnection();
    if (context.extra != 0 && (steering == 0 || context.extra != steering))
        return;
    if (!DecodeCarInput(&record, static_cast<int32_t>(sizeof record), input) || !m_inputEnabled)
        return;
    m_controls.throttle = std::clamp(input.throttle, 0.0f, 1.0f);
    m_controls.brake = std::clamp(input.brake, 0.0f, 1.0f);
    m_controls.steering = std::clamp(input.steering, -1.0f, 1.0f);
    m_controls.handbrake = std::clamp(input.handbrake, 0.0f, 1.0f);
    // The gear indexes the type's ratio table.
    const int32_t wanted = Clamp(input.gear, -1, std::max(m_type.settings.forwardGears, 0));
    // Input records carry the gear each time, so the sound is started only when it changes. With 5
    // forward gears a request for 8 becomes 5 and one for -3 becomes -1. Rewinding first lets a
    // quick second shift restart a sound that is still playing.
    if (wanted != m_controls.gear)
    {
        m_controls.gear = wanted;
        if (m_gear != nullptr)
        {
            m_gear->StopAndRewind();
            m_gear->Play(false);
        }
    }
    if (m_boost != nullptr)
        m_boost->SetActive((input.flags & qxCarInput::kBoost) != 0);
    if (m_builtInSpecial != nullptr)
        m_builtInSpecial->Control((input.flags & qxCarInput::kSpecialHeld) != 0,
                                  (input.flags & qxCarInput::kSpecialPressed) != 0);
    // Every record with this flag flips the lights, so the sender must set it in one record per
    // key press; two in a row cancel out.
    if ((input.flags & qxCarInput::kLightsToggle) != 0)
        m_headlights = !m_headlights;
    m_instantSteering = (input.flags & qxCarInput::kInstantSteering) != 0;
    if (m_weapon != nullptr)
    {
        // The aim is stored in the driver before the weapon is worked, so a shot fired by this
        // record can use this record's aim. Without a driver the aim is dropped, but the weapon
        // still gets the trigger flags.
        if (qxCarDriver* const driver = GetCarDriver())
        {
            driver->aimPosition = input.aimPosition;
            driver->aimDirection = input.aimDirection;
            driver->target = input.target;
        }
        m_weapon->Control((input.flags & qxCarInput::kFireHeld) != 0, (input.flags & qxCarInput::kFirePressed) != 0,
                          (input.flags & qxCarInput::kFireReleased) != 0, false);
    }
}

// Zeroes the pedals and the steering and switches off the built-in special and the boost. The
// gear, the headlights and the weapon stay as they are.
void qxCar::ReleaseControls()
{
    m_controls.throttle = m_controls.brake = m_controls.steering = m_controls.handbrake = 0.0f;
    if (m_builtInSpecial != nullptr)
        m_builtInSpecial->Control(false, false);
    if (m_boost != nullptr)
        m_boost->SetActive(false);
}

// Changes the weapon here and, on a host, tells the peers. Taking the weapon away is sent as type
// -1 with handle 0. Code that must not send anything calls AttachWeapon instead.
void qxCar::SetWeapon(qxCarWeapon* weapon)
{
    AttachWeapon(weapon);
    if (IsHosting() && GetHandle() != 0)
    {
        qxCarSetWeapon message;
        message.typeId = weapon != nullptr ? weapon->GetTypeId() : -1;
        message.handle = weapon != nullptr ? weapon->GetHandle() : 0;
        m_services.network->SendToPeers(GetHandle(), qxCarSetWeapon::kMessageId, &message, sizeof message);
    }
}

void qxCar::AttachWeapon(qxCarWeapon* weapon)
{
    // The types are compared before the old weapon is detached, while both are still in hand.
    // Replacing a weapon by one of the same type, or by itself, passes true to the new Attach; a
    // first weapon passes false.
    const bool sameKind = m_weapon != nullptr && weapon != nullptr && m_weapon->GetTypeId() == weapon->GetTypeId();
    if (m_weapon != nullptr)
        m_weapon->Attach(nullptr, false);
    m_weapon = weapon;
    if (m_weapon != nullptr)
        m_weapon->Attach(this, sameKind);
}

// Follows the same order as AttachWeapon, but sends the peers nothing.
void qxCar::SetSpecial(qxCarSpecial* special)
{
    const bool sameKind = m_special != nullptr && special != nullptr && m_special->GetTypeId() == special->GetTypeId();
    if (m_special != nullptr)
        m_special->Attach(nullptr, false);
    m_special = special;
    if (m_special != nullptr)
        m_special->Attach(this, sameKind);
}

// For a weapon that is going away by itself: the pointer is cleared without calling Attach on it,
// and only if it is still the one this car holds.
void qxCar::ForgetDeleted(const qxCarWeapon* weapon)
{
    if (m_weapon == weapon)
        m_weapon = nullptr;
}

void qxCar::ForgetDeleted(const qxCarSpecial* special)
{
    // The same special can be both the current and the built-in one, so both pointers are checked.
    if (m_special == special)
        m_special = nullptr;
    if (m_builtInSpecial == special)
        m_builtInSpecial = nullptr;
}

void qxCar::OnGameReset()
{
    Destroy();
}

void qxCar::OnPlayerLeft(const qxPlayerLeft& left, const qxMessageContext&)
{
    // An owner id of 0 marks a car that belongs to no client; without the first test a message
    // with client id 0 would match every such car.
    if (m_ownerClientId == 0 || left.clientId != m_ownerClientId)
        return;
    LogPrint("qxCar: car %d leaves the game with player %d", GetHandle(), m_ownerClientId);
    // The driver and its player go first, having let go of the car, so that their ends do not end it twice.
    qxCarOwner* player = GetCarOwner();
    // The driver is found through m_ownerHandle, so this has to happen before the handle is
    // cleared below. The player the driver is bound to takes precedence over the car's owner.
    if (qxCarDriver* const driver = GetCarDriver())
    {
        if (driver->GetBoundOwner() != nullptr)
            player = driver->GetBoundOwner();
        driver->LeaveGame();
    }
    if (player != nullptr)
        player->LeaveGame(GetHandle());
    m_ownerHandle = 0;
    // Nothing keeps spawning around a player who has gone.
    m_services.host->ForgetHumanPlayers(GetHandle());
    Destroy();
}

void qxCar::OnSceneAdd()
{
    qxEntityManager& scene = *GetManager();
    const qxString horn = FormatString("Vehicles\\%s\\Horn.wav", m_type.name);
    // A car that stays silent has a silent special too.
    qxCarServices services = m_services;
    if (m_silent)
        services.audio = nullptr;
    std::unique_ptr<qxCarSpecial> special;
    // A type with siren lights gets the police special, any other type a plain horn; both use the
    // type's own Horn.wav.
    if (!m_type.sirenLights.empty())
        special = std::make_unique<qxCarCop>(horn, services);
    else
        special = std::make_unique<qxCarHorn>(horn, services);
    special->Attach(this, false);
    // The scene takes ownership here, and the car keeps a plain pointer that has to be cleared
    // when the special goes.
    m_builtInSpecial = scene.Add(std::move(special));

    m_boost = std::make_unique<qxCarBoost>(*this);

    qxPhysicsWorld& physics = m_services.city->GetPhysicsWorld();
    // The wheels and the hull are moved to the body's pose before they enter the physics world, so
    // they do not appear at an old place.
    PlaceWheelsAndHull();
    m_box->AddToWorld(physics);
    m_hull->AddToWorld(physics);
    for (Wheel& wheel : m_wheels)
        wheel.sphere->AddToWorld(physics);
    m_body->Enable();

    if (!m_silent)
    {
        // These voices start at volume 0 and are already playing when the car first needs them.
        // The gear sound is not among them, since OnCarInput plays it at each shift.
        for (qxSoundInstance* voice : {m_engine1, m_engine2, m_skid})
        {
            if (voice != nullptr)
            {
                voice->SetVolume(0.0f);
                voice->Play(true);
            }
        }
    }
    // A car put back into the scene starts without the crash it left with.
    m_condition.ForgetImpacts();
    m_sparksTimer = 0.0f;
    TakeHalos();

    if (m_spotlight)
    {
        m_light = scene.Add(std::make_unique<qxCarLight>(*this, m_services));
    }
}

// Undoes OnSceneAdd but keeps the models, shapes, body and voices, so the same car can be put back
// into a scene later.
void qxCar::OnSceneDel()
{
    qxPhysicsWorld& physics = m_services.city->GetPhysicsWorld();
    m_box->RemoveFromWorld(physics);
    m_hull->RemoveFromWorld(physics);
    for (Wheel& wheel : m_wheels)
        wheel.sphere->RemoveFromWorld(physics);
    m_body->Disable();
    // Strips and trails go back to their pools (they keep drawing what they laid down until it fades).
    ReleaseStrips();
    ReturnHalos();
    // The parts are made again from whatever model the car shows when it is next drawn.
    ClearDamageObjects();
    m_drawnModel = nullptr;

    if (m_builtInSpecial != nullptr)
        m_builtInSpecial->Destroy();
    // Clearing the pointer here keeps SetSpecial(nullptr) below from calling Attach on a special
    // that has just been destroyed.
    if (m_special == m_builtInSpecial)
        m_special = nullptr;
    m_builtInSpecial = nullptr;
    if (m_light != nullptr)
        m_light->Destroy();
    m_light = nullptr;
    // Whoever takes a car out of a host's scene has told the peers already, and each lets go of the weapon as its
    // copy goes: a word for the handle now would reach machines that no longer have the car.
    AttachWeapon(nullptr);
    SetSpecial(nullptr);

    if (!m_silent)
    {
        for (qxSoundInstance* voice : {m_engine1, m_engine2, m_skid})
        {
            if (voice != nullptr)
            {
                voice->SetVolume(0.0f);
                voice->Stop();
            }
        }
    }
    if (m_dependentHandle != 0 && GetManager() != nullptr)
        GetManager()->DestroyByHandle(m_dependentHandle);
}

void qxCar::OnOrientation(qxOrientation& orientation, const qxMessageContext&)
{
    orientation.position = GetPosition();
    orientation.rotation = GetOrientation();
}

void qxCar::OnGetGeometry(qxGetGeometry& geometry, const qxMessageContext&)
{
    // Answers with the box, not the detailed hull.
    geometry.object = m_box.get();
}

void qxCar::OnTarget(qxTargetMessage& target, const qxMessageContext&)
{
    target.geometry = m_box.get();
    target.position = GetPosition();
    target.orientation = GetOrientation();
    target.velocity = GetVelocity();
    target.health = m_condition.GetHealth();
    target.maxHealth = m_condition.GetMaxHealth();
    // The half diagonal of the body box serves as the target's size: half extents of (1, 0.5, 2)
    // give the root of 5.25, about 2.29.
    target.size = m_type.bodyBox.halfExtents.Length();
    target.priority = m_targetPriority;
}

void qxCar::OnPhysicsForce()
{
}
