// qxCar: the drivable car. One entity per car owns the car's models, its collision geometry (chassis box,
// hull, four wheel spheres) and rigid body, its sounds, the driver-facing control fields and the state of its
// driving simulation, boost and special. It is built from a usable car type and a paint job, registered with
// the game world's scene, and from then on lives by messages: the physics step sends it contacts and the
// game world sends it qxUpdate.
//
// The car is an arcade vehicle on a rigid body: the wheels are probe spheres whose ground contacts become
// soft contact joints on the body (they are the suspension); grip, steering, drift, braking, drag and drive
// are velocity edits and forces the car applies itself each step.
//
// Car frame: x across, y up, forward is -z; in the engine's left-handed world the car's right is -x. A positive
// steering, wheel angle or drift angle turns the nose to the right (towards -x), as the engine turns about +y.
#pragma once

#include "base/qxMath.h"
#include "base/qxRepeatCount.h"
#include "base/qxString.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "vehicles/qxCarCheckpoints.h"
#include "vehicles/qxCarCondition.h"
#include "vehicles/qxCarControls.h"
#include "vehicles/qxCarNetState.h"
#include "vehicles/qxCarVisuals.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class SmokeMaker;
class qxAudioDevice;
class qxCarBoost;
class qxCarDriver;
class qxCarHost;
class qxCarLight;
class qxCarOwner;
class qxCarRock;
class qxCarShadow;
class qxCarSpecial;
class qxCarType;
class qxCarWeapon;
class qxCarWeaponPools;
class qxDamageSparkPool;
class qxEntityManager;
class qxExplosionPool;
class qxFont;
class qxMeshInstance;
class qxParticleGroupImpl;
class qxPhysicsBox;
class qxPhysicsSphere;
class qxPhysicsTriMesh;
class qxParticle;
class qxPlayer;
class qxDriver;
class qxRigidBody;
class qxScriptNetwork;
class qxSkidMarks;
class qxSoundInstance;
class qxSpeedTrail;
class qxVideoDevice;
class qxWorld;
template <typename T> class qxEntityPool;
template <typename T> class qxStripPool;
struct qxAddCheckpoint;
struct qxAddEntityListener;
struct qxCamMode;
struct qxCamModeOverride;
struct qxCamOrientation;
struct qxCarData;
struct qxCarInput;
struct qxContactPayload;
struct qxDamageMessage;
struct qxDelCheckpoint;
struct qxDelEntityListener;
struct qxExtDamageMessage;
struct qxGetCheckpoint;
struct qxGetGeometry;
struct qxOrientation;
struct qxPlayerLeft;
struct qxStepPayload;
struct qxTargetMessage;
struct qxVisTestPayload;
struct qxWorldGlobals;
struct qxRenderPayload;
class qxCamera;

// Sent reliably by the host when a car is spawned: the handle of the car's built-in special.
struct qxCarInit
{
    static constexpr int32_t kMessageId = HashName("qxCarInit");
    int32_t specialHandle = 0;
};
static_assert(sizeof(qxCarInit) == 4);

// Sent reliably by the host when a car's weapon changes: the new weapon's type id (-1 for none) and handle.
struct qxCarSetWeapon
{
    static constexpr int32_t kMessageId = HashName("qxCarSetWeapon");
    int32_t typeId = -1;
    int32_t handle = 0;
};
static_assert(sizeof(qxCarSetWeapon) == 8);

// What a car is built on: the scene it joins, the city it drives in, the session it asks, the shared effects
// it fires into and draws with. All of them must outlive the car. A car is made only with a host, a scene and a
// city; the devices may be null (no models, no sounds).
struct qxCarServices
{
    static constexpr int32_t kHaloGroups = 5;

    qxCarHost* host = nullptr;
    qxEntityManager* scene = nullptr;
    // Its physics world, visibility grid and shadow map, and the parent of the models' shader parameters.
    qxWorld* city = nullptr;
    qxVideoDevice* video = nullptr;
    qxAudioDevice* audio = nullptr;
    // Null: the machine plays alone.
    qxScriptNetwork* network = nullptr;
    // The damage table and the road graphs.
    const qxWorldGlobals* globals = nullptr;
    // Null: no smoke.
    SmokeMaker* smoke = nullptr;
    qxExplosionPool* explosions = nullptr;
    // The bits of bodywork the car knocks off as it scrapes along the world.
    qxDamageSparkPool* damageSparks = nullptr;
    qxStripPool<qxSkidMarks>* skidMarks = nullptr;
    qxStripPool<qxSpeedTrail>* speedTrails = nullptr;
    // The weapons' givers and the rocks of the special, for what the car is given.
    qxCarWeaponPools* weapons = nullptr;
    qxEntityPool<qxCarRock>* rocks = nullptr;
    // Null: no shadow under the car.
    qxCarShadow* shadow = nullptr;
    // The halo groups the lights' halos are taken from; null entries: no halos of that group.
    std::array<qxParticleGroupImpl*, kHaloGroups> haloGroups{};
    // The font of the name tags over the peers' cars; null: no name tags.
    qxFont* nameTagFont = nullptr;

    qxParticleGroupImpl* GetHaloGroup(int32_t index) const
    {
        return index >= 0 && index < kHaloGroups ? haloGroups[static_cast<size_t>(index)] : nullptr;
    }
};

class qxCar : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxCar)
    QX_DECLARE_MESSAGE_MAP(qxCar, qxMessageReceiver)

  public:
    // A door or flap of the shown body model that swings on its hinge and comes off (qxCarDamage.h).
    class DamageObject;
    static constexpr float kRestOffset = -1.75f;
    static constexpr float kMaxCompression = 0.25f;
    static constexpr float kStartHealth = qxCarCondition::kStartHealth;
    // Node kinds of a body model, kept in each node's classification: wheels 1 to 4 (the fake wheels with
    // kFakeWheel added), doors and flaps that swing and come off.
    static constexpr int32_t kFakeWheel = 0x10000;
    static constexpr int32_t kDoorNode = 5;
    static constexpr int32_t kFlapNode = 6;

    struct Wheel
    {
        std::unique_ptr<qxPhysicsSphere> sphere;
        qxVector3 localPosition;
        float restOffset = kRestOffset;
        float offset = 0.0f;
        float maxCompression = kMaxCompression;
        float spinAngle = 0.0f;
        qxVector3 lastPosition;
        float spinRate = 0.0f;
        float groundTime = 0.0f; // since the last ground contact
        // The skid-mark strip the wheel lays while it slides (the pool's), where it last touched while
        // sliding, and the seconds until its next segment.
        qxSkidMarks* skid = nullptr;
        qxVector3 lastMark;
        float markTimer = 0.0f;
    };

    // A car of a usable type with at least one chassis model (anything else is refused by Create).
    // The paint index is clamped to the type's paint jobs.
    qxCar(const qxCarServices& services, const qxCarType& type, int32_t paint);
    ~qxCar() override;

    // Null, with a log line, for a type a car cannot be built of (unusable, or without chassis models).
    static std::unique_ptr<qxCar> Create(const qxCarServices& services, const qxCarType& type, int32_t paint);

    // Registers the car under the handle (a new one for 0), which puts it in the scene, then places it. When
    // hosting, the peers hear qxCarInit addressed to the handle the car got.
    void Spawn(const qxVector3& position, const qxQuaternion& orientation, const qxVector3& localVelocity,
               int32_t handle);
    // The bottom of the body model's box rests on the point; the local velocity turns with the orientation.
    void SetPlacement(const qxVector3& position, const qxQuaternion& orientation, const qxVector3& localVelocity);
    // Out of the scene (qxSceneDel); whether the car was registered.
    bool RemoveFromScene();

    qxVector3 GetPosition() const;
    qxQuaternion GetOrientation() const;
    qxVector3 GetVelocity() const;
    qxBox GetBounds() const;
    qxPhysicsBox* GetPhysicsObject() const { return m_box.get(); }
    qxRigidBody* GetBody() const { return m_body.get(); }
    // The hull that pushes other cars and characters away; it follows the body.
    const qxPhysicsTriMesh* GetHull() const { return m_hull.get(); }
    const qxCarType& GetType() const { return m_type; }
    int32_t GetPaint() const { return m_paint; }
    // Null when the car has no owner player, or it is gone.
    qxCarOwner* GetCarOwner() const;
    // The driver of the owner player; null when none, or when the player's driver handle names something
    // that is not a driver.
    qxCarDriver* GetCarDriver() const;
    // The same two as the players and drivers above the cars know them: qxPlayer and qxDriver, or a kind of
    // them (null when the owner or driver is not of that kind).
    template <typename Player = qxPlayer> Player* GetOwner() const { return dynamic_cast<Player*>(GetCarOwner()); }
    template <typename Driver = qxDriver> Driver* GetDriver() const { return dynamic_cast<Driver*>(GetCarDriver()); }
    // The local player's car (its boost drives the screen's motion blur).
    bool IsLocalCar() const;
    const qxCarServices& GetServices() const { return m_services; }
    qxMeshInstance* GetBodyModel() const;

    // Health and the wreck: the damage takes health, scripts, pickups and respawns set or restore it.
    float GetHealth() const { return m_condition.GetHealth(); }
    float GetMaxHealth() const { return m_condition.GetMaxHealth(); }
    void SetHealth(float health) { m_condition.SetHealth(health); }
    void SetMaxHealth(float maxHealth) { m_condition.SetMaxHealth(maxHealth); }
    // Full health again.
    void RestoreHealth() { m_condition.Restore(); }
    // Seconds since the car was wrecked (the clock runs while the health is 0, so that the multiplayer respawn
    // can time it), and the respawn's own timer; both are the respawn's to set.
    void SetWreckTime(float seconds) { m_condition.SetWreckTime(seconds); }
    void SetRespawnTimer(float seconds) { m_condition.SetRespawnTimer(seconds); }
    // The wreck's clocks and the impacts gathered (the kick to the steering wheel the driver's spring reads).
    const qxCarCondition& GetCondition() const { return m_condition; }

    // What the driver asks of the car; a driver's qxCarInput sets them too.
    const qxCarControls& GetControls() const { return m_controls; }
    void SetThrottle(float throttle) { m_controls.throttle = throttle; }
    void SetBrake(float brake) { m_controls.brake = brake; }
    void SetSteering(float steering) { m_controls.steering = steering; }
    void SetHandbrake(float handbrake) { m_controls.handbrake = handbrake; }
    void SetGear(int32_t gear) { m_controls.gear = gear; }
    // Throttle, brake, steering and handbrake 0, the built-in special's buttons up, the boost off.
    void ReleaseControls();
    void SetWeapon(qxCarWeapon* weapon);
    void SetSpecial(qxCarSpecial* special);
    qxCarWeapon* GetWeapon() const { return m_weapon; }
    qxCarSpecial* GetSpecial() const { return m_special; }
    qxCarSpecial* GetBuiltInSpecial() const { return m_builtInSpecial; }
    // From a weapon's or special's destructor: the car lets go of it without a word to it.
    void ForgetDeleted(const qxCarWeapon* weapon);
    void ForgetDeleted(const qxCarSpecial* special);
    qxCarBoost* GetBoost() const { return m_boost.get(); }
    qxCarLight* GetLight() const { return m_light; }

    // The simulation's queries and the drivers' helpers.
    bool IsOnGround() const;
    // The steering that heads for a world direction (the way to go, from the car): positive to the right.
    float GetSteerAngle(const qxVector3& direction) const;
    float SteerToward(const qxVector3& direction);
    float SteerLimit(const qxVector3& localVelocity) const;
    // What the driving step makes of the brake and the steering, for drivers that plan ahead: the slowing of a
    // full brake on the ground (units per second squared), and the radius of the tightest turn the car drives at
    // the speed (units; the bicycle step at the wheels' limit).
    float GetFullBrakeDeceleration() const;
    float GetTightestTurnRadius(float speed) const;
    float GetEngineRpm(int32_t gear) const;
    float GetTorque(float rpm) const;
    int32_t ChooseGear(float hysteresis) const;
    void SetUpright();
    // The type's ratio of the gear, the gear bounded to reverse .. the last forward gear.
    float GetGearRatio(int32_t gear) const;
    // The damage a crash of velocity change dv does to the car itself (0 up to 30).
    static float CrashDamage(float dv);
    // The chassis box's world transform, optionally levelled (on the ground) and with the body's visual
    // pitch, roll, boost lift (half of it with halfLift) and lean.
    qxMatrix GetBodyMatrix(bool level, bool visualMotion, bool halfLift) const;
    // Wheel i's pose without the node flag: in the world under the base matrix. With it: the wheel node's
    // matrix inside the body model, spun, with the body's visual pitch and roll taken back out so that the
    // wheels stay level while the body tilts.
    qxMatrix GetWheelMatrix(int32_t index, bool node, const qxMatrix& base) const;
    // The body model for the car's health: the wreck at 0, the first chassis model above 0.75 x maximum,
    // else the second (the first when the type has only one).
    qxMeshInstance* ChooseModel() const;
    // The body model whose doors and flaps are the damage parts: the one drawn last, from the step after it
    // was drawn; null before the first step after the first draw.
    qxMeshInstance* GetShownModel() const { return m_shownModel; }
    const std::vector<std::unique_ptr<DamageObject>>& GetDamageObjects() const { return m_damageObjects; }
    // Wrecks the car: health 0, an explosion at the body, qxEntityKilled to the listeners. The attacker is a
    // handle; one that no longer resolves counts as none (the car itself is then the killer).
    void Kill(int32_t attacker);
    // The crash-sound level (0 to 5) of gathered impact strength; -1 when it is too weak to be heard.
    static int32_t CrashSoundLevel(float strength, float maxHealth);
    // The light halos taken on scene entry: headlights, brake lights, rear lights (one per mount).
    const std::vector<qxParticle*>& GetHeadlightHalos() const { return m_headlightHalos; }
    const std::vector<qxParticle*>& GetBrakeLightHalos() const { return m_brakeHalos; }
    const std::vector<qxParticle*>& GetRearLightHalos() const { return m_rearHalos; }
    // The speed trails under way, one slot per trail point of the type (null while none).
    const std::vector<qxSpeedTrail*>& GetSpeedTrails() const { return m_trails; }

    // What the car is set up for and how it stands: the actions that make it, its drivers and the race set
    // them. A human driver shifts by itself unless the gearbox is automatic.
    bool HasAutomaticGearbox() const { return m_automaticGearbox; }
    void SetAutomaticGearbox(bool automatic) { m_automaticGearbox = automatic; }
    // The wheels turn to the steering at once instead of swinging towards it; a driver's qxCarInput says so.
    bool HasInstantSteering() const { return m_instantSteering; }
    void SetInstantSteering(bool instant) { m_instantSteering = instant; }
    // A human player's car: a race counts it as a player's entry, and a car that touches it has its steering
    // locked for a moment.
    bool IsHumanPlayerCar() const { return m_humanPlayerCar; }
    void SetHumanPlayerCar(bool human) { m_humanPlayerCar = human; }
    // The car carries a light of its own (made when it enters the scene).
    bool HasSpotlight() const { return m_spotlight; }
    void SetSpotlight(bool spotlight) { m_spotlight = spotlight; }
    // Its state goes to the peers half as often, and its fast crashes with other cars do not get the hard grip.
    bool IsLowPriority() const { return m_lowPriority; }
    void SetLowPriority(bool low) { m_lowPriority = low; }
    // qxCarInput is heeded; a finished race stops it.
    bool IsInputEnabled() const { return m_inputEnabled; }
    void SetInputEnabled(bool enabled) { m_inputEnabled = enabled; }
    bool AreHeadlightsOn() const { return m_headlights; }
    void SetHeadlights(bool on) { m_headlights = on; }
    // A player's car that lost control, with health left and no seated driver to throw out, respawns once it has
    // been slower than this (units/s) for this long (s), as a seated driver brings his car back.
    static constexpr float kStrandedSpeed = 70.0f;
    static constexpr float kStrandedRest = 3.0f;

    // Lost in a hard crash or when tipped over (the car then coasts); a respawn gives it back.
    bool IsUnderControl() const { return m_control; }
    void SetUnderControl(bool control) { m_control = control; }
    // Takes the controls away (nothing when they are gone already), and says so for the local player's car.
    void LoseControl(const char* cause);
    // Off for traffic: no boost glow, lean or crash check, fewer speed trails, no damage parts.
    bool IsFullDetail() const { return m_fullDetail; }
    void SetFullDetail(bool full) { m_fullDetail = full; }
    // Takes no sounds (set before it enters the scene).
    bool IsSilent() const { return m_silent; }
    void SetSilent(bool silent) { m_silent = silent; }

    // The network game's state: the host's send timers, a client's correction, the steering connection.
    const qxCarNetState& GetNetState() const { return m_net; }
    // The client connection that owns the car in a network game (0 = none): on the host, qxCarInput is taken
    // from that connection alone.
    void SetPriorityConnection(int32_t connection) { m_net.SetPriorityConnection(connection); }

    // The driver's body seated in the car; not the car's: the create-car actions own it.
    qxMeshInstance* GetDriverModel() const { return m_driverModel; }
    void SetDriverModel(qxMeshInstance* model) { m_driverModel = model; }
    // The handle of the player that owns the car; 0 for none.
    int32_t GetOwnerHandle() const { return m_ownerHandle; }
    void SetOwnerHandle(int32_t handle) { m_ownerHandle = handle; }
    // An entity that goes with the car (the driver seated by its create-car action): destroyed on the car's
    // scene exit; 0 for none.
    int32_t GetDependentHandle() const { return m_dependentHandle; }
    void SetDependentHandle(int32_t handle) { m_dependentHandle = handle; }
    // A driver seated in the car is there: he brings the car back when it loses control.
    bool HasSeatedDriver() const;
    // The race bookkeeping: the gates to pass, how many it passed, its race time.
    const qxCarCheckpoints& GetCheckpoints() const { return m_checkpoints; }
    qxCarCheckpoints& GetCheckpoints() { return m_checkpoints; }
    // Who hears qxEntityKilled when the car is wrecked, each handle once.
    const std::vector<int32_t>& GetListeners() const { return m_listeners; }
    void AddListener(int32_t handle);
    void RemoveListener(int32_t handle);
    // Where and which way the car last stood on the ground: a respawn puts it back near there.
    const qxVector3& GetLastGroundedPosition() const { return m_lastGroundedPosition; }
    const qxVector3& GetLastGroundedDirection() const { return m_lastGroundedDirection; }
    void SetLastGrounded(const qxVector3& position, const qxVector3& direction)
    {
        m_lastGroundedPosition = position;
        m_lastGroundedDirection = direction;
    }
    // Drawn over the car in network games.
    const qxString& GetPlayerName() const { return m_playerName; }
    void SetPlayerName(const qxString& name) { m_playerName = name; }
    // A Rush car's owner: the handle of the player's qxRushCreatePlayerParameter (0 for none) and the client id
    // of the machine that made it; the driver name is the player name.
    int32_t GetOwnerParameter() const { return m_ownerParameter; }
    void SetOwnerParameter(int32_t handle) { m_ownerParameter = handle; }
    int32_t GetOwnerClientId() const { return m_ownerClientId; }
    void SetOwnerClientId(int32_t clientId) { m_ownerClientId = clientId; }
    // The answer of the last visibility test made with the follow camera; smoke and sparks need it.
    bool IsVisible() const { return m_visuals.IsVisible(); }
    void SetVisible(bool visible) { m_visuals.SetVisible(visible); }
    // Set while the car's own light renders its passes: the car then fails every visibility test.
    bool IsHiddenFromOwnLight() const { return m_visuals.IsHiddenFromOwnLight(); }
    void SetHiddenFromOwnLight(bool hidden) { m_visuals.SetHiddenFromOwnLight(hidden); }
    // The body's tilt, lean and glows, the skid smoke and sound, and whether the follow camera saw the car.
    const qxCarVisuals& GetVisuals() const { return m_visuals; }
    // The body's visual pitch, roll, lean and boost glow set at once, not followed step by step.
    void SetBodyPose(float pitch, float roll, float lean, float boostGlow)
    {
        m_visuals.SetBodyPose(pitch, roll, lean, boostGlow);
    }

    // The engine's RPM now, and the RPM the wheels turn the engine at (the engine's own off the ground).
    float GetCurrentRpm() const { return m_engineRpm; }
    void SetCurrentRpm(float rpm) { m_engineRpm = rpm; }
    float GetWheelRpm() const { return m_wheelRpm; }
    // The throttle minus the brake, smoothed: the steering limit reads it.
    void SetSmoothedPedal(float pedal) { m_smoothedPedal = pedal; }
    // The front wheels' angle; the drivers' avoidance turns it further than the controls do.
    float GetWheelAngle() const { return m_wheelAngle; }
    void SetWheelAngle(float angle) { m_wheelAngle = angle; }
    float GetDriftAngle() const { return m_driftAngle; }
    // The share of the wheels' angle the car turns by at its speed, as the step left it.
    float GetSteerLimit() const { return m_steerLimit; }
    void SetSteerLimit(float limit) { m_steerLimit = limit; }
    // The crash check waits while this runs down (after a respawn); the velocity its next look compares with.
    float GetCrashCheckDelay() const { return m_crashCheckTimer; }
    void SetCrashCheckDelay(float seconds) { m_crashCheckTimer = seconds; }
    void SetCrashCheckVelocity(const qxVector3& velocity) { m_lastVelocity = velocity; }
    // The next spark of a scrape waits while this is not below 0.
    float GetSparkDelay() const { return m_sparksTimer; }
    void SetSparkDelay(float seconds) { m_sparksTimer = seconds; }
    // How long the car has lain on its back (weighted by its speed): past a limit it is set upright.
    float GetUpsideDownTime() const { return m_upsideDownTime; }
    // The fastest forward speed the car has reached.
    float GetTopSpeed() const { return m_topSpeed; }
    // How much the computer drivers want this car as a target.
    float GetTargetPriority() const { return m_targetPriority; }
    void SetTargetPriority(float priority) { m_targetPriority = priority; }
    const std::array<Wheel, 4>& GetWheels() const { return m_wheels; }
    const Wheel& GetWheel(size_t index) const { return m_wheels[index]; }
    // Seconds since wheel i last touched the ground (the car stands on wheels that touched it recently).
    void SetWheelGroundTime(size_t index, float seconds) { m_wheels[index].groundTime = seconds; }
    void SetWheelSpin(size_t index, float angle) { m_wheels[index].spinAngle = angle; }

  private:
    friend qxCar* SpawnCar(std::unique_ptr<qxCar> car, const qxVector3& position, const qxQuaternion& orientation,
                           const qxVector3& localVelocity, int32_t handle);

    // The spawn's placing once the car is in the scene: when hosting, the peers hear qxCarInit addressed to
    // the handle the car got.
    void PlaceAndAnnounce(const qxVector3& position, const qxQuaternion& orientation, const qxVector3& localVelocity);
    // The weapon taken or let go of on this machine only; SetWeapon also tells a host's peers.
    void AttachWeapon(qxCarWeapon* weapon);
    void OnGameReset();
    void OnPlayerLeft(const qxPlayerLeft& left, const qxMessageContext& context);
    void OnSceneAdd();
    void OnSceneDel();
    void OnOrientation(qxOrientation& orientation, const qxMessageContext& context);
    void OnGetGeometry(qxGetGeometry& geometry, const qxMessageContext& context);
    void OnTarget(qxTargetMessage& target, const qxMessageContext& context);
    void OnUpdate(const qxStepPayload& step, const qxMessageContext& context);
    void OnContact(qxContactPayload& contact, const qxMessageContext& context);
    void OnPhysicsForce();
    // Damage, the wreck, crash sounds, doors and flaps (qxCarDamage.cpp).
    void OnDamage(const qxDamageMessage& damage, const qxMessageContext& context);
    void OnExtDamage(const qxExtDamageMessage& damage, const qxMessageContext& context);
    void ThrowDamageSmoke(float amount);
    // True when no human player is known, or one is within 2000 of the point.
    bool IsNearHumanPlayer(const qxVector3& point) const;
    void PlayCrashSound(float dt);
    void RebuildDamageObjects(qxMeshInstance* model);
    void SwingDamageObjects(float dt, const qxVector3& deceleration);
    void PoseDamageObjects();
    void ClearDamageObjects();
    void ThrowSpark(const qxContactPayload& contact);
    // Drawing, visibility and the per-step visuals (qxCarRender.cpp).
    void OnVisTest(qxVisTestPayload& test, const qxMessageContext& context);
    void OnRender(const qxRenderPayload& record, const qxMessageContext& context);
    void AddShadowQuad();
    void PlaceHalos();
    void DrawNameTag(const qxRenderPayload& record);
    void ClassifyNodes(qxMeshInstance& model);
    void ThrowSkidSmoke(float dt, float speed);
    void UpdateHalos(float dt);
    void TakeHalos();
    void ReturnHalos();
    bool IsFollowCamera(const qxCamera* camera) const;
    void OnCarInput(const qxCarInput& record, const qxMessageContext& context);
    // Network state, respawn, race bookkeeping and the camera's questions (qxCarNetwork.cpp).
    void OnCarData(const qxCarData& record, const qxMessageContext& context);
    void OnCarInit(const qxCarInit& init, const qxMessageContext& context);
    void OnCarSetWeapon(const qxCarSetWeapon& message, const qxMessageContext& context);
    void OnRespawn();
    // The way a respawn would have the car face: towards its next gate in a race, else the way it last drove.
    qxVector3 RespawnHeading() const;
    void OnAddListener(const qxAddEntityListener& add, const qxMessageContext& context);
    void OnDelListener(const qxDelEntityListener& del, const qxMessageContext& context);
    void OnAddCheckpoint(const qxAddCheckpoint& add, const qxMessageContext& context);
    void OnDelCheckpoint(const qxDelCheckpoint& del, const qxMessageContext& context);
    void OnGetCheckpoint(qxGetCheckpoint& answer, const qxMessageContext& context);
    void OnCamMode(qxCamMode& view, const qxMessageContext& context);
    void OnCamModeOverride(qxCamModeOverride& mode, const qxMessageContext& context);
    void OnCamOrientation(qxCamOrientation& answer, const qxMessageContext& context);
    void RegisterNetworkMessages();
    // qxAddTarget / qxDelTarget to the owner player's driver, when there is one.
    void TellDriver(int32_t messageId, void* payload, int32_t size);
    // The network stage: the host sends its state, a client works off the error of the last state it heard.
    void SendState(float dt);
    void CorrectState(float dt);
    // The race time runs while the owner's driver may drive.
    void RunCheckpointTime(float dt);
    bool IsPureClient() const;

    // The step's stages, in the order it runs them (qxCarDriving.cpp).
    struct StepState;
    void Step(float dt);
    void DropSpentWeapon();
    // Controls and waking, and the drift frame the stages work in.
    StepState BeginStep(float dt);
    void GripAndPitch(StepState& step);
    void SteerWheels(StepState& step);
    void Drift(StepState& step);
    void TurnAboutRearAxle(StepState& step);
    void RunEngine(const StepState& step);
    void Brake(StepState& step);
    void ResistAndDrive(StepState& step);
    void PoseBody(StepState& step);
    void RunTimers(float dt);
    void MoveBodyVisuals(const StepState& step);
    // The camera, halos, race time and boost follow the step.
    void FollowWithCamera(const StepState& step);
    void RightWhenUpsideDown(const StepState& step);
    // Where the car stands on the ground, for a car nobody is seated in; a player's car that lost control
    // respawns after its rest.
    void ComeBackWhenStranded(const StepState& step);
    // The wreck's clock, the damage parts, the players riding along and the headlight.
    void FollowBody(float dt);
    void MoveWheels(float dt, bool grounded);
    // Where wheel i's sphere belongs with the body where it is and the suspension as it stands.
    qxVector3 WheelPoint(size_t i) const;
    // The wheel spheres and the hull put with the body at once, wheels not spun.
    void PlaceWheelsAndHull();
    void UpdateSounds(float dt, bool grounded, float speed);
    void CheckCrash(float dt);
    void UpdateCameraFieldOfView(float dt, float speed);
    bool IsSkidding(float angle, float speed) const;
    void WheelContact(qxContactPayload& contact, int32_t wheel);
    // Skid marks of a wheel's contact, speed trails of the step, and giving both back (qxCarEffects.cpp).
    void MarkSkid(const qxContactPayload& contact, int32_t wheel);
    void ReleaseStrip(Wheel& wheel);
    void UpdateSpeedTrails(float speed);
    void ReleaseTrails();
    void ReleaseStrips();
    bool IsHosting() const;

    void CreateModels();
    void CreateSounds();
    void ReleaseSounds();

    const qxCarServices m_services;
    const qxCarType& m_type;
    int32_t m_paint = 0;
    // Respawns that found no free road node: asked for every step while the car waits, so said once, then counted.
    qxRepeatCount m_stuckRespawns;

    std::vector<std::unique_ptr<qxMeshInstance>> m_chassis;
    std::vector<std::unique_ptr<qxMeshInstance>> m_lods;
    std::unique_ptr<qxMeshInstance> m_damageModel;
    std::unique_ptr<qxMeshInstance> m_wreckModel;
    std::vector<int32_t> m_boostFaderParams;

    std::unique_ptr<qxPhysicsBox> m_box;
    std::unique_ptr<qxPhysicsTriMesh> m_hull;
    std::unique_ptr<qxRigidBody> m_body;

    // Entities of the scene: the built-in special and the car light are the car's, destroyed by handle.
    qxCarSpecial* m_builtInSpecial = nullptr;
    qxCarSpecial* m_special = nullptr;
    qxCarWeapon* m_weapon = nullptr;
    qxCarLight* m_light = nullptr;
    std::unique_ptr<qxCarBoost> m_boost;

    qxSoundInstance* m_engine1 = nullptr;
    qxSoundInstance* m_engine2 = nullptr;
    qxSoundInstance* m_skid = nullptr;
    qxSoundInstance* m_gear = nullptr;
    std::array<std::vector<qxSoundInstance*>, 6> m_crashSounds;

    std::vector<qxSpeedTrail*> m_trails;

    qxMeshInstance* m_shownModel = nullptr;
    // The body model drawn last: the step gives it its damage parts when they are another model's.
    qxMeshInstance* m_drawnModel = nullptr;
    // Health, the wreck and the impacts gathered.
    qxCarCondition m_condition;
    qxCarControls m_controls;
    // Body models whose nodes have been given their kinds (the kinds live in the nodes' classification).
    std::vector<const qxMeshInstance*> m_classified;
    std::vector<std::unique_ptr<DamageObject>> m_damageObjects;
    std::vector<qxParticle*> m_headlightHalos;
    std::vector<qxParticle*> m_brakeHalos;
    std::vector<qxParticle*> m_rearHalos;
    qxCarVisuals m_visuals;

    // The driving simulation's state.
    float m_engineRpm = 1000.0f;
    float m_wheelRpm = 0.0f;
    float m_smoothedPedal = 0.0f;
    float m_wheelAngle = 0.0f;
    float m_driftAngle = 0.0f;
    float m_steerLimit = 1.0f;
    float m_recentContact = 0.0f;
    uint8_t m_steeringLock = 0;
    float m_crashCheckTimer = 0.0f;
    qxVector3 m_previousLocalVelocity;
    qxVector3 m_lastVelocity;
    float m_airborneTime = 0.0f;
    float m_sparksTimer = 0.0f;
    float m_upsideDownTime = 0.0f;
    float m_strandedTimer = kStrandedRest;
    float m_topSpeed = 0.0f;
    qxVector3 m_cameraVelocity;
    float m_engineMinDistance = 10.0f;
    float m_engineMaxDistance = 250.0f;
    float m_targetPriority = 0.0f;
    std::array<Wheel, 4> m_wheels;

    qxCarNetState m_net;
    qxCarCheckpoints m_checkpoints;
    std::vector<int32_t> m_listeners;
    qxMeshInstance* m_driverModel = nullptr;
    int32_t m_ownerHandle = 0;
    int32_t m_dependentHandle = 0;
    int32_t m_ownerParameter = 0;
    int32_t m_ownerClientId = 0;
    qxVector3 m_lastGroundedPosition;
    qxVector3 m_lastGroundedDirection;
    qxString m_playerName;
    bool m_automaticGearbox = true;
    bool m_instantSteering = true;
    bool m_humanPlayerCar = false;
    bool m_spotlight = false;
    bool m_lowPriority = true;
    bool m_inputEnabled = true;
    bool m_headlights = true;
    bool m_control = true;
    bool m_fullDetail = true;
    bool m_silent = false;
};
