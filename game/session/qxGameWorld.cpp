// The game world root: construction with everything it makes and registers, the loading driver, the scene
// reset, the end of a game and the motion-blur targets.
#include "session/qxGameWorld.h"

#include "characters/qxDriverControls.h"
#include "characters/qxPlayer.h"
#include "characters/qxScriptPed.h"

#include "base/qxLog.h"
#include "core/qxConsoleCommand.h"
#include "core/qxEngine.h"
#include "core/qxFont.h"
#include "core/qxMessageIds.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "effects/qxAirstrike.h"
#include "effects/qxBouncingProjectile.h"
#include "effects/qxBullet.h"
#include "effects/qxCarShadow.h"
#include "effects/qxDamageSpark.h"
#include "effects/qxDecalRenderer.h"
#include "effects/qxExplosion.h"
#include "effects/qxExplosionMaker.h"
#include "effects/qxFire.h"
#include "effects/qxGameMessages.h"
#include "effects/qxLensFlare.h"
#include "effects/qxMissile.h"
#include "effects/qxParticleMakers.h"
#include "effects/qxParticleRenderer.h"
#include "effects/qxRockDebris.h"
#include "effects/qxShell.h"
#include "effects/qxSkidMarks.h"
#include "effects/qxSpeedTrail.h"
#include "effects/qxViewRay.h"
#include "net/qxClientRouter.h"
#include "net/qxNetClient.h"
#include "net/qxNetMessages.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"
#include "physics/qxPhysicsSpace.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxMeshInstance.h"
#include "script/actions/qxCarPreviewTable.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "session/qxGame.h"
#include "session/qxGameCharacters.h"
#include "session/qxGameCommands.h"
#include "session/qxGameFrontEnd.h"
#include "session/qxGameNetGate.h"
#include "session/qxGameScriptSession.h"
#include "session/qxGameWorldNetwork.h"
#include "vehicles/qxBonus.h"
#include "vehicles/qxBossMessages.h"
#include "vehicles/qxBossServices.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarAirStrike.h"
#include "vehicles/qxCarFlamer.h"
#include "vehicles/qxCarHost.h"
#include "vehicles/qxCarMessages.h"
#include "vehicles/qxCarMine.h"
#include "vehicles/qxCarMiniGun.h"
#include "vehicles/qxCarMissile.h"
#include "vehicles/qxCarRock.h"
#include "vehicles/qxCarRocket.h"
#include "vehicles/qxCarWeaponMessages.h"
#include "vehicles/qxCarWeaponPools.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxEnvironment.h"
#include "world/qxVisibilityGrid.h"
#include "world/qxWorldGeometry.h"

#include <cmath>

namespace
{

// Halo textures, in the order of the halo groups: car lights, the two police lights, street lamps, traffic
// lights.
constexpr const char16_t* kHaloTextures[qxGameWorld::kHaloGroups] = {
    u"Halo02.QXT", u"halo_copred.QXT", u"halo_copblue.QXT", u"Halo01.QXT", u"StreetHalo.QXT"};

// Returns the caller's front end or, without one, a headless one stored in own, so the result is
// never null. It runs in the constructor's initialiser list and writes to m_ownFrontEnd, so that
// member must be declared before m_frontEnd: initialised later, it would lose the object just
// stored.
qxGameFrontEnd* ChooseFrontEnd(const qxGameWorldServices& services, std::unique_ptr<qxHeadlessFrontEnd>& own)
{
    if (services.frontEnd != nullptr)
        return services.frontEnd;
    own = std::make_unique<qxHeadlessFrontEnd>();
    return own.get();
}

} // namespace

namespace
{

// The session's answers to the cars, read from the root at each question, so that they follow the games as
// they start and end.
class qxGameWorldCarHost : public qxCarHost
{
  public:
    explicit qxGameWorldCarHost(qxGameWorld& world) : m_world(world) {}

    qxEntityCamera* GetCamera() const override { return m_world.GetCamera(); }
    qxViewRay* GetViewRay() override { return m_world.GetViewRay(); }
    qxSpriteBatch* GetSpriteBatch() const override { return m_world.GetEngine().GetSpriteBatch(); }

    // Without a game there are no players to measure against and the answer is yes, so cars behave
    // as if someone were close.
    bool IsNearHumanPlayer(const qxVector3& point, float distance) const override
    {
        const qxGame* const game = m_world.GetGame();
        return game == nullptr || game->IsNearHumanPlayer(point, distance);
    }

    // Null can mean no game, no local player or a player without a car; the caller cannot tell
    // which.
    const qxCar* GetLocalPlayerCar() const override
    {
        const qxGame* const game = m_world.GetGame();
        const qxPlayer* const player = game != nullptr ? game->GetLocalPlayer() : nullptr;
        return player != nullptr ? player->GetCar() : nullptr;
    }

    // The records hold car handles, so a car reports its own movement under its own handle. There
    // is no early exit: all records with that handle are updated. A car that belongs to no player
    // changes nothing.
    void MoveHumanPlayers(int32_t carHandle, const qxVector3& position, const qxQuaternion& orientation) override
    {
        qxGame* const game = m_world.GetGame();
        if (game == nullptr)
            return;
        for (qxHumanPlayerRecord& player : game->GetHumanPlayers())
        {
            if (player.handle == carHandle)
            {
                player.position = position;
                player.orientation = orientation;
            }
        }
    }

    void ForgetHumanPlayers(int32_t carHandle) override
    {
        if (qxGame* const game = m_world.GetGame())
            std::erase_if(game->GetHumanPlayers(),
                          [carHandle](const qxHumanPlayerRecord& focus) { return focus.handle == carHandle; });
    }

    int32_t GetCarLightOption() const override { return m_world.GetFrontEnd().GetCarLightOption(); }
    float GetMotionBlurAmount() const override { return m_world.GetMotionBlurAmount(); }
    // Goes through SetMotionBlur, so a car's request is subject to the player's option and fills
    // the history when the blur comes on.
    void SetMotionBlur(float amount) override { m_world.SetMotionBlur(amount); }

  private:
    qxGameWorld& m_world;
};

} // namespace

// Builds the world in dependency order: front end and devices, then the entity manager, then the
// shared objects that register with it. The engine and video services are dereferenced at once and
// must not be null; front end, driver controls and fonts may be left out.
qxGameWorld::qxGameWorld(const qxGameWorldServices& services)
    : m_engine(*services.engine), m_video(*services.video), m_frontEnd(ChooseFrontEnd(services, m_ownFrontEnd)),
      m_profile(services.profile),
      m_world(m_globals, *services.video, {services.engine, &m_updateGroup, &m_finalUpdateGroup, this})
{
    // Controls from outside are borrowed. Default controls are owned by m_ownDriverControls, and
    // m_driverControls points at whichever is in use, so later code needs no case distinction.
    m_driverControls = services.driverControls;
    if (m_driverControls == nullptr)
    {
        m_ownDriverControls = std::make_unique<qxDefaultDriverControls>(m_engine.GetInputDevice());
        m_driverControls = m_ownDriverControls.get();
    }
    // Each group is given one message id of its own, so objects can join just the step they need.
    m_userInputGroup.AddMessageId(qxUserInput);
    m_updateGroup.AddMessageId(qxUpdate);
    m_finalUpdateGroup.AddMessageId(qxFinalUpdate);
    RegisterMessageName(qxUserInput, u"qxUserInput");
    RegisterMessageName(qxUpdate, u"qxUpdate");
    RegisterMessageName(qxFinalUpdate, u"qxFinalUpdate");
    RegisterMessageName(qxRender, u"qxRender");

    // The engine runs no input step for this layer: the fixed steps do, one per step.
    SetFlags(qxMLPPollsInput);

    // The device is already running, so no reset will arrive to announce it. Calling OnDeviceReset
    // by hand creates the blur targets for the first time; it reads the front end's option, which
    // is why the front end is chosen earlier.
    m_video.AddResetListener(this);
    OnDeviceReset(&m_video);

    // Compared whole, letter case included: only the exact text switches blood off.
    m_bloodEnabled = m_engine.GetLanguages().GetText(kNoBloodTextKey) != qxString(u"No blood") ? 1 : 0;

    SetName(u"Game");
    m_characters = std::make_unique<qxGameWorldCharacters>(*this);
    m_netGate = std::make_unique<qxGameNetGate>(*this);
    auto router = std::make_unique<qxServerRouter>();
    // Set before any object is added, so that the shared objects' handles start at this number.
    router->SetNextHandle(kGameWorldFirstHandle);
    m_entities = std::move(router);
    m_entities->AddListener(&m_userInputGroup);
    m_entities->AddListener(&m_updateGroup);
    m_entities->AddListener(&m_finalUpdateGroup);
    m_entities->AddListener(&m_world.GetVisibilityGrid());
    m_entities->AddListener(&m_creationLimits);

    // The game's console commands ("BOOST", and the debug set with the test switch) come with the commands;
    // the visibility compile's are here already.
    m_testSwitch = services.testSwitch ? 1 : 0;
    if (services.testSwitch)
    {
        m_world.GetVisibilityGrid().AddCommands(*this);
        AddRenderCommands();
    }
    m_gameCommands = std::make_unique<qxGameCommands>(*this, services.testSwitch);
    m_loadSteps = qxWorld::LoadSteps();

    // Needs m_entities and its starting handle in place, since nearly everything made there is
    // added to the entity manager.
    CreateSharedObjects();
    // The fonts are made with the first load step (MakeFonts).
    m_fontFactory = services.fonts;

    m_auxiliaryParams = std::make_unique<qxShaderParams>();
    m_auxiliaryParams->SetParent(&m_world);

    m_carShadow = std::make_unique<qxCarShadow>(m_video);
    m_carShadow->SetParent(&m_world);
    m_entities->AddObject(m_carShadow.get());

    // The handles given so far are the shared objects'; every game starts counting from here.
    m_firstFreeHandle = m_entities->GetNextHandle();
}

// Cuts all outside ties before the members go. The listener is removed first so that no device
// reset can reach a half-destroyed world; the routers are borrowed and may live on, so they must
// forget the scene, the gate, the client and the server that end here.
qxGameWorld::~qxGameWorld()
{
    m_video.RemoveResetListener(this);
    // The session's player records are the root's (no scene reset ends them): a game left running at exit.
    for (const int32_t handle : m_playerRecords)
    {
        if (m_entities != nullptr)
            m_entities->DestroyByHandle(handle);
    }
    m_playerRecords.clear();
    UnlinkRouters();
    if (m_clientRouter != nullptr)
        m_clientRouter->SetClient(nullptr);
    if (m_serverRouter != nullptr)
        m_serverRouter->SetServer(nullptr);
}

// Made on first use and kept, so that worlds whose scripts never ask for it do not load the model.
qxMeshInstance* qxGameWorld::GetUnitSphereMesh()
{
    if (m_unitSphere == nullptr)
    {
        m_unitSphere = std::make_unique<qxMeshInstance>(&m_video, u"Models\\UnitSphere.QXM", u"");
        // The model factory and the mesh reader log a missing or damaged file; the empty instance is kept,
        // so that it is looked for once.
        m_unitSphere->SetParent(&m_world);
    }
    return m_unitSphere.get();
}

// Built on the first request; later calls return the same table, so a reference to it stays good
// for as long as the world keeps it.
qxCarPreviewTable& qxGameWorld::GetCarPreviews()
{
    if (m_carPreviews == nullptr)
        m_carPreviews = std::make_unique<qxCarPreviewTable>(&m_video, &m_world);
    return *m_carPreviews;
}

// Makes the objects that live as long as the world: renderers, makers, pools and car weapons. Many
// take plain pointers to earlier ones, so the order is fixed: decals before blood and bullets,
// smoke, flashes and debris before explosions, rockets before the ped weapons. The unique_ptr
// members own them; the entity manager gets plain pointers.
void qxGameWorld::CreateSharedObjects()
{
    m_unitBox = std::make_unique<qxMeshInstance>(&m_video, u"Models\\UnitBox.QXM", u"");
    m_unitBox->SetParent(&m_world);

    m_decals = std::make_unique<qxDecalRenderer>(&m_video);
    // The world is lent the renderer as well, and InvalidateDecals later reaches it through there.
    m_world.SetDecalRenderer(m_decals.get());
    m_entities->AddObject(m_decals.get());
    m_decals->SetParent(&m_world);

    m_particleRenderer = std::make_unique<qxParticleRenderer>(m_video);
    m_particleRenderer->SetParent(&m_world);
    qxParticleRenderer* const renderer = m_particleRenderer.get();
    // Copied once: the spark and blood makers get the gravity of this moment.
    const qxVector3 gravity = m_world.GetPhysicsWorld().GetGravity();
    m_fireMaker = std::make_unique<FireMaker>(m_video, renderer);
    m_entities->AddObject(m_fireMaker.get());
    m_smokeMaker = std::make_unique<SmokeMaker>(m_video, renderer, u"Smoke.QXT");
    m_entities->AddObject(m_smokeMaker.get());
    m_sparkMaker = std::make_unique<SparkMaker>(m_video, renderer, u"spark.qxt", gravity);
    m_entities->AddObject(m_sparkMaker.get());
    m_bloodMaker = std::make_unique<BloodMaker>(m_video, renderer, gravity, m_decals.get());
    m_entities->AddObject(m_bloodMaker.get());
    m_explosionMaker = std::make_unique<qxExplosionMaker>(renderer);
    m_entities->AddObject(m_explosionMaker.get());
    m_explosionMaker->LoadKinds(m_video);

    // The loop index picks both texture and slot, so the order of kHaloTextures fixes what
    // GetHaloGroup returns for each index.
    for (int32_t i = 0; i < kHaloGroups; ++i)
    {
        auto& group = m_haloGroups[static_cast<size_t>(i)];
        // The texture goes straight into a unique_ptr, so the group owns it and frees it. Drawn
        // additively, black parts of a halo add nothing and overlapping halos grow brighter.
        group = std::make_unique<qxParticleGroupImpl>(std::unique_ptr<qxTexture>(m_video.GetTexture(kHaloTextures[i])),
                                                      qxParticleAdditive, renderer);
        m_entities->AddObject(group.get());
    }

    m_fires = std::make_unique<qxFirePool>(*m_entities, m_fireMaker.get());
    m_viewRay = std::make_unique<qxViewRay>();

    qxPhysicsWorld* const physics = &m_world.GetPhysicsWorld();
    qxAudioDevice* const audio = m_engine.GetAudioDevice();
    m_damageSparks = std::make_unique<qxDamageSparkPool>(*m_entities);
    m_rockDebris = std::make_unique<qxRockDebrisPool>(*m_entities, physics,
                                                      qxRockDebrisPool::LoadModels(&m_video, &m_world), audio);
    qxExplosionServices explosions;
    explosions.physics = physics;
    explosions.flashes = m_explosionMaker.get();
    explosions.smoke = m_smokeMaker.get();
    explosions.debris = m_rockDebris.get();
    explosions.audio = audio;
    // The shockwave mesh is owned by the services structure, which therefore cannot be copied and
    // has to be moved into the pool below.
    explosions.shockwave = std::make_unique<qxMeshInstance>(&m_video, u"Models\\Shockwave.QXM", u"");
    explosions.shockwave->SetParent(&m_world);
    m_explosions = std::make_unique<qxExplosionPool>(*m_entities, std::move(explosions));
    // The view ray is fetched through a call each time and not passed as a pointer, because
    // GetViewRay also brings its scene up to date. Airstrike explosions always get a normal
    // pointing straight up.
    m_airstrikes = std::make_unique<qxAirstrikePool>(
        *m_entities, [this] { return GetViewRay(); },
        [this](int32_t attacker, const qxVector3& at, int32_t hit) {
            m_explosions->Spawn(attacker, at, {0.0f, 1.0f, 0.0f}, qxExplosionAirstrike, hit);
        });
    // Strips and trails are made as cars first need them; each takes the world's parameters (View, Proj).
    m_skidMarks = std::make_unique<qxSkidMarkPool>(*m_entities, [this] {
        auto strip = std::make_unique<qxSkidMarks>(m_video);
        strip->SetParent(&m_world);
        return strip;
    });
    m_speedTrails = std::make_unique<qxSpeedTrailPool>(*m_entities, [this] {
        auto trail = std::make_unique<qxSpeedTrail>(m_video);
        trail->SetParent(&m_world);
        return trail;
    });

    qxBulletServices bullets;
    bullets.physics = physics;
    bullets.smoke = m_smokeMaker.get();
    bullets.decals = m_decals.get();
    bullets.video = &m_video;
    bullets.parent = &m_world;
    m_bullets = std::make_unique<qxBulletPool>(*m_entities, bullets);
    qxShellServices shells;
    shells.physics = physics;
    shells.video = &m_video;
    shells.parent = &m_world;
    shells.audio = audio;
    m_shells = std::make_unique<qxShellPool>(*m_entities, shells);

    // One set of services is used for all four projectile pools below; what differs is the pool
    // type and the kind. The explode callback looks up m_explosions when a projectile goes off, so
    // the pools need no link of their own to the explosion pool.
    qxProjectileServices projectiles;
    projectiles.physics = physics;
    projectiles.smoke = m_smokeMaker.get();
    projectiles.audio = audio;
    projectiles.video = &m_video;
    projectiles.params = &m_world;
    projectiles.explode = [this](int32_t attacker, const qxVector3& at, const qxVector3& normal, int32_t kind,
                                 int32_t hit) { m_explosions->Spawn(attacker, at, normal, kind, hit); };
    using Bouncing = qxBouncingProjectilePool::Kind;
    using Guided = qxGuidedProjectilePool::Kind;
    m_grenades = std::make_unique<qxBouncingProjectilePool>(*m_entities, projectiles, Bouncing::Grenade);
    m_mines = std::make_unique<qxBouncingProjectilePool>(*m_entities, projectiles, Bouncing::Mine);
    m_missiles = std::make_unique<qxGuidedProjectilePool>(*m_entities, projectiles, Guided::Missile);
    m_rockets = std::make_unique<qxGuidedProjectilePool>(*m_entities, projectiles, Guided::Rocket);
    m_pedWeapons =
        std::make_unique<qxWorldPedWeapons>(*m_bullets, *m_shells, m_rockets.get(), [this] { return GetViewRay(); });
    // Each weapon type registers a maker under its type id. The makers capture this and read
    // members such as m_network and m_mines when they run, so those members must be set by the
    // time the first weapon is made, not when the maker is registered.
    m_carWeapons = std::make_unique<qxCarWeaponPools>(*m_entities);
    // The weapons ask the world at each fire whether this machine hosts.
    m_network = std::make_unique<qxGameWorldNetwork>(this);
    m_carWeapons->AddKind(qxCarMine::kTypeId, [this, audio] {
        return std::make_unique<qxCarMine>(qxCarMineServices{m_network.get(), &m_video, audio, m_mines.get()});
    });
    m_carWeapons->AddKind(qxCarMiniGun::kTypeId, [this, audio] {
        return std::make_unique<qxCarMiniGun>(
            qxCarMiniGunServices{m_network.get(), &m_video, audio, &m_world, m_bullets.get(), m_shells.get()});
    });
    // Captured by value in the maker, so all flamers share one model and it lives as long as the
    // maker or a flamer holds it.
    auto flameModel = std::make_shared<qxCarFlamerModel>(&m_video, &m_world);
    m_carWeapons->AddKind(qxCarFlamer::kTypeId, [this, audio, physics, flameModel] {
        return std::make_unique<qxCarFlamer>(
            qxCarFlamerServices{m_network.get(), audio, &m_video, physics, flameModel});
    });
    m_carWeapons->AddKind(qxCarAirStrike::kTypeId, [this, audio] {
        return std::make_unique<qxCarAirStrike>(
            qxCarAirStrikeServices{m_network.get(), m_airstrikes.get(), audio, &m_video});
    });
    // This local disappears at the end of the function, so the two makers below capture a copy of
    // it. The pool is an argument, which lets rockets and missiles share the rest of the setup.
    const auto launcher = [this, audio](qxGuidedProjectilePool& pool) {
        return qxCarLauncherServices{m_network.get(), audio, &m_video, &pool};
    };
    m_carWeapons->AddKind(qxCarRocket::kTypeId,
                          [=, this] { return std::make_unique<qxCarRocket>(launcher(*m_rockets)); });
    m_carWeapons->AddKind(qxCarMissile::kTypeId,
                          [=, this] { return std::make_unique<qxCarMissile>(launcher(*m_missiles)); });
    m_carRocks = std::make_unique<qxCarRockPool>(*m_entities, [audio] { return std::make_unique<qxCarRock>(audio); });
    // Both adapters store just a reference to the world, so it does no harm that the constructor
    // is still running when they are made.
    m_scriptSession = std::make_unique<qxGameScriptSession>(*this);
    m_carHost = std::make_unique<qxGameWorldCarHost>(*this);
}

qxScriptNetwork* qxGameWorld::GetNetwork() const
{
    return m_network.get();
}

// Gathers borrowed pointers for the script objects. Session, front end and makers are the same
// object seen through three interfaces. The stage owns nothing and is valid only while the world
// exists.
qxScriptStage qxGameWorld::GetScriptStage()
{
    qxScriptStage stage;
    stage.engine = &m_engine;
    stage.scene = m_entities.get();
    stage.city = &m_world;
    stage.globals = &m_globals;
    stage.carWeapons = m_carWeapons.get();
    stage.carRocks = m_carRocks.get();
    stage.pedWeapons = m_pedWeapons.get();
    stage.session = m_scriptSession.get();
    stage.frontEnd = m_scriptSession.get();
    stage.makers = m_scriptSession.get();
    stage.limits = &m_creationLimits;
    return stage;
}

// There is one ray for all users, and each call gives it the current physics world, geometry and
// object space. Callers should ask again for each use: a kept pointer may still refer to a scene
// that has since been replaced.
qxViewRay* qxGameWorld::GetViewRay()
{
    m_viewRay->SetScene(&m_world.GetPhysicsWorld(), m_world.GetWorldGeometry(), m_world.GetObjectSpace());
    return m_viewRay.get();
}

// Called for its side effect: GetFont creates each font that is still missing and keeps it.
void qxGameWorld::MakeFonts() const
{
    for (size_t i = 0; i < m_fonts.size(); ++i)
        GetFont(static_cast<qxGameFont>(i));
}

// Creates the font on first request, with the face name from the current language's texts, and
// keeps it. Without a factory the result is null. A null from the factory is not remembered as a
// failure, so the next call tries again.
qxFont* qxGameWorld::GetFont(qxGameFont font) const
{
    const auto index = static_cast<size_t>(font);
    const qxGameFontSpec& spec = kGameFonts[index];
    if (m_fonts[index] == nullptr && m_fontFactory)
        m_fonts[index] = m_fontFactory(spec, m_engine.GetLanguages().GetText(spec.faceKey));
    return m_fonts[index].get();
}

// An index outside the groups gives null, unlike GetFont, which expects a valid value.
qxParticleGroupImpl* qxGameWorld::GetHaloGroup(int32_t index) const
{
    if (index < 0 || index >= kHaloGroups)
        return nullptr;
    return m_haloGroups[static_cast<size_t>(index)].get();
}

// Runs one slice of the current load step and returns the progress of the whole load; the caller
// repeats it, which leaves room to draw a loading screen in between. m_loaded is set by the call
// after the last step has finished, not by the one that finishes it.
float qxGameWorld::RunLoadStep()
{
    // The fonts are made with the first step rather than when a script first draws with them.
    if (m_loadStepIndex == 0)
        MakeFonts();
    const int32_t count = static_cast<int32_t>(m_loadSteps.size());
    if (m_loadStepIndex >= count)
    {
        m_loaded = 1;
        return 1.0f;
    }
    // Made here rather than with the shared objects, and just once: a second load finds
    // m_lensFlare already set.
    if (m_loadStepIndex == 0 && m_lensFlare == nullptr)
    {
        qxLensFlareServices flare;
        flare.video = &m_video;
        flare.sprites = m_engine.GetSpriteBatch();
        flare.unitBox = m_unitBox.get();
        // The sky loaded for the game, read when drawn: a mission may change the sky.
        flare.sunDirection = [this](qxVector3& direction) {
            const qxEnvironment* const environment = m_world.GetEnvironment();
            // Returning false tells the flare that there is no sun direction, and the argument is
            // left as it was.
            if (environment == nullptr)
                return false;
            direction = environment->sunDirection;
            return true;
        };
        m_lensFlare = std::make_unique<qxLensFlare>(std::move(flare));
        m_entities->AddObject(m_lensFlare.get());
    }
    // A step may need many calls. It keeps its place in loadStepCursor between them.
    const float progress = m_loadSteps[static_cast<size_t>(m_loadStepIndex)](m_world, m_globals.loadStepCursor);
    // Every step counts for an equal share. With 4 steps, step index 1 at progress 0.5 gives 0.25
    // + 0.125 = 0.375.
    const float result =
        static_cast<float>(m_loadStepIndex) / static_cast<float>(count) + progress / static_cast<float>(count);
    // The comparison is exact, so a step has to report precisely 1.0 to be finished; anything else
    // runs it again. The cursor goes back to 0 so that the next step starts from its own
    // beginning.
    if (progress == 1.0f)
    {
        ++m_loadStepIndex;
        m_globals.loadStepCursor = 0;
    }
    return result;
}

void qxGameWorld::Activate()
{
    m_frontEnd->ApplyGameVideoMode();
    SetAlpha(1.5f);
    // Starts with the blur off, so that the next SetMotionBlur to 0.99 or below crosses the
    // threshold and fills the history from the present scene, not from an earlier visit.
    m_blurAmount = 1.0f;
}

void qxGameWorld::Deactivate()
{
    m_frontEnd->ApplyMenuVideoMode();
    m_engine.SetFramesAveraged(1);
}

// With both targets gone IsMotionBlurOn answers false and Render draws the full scene, until
// OnDeviceReset makes new ones.
void qxGameWorld::OnDeviceLost(qxVideoDevice*)
{
    m_blurTarget.reset();
    m_blurHistory.reset();
}

// Makes both targets at the back buffer's present size, so it has to run again whenever that size
// changes. With the option off none are made, and the null pointers keep the blur off everywhere.
void qxGameWorld::OnDeviceReset(qxVideoDevice* device)
{
    if (device == nullptr || m_frontEnd->GetMotionBlurOption() == 0)
        return;
    const qxIntPoint size = device->GetBackBufferSize();
    qxTextureDesc desc;
    desc.format = qxFormatR8G8B8;
    desc.kind = qxTexture2D;
    desc.imageWidth = desc.surfaceWidth = size.x;
    desc.imageHeight = desc.surfaceHeight = size.y;
    desc.levels = 1;
    desc.renderTarget = true;
    m_blurTarget.reset(device->CreateTexture(desc));
    m_blurHistory.reset(device->CreateTexture(desc));
}

// The new environment is complete before the world takes it, so the old one stays in place during
// loading. Afterwards, code that needs the environment should ask the world again and not use an
// older pointer.
void qxGameWorld::LoadSky(const qxString& sky)
{
    auto environment = std::make_unique<qxEnvironment>();
    environment->CreateFromSky(sky, &m_video, &m_world);
    m_world.TakeEnvironment(std::move(environment));
}

// Tells the entities to reset and then to destroy themselves. The reset goes first, while the
// objects it may concern still exist. Player records are not ended here; CloseSession does that.
void qxGameWorld::ResetScene()
{
    // The mission the editor held is gone; whatever plays next plays.
    m_missionHeld = 0;
    if (m_entities == nullptr)
        return;
    qxGameReset reset(0);
    m_entities->Broadcast(qxGameReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
    qxTriggerDestroy destroy;
    m_entities->Broadcast(qxTriggerDestroy::kMessageId, &destroy, static_cast<int32_t>(sizeof destroy), 0);
}

// The scene is cleared while the routers are still linked, and only then is the session closed.
// Swapping the two would destroy the entities after the network is gone.
void qxGameWorld::EndGame()
{
    m_frontEnd->ShowMainMenuContinue(false);
    ResetScene();
    CloseSession();
}

// Closes the session only if there is a client or a server. In a local game CloseSession would
// have nothing to close but would still destroy the player records.
void qxGameWorld::EndNetworkSession()
{
    // The players' records of a game without the network are its own.
    if (m_client != nullptr || m_server != nullptr)
        CloseSession();
}

// Also runs at the end of a local game, where client and server are null and just the player
// records are destroyed. It can be called twice: the second call finds null pointers and an empty
// list.
void qxGameWorld::CloseSession()
{
    // The players hear that the host ends the game before their connections close (Stop sends what is queued).
    if (m_server != nullptr && m_netGate != nullptr)
        m_netGate->TellGameEnds();
    // Done before anything closes, so that messages arriving during the close no longer reach the
    // scene or the gate.
    UnlinkRouters();
    if (m_client != nullptr)
    {
        // Close, detach, free: the router's pointer is cleared before the client is destroyed, so
        // it never points at freed memory. The server below follows the same order.
        m_client->Close();
        if (m_clientRouter != nullptr)
            m_clientRouter->SetClient(nullptr);
        m_client.reset();
    }
    m_clientRouter = nullptr;
    if (m_server != nullptr)
    {
        m_server->Stop();
        if (m_serverRouter != nullptr)
            m_serverRouter->SetServer(nullptr);
        m_server.reset();
    }
    m_serverRouter = nullptr;
    m_internetSession = 0;
    for (const int32_t handle : m_playerRecords)
        m_entities->DestroyByHandle(handle);
    m_playerRecords.clear();
}

void qxGameWorld::InvalidateDecals()
{
    if (qxDecalRenderer* decals = m_world.GetDecalRenderer())
        decals->InvalidateDecals();
}

// Takes ownership of the client but only borrows the router, which must outlive its use here. The
// old pair is unlinked first, because after m_clientRouter is overwritten there would be no way
// left to reach the old router. Passing null for both drops the present client.
void qxGameWorld::SetClient(std::unique_ptr<qxNetClient> client, qxClientRouter* router)
{
    UnlinkRouters();
    // The router that held the client going now must not keep its pointer.
    if (m_clientRouter != nullptr && m_client != nullptr && m_clientRouter->GetClient() == m_client.get() &&
        client.get() != m_client.get())
        m_clientRouter->SetClient(nullptr);
    // This destroys the previous client, so the check above has to come before it.
    m_client = std::move(client);
    m_clientRouter = router;
    if (m_clientRouter != nullptr)
    {
        // The game's phase of the session: the lobby's records still under way are dropped, not handled. The
        // host's notice of a player who left stays.
        qxNetAllowList& allowed = m_clientRouter->GetAllowList();
        // Must come before the Allow calls, or it would retire the new entries as well. Each
        // message is allowed together with its size.
        allowed.RetireAll();
        allowed.Allow(qxDisconnectMessage::kMessageId, static_cast<int32_t>(sizeof(qxDisconnectMessage)));
        AllowCarMessagesFromHost(m_clientRouter->GetAllowList());
        AllowCarWeaponMessagesFromHost(m_clientRouter->GetAllowList());
        AllowBonusMessagesFromHost(m_clientRouter->GetAllowList());
        AllowBossMessagesFromHost(m_clientRouter->GetAllowList());
        // The host's mirrored triggers and the objects its script makes on every machine.
        AllowScriptMessages(m_clientRouter->GetAllowList());
    }
    LinkRouters();
}

// The counterpart of SetClient, with a much shorter list: a host takes car messages from its
// players, but no weapon, bonus, boss or script messages.
void qxGameWorld::SetServer(std::unique_ptr<qxNetServer> server, qxServerRouter* router)
{
    UnlinkRouters();
    if (m_serverRouter != nullptr && m_server != nullptr && m_serverRouter->GetServer() == m_server.get() &&
        server.get() != m_server.get())
        m_serverRouter->SetServer(nullptr);
    m_server = std::move(server);
    m_serverRouter = router;
    if (m_serverRouter != nullptr)
    {
        // As for the client: besides the cars' input, only a player's word that it leaves.
        qxNetAllowList& allowed = m_serverRouter->GetAllowList();
        allowed.RetireAll();
        allowed.Allow(qxDisconnectMessage::kMessageId, static_cast<int32_t>(sizeof(qxDisconnectMessage)));
        AllowCarMessagesFromClients(allowed);
    }
    // Links both routers again, not just this one: once there is a server router, the client
    // router on the same machine has to lose its scene. So the order of SetClient and SetServer
    // does not matter.
    LinkRouters();
}

// Gives the routers their scene and the gate as default handler. On a host the server router has
// the scene and the client router gets null; on a pure client the client router has the scene.
void qxGameWorld::LinkRouters()
{
    if (m_serverRouter != nullptr)
    {
        m_serverRouter->SetScene(m_entities.get());
        m_serverRouter->SetDefaultHandler(m_netGate.get());
    }
    if (m_clientRouter != nullptr)
    {
        // A host's entities are the senders of what its own client hears: they must not hear it again.
        m_clientRouter->SetScene(m_serverRouter == nullptr ? m_entities.get() : nullptr);
        m_clientRouter->SetDefaultHandler(m_netGate.get());
    }
}

// Harmless when repeated or when a router is missing. It does not forget the routers themselves,
// so LinkRouters can undo it.
void qxGameWorld::UnlinkRouters()
{
    if (m_serverRouter != nullptr)
    {
        m_serverRouter->SetScene(nullptr);
        // The handler is cleared only if it is still this world's gate; one that someone else has
        // set since stays in place.
        if (m_serverRouter->GetDefaultHandler() == m_netGate.get())
            m_serverRouter->SetDefaultHandler(nullptr);
    }
    if (m_clientRouter != nullptr)
    {
        m_clientRouter->SetScene(nullptr);
        if (m_clientRouter->GetDefaultHandler() == m_netGate.get())
            m_clientRouter->SetDefaultHandler(nullptr);
    }
}

// Hands the live connection to the caller without closing it, so the router keeps its client
// pointer. UnlinkRouters cuts the server router too: a host that keeps its server has no scene
// behind it until LinkRouters runs again.
std::unique_ptr<qxNetClient> qxGameWorld::TakeClient()
{
    // The routers go with it: they must neither fall back on this world's objects nor call its gate.
    UnlinkRouters();
    m_clientRouter = nullptr;
    // The explicit move is needed because m_client is a member, not a local. It leaves m_client
    // null, so a later CloseSession does not close what was handed over.
    return std::move(m_client);
}

// Works as TakeClient does, for the server; here it is the client router that stays unlinked if a
// client remains.
std::unique_ptr<qxNetServer> qxGameWorld::TakeServer()
{
    // The routers go with it: they must neither fall back on this world's objects nor call its gate.
    UnlinkRouters();
    m_serverRouter = nullptr;
    return std::move(m_server);
}

bool qxGameWorld::SetTimeScale(float scale)
{
    // Written as a negated comparison so that NaN is caught too: NaN > 0 is false. Zero and
    // negative values fail the same test and infinity fails the second one, while 0.5 or 2 pass.
    if (!(scale > 0.0f) || !std::isfinite(scale))
    {
        LogPrint("qxGameWorld: a time scale of %f would stop the game; it stays %f", scale, m_timeScale);
        return false;
    }
    m_timeScale = scale;
    return true;
}

// Fills a bundle of borrowed pointers, so the world must outlive the cars that use it. The devices
// and the network are chosen by the caller; the rest comes from the world.
qxCarServices CarServices(qxGameWorld& world, qxVideoDevice* video, qxAudioDevice* audio, qxScriptNetwork* network)
{
    // The loop below uses one index for both arrays. If the counts ever differ, compilation stops
    // instead of halo groups being left out or written past the end.
    static_assert(qxCarServices::kHaloGroups == qxGameWorld::kHaloGroups);
    qxCarServices services;
    services.host = &world.GetCarHost();
    services.scene = &world.GetEntityManager();
    services.city = &world.GetWorld();
    services.video = video;
    services.audio = audio;
    services.network = network;
    services.globals = &world.GetGlobals();
    services.smoke = world.GetSmokeMaker();
    services.explosions = &world.GetExplosions();
    services.damageSparks = &world.GetDamageSparks();
    services.skidMarks = &world.GetSkidMarks();
    services.speedTrails = &world.GetSpeedTrails();
    services.weapons = &world.GetCarWeapons();
    services.rocks = &world.GetCarRocks();
    services.shadow = world.GetCarShadow();
    for (int32_t i = 0; i < qxCarServices::kHaloGroups; ++i)
        services.haloGroups[static_cast<size_t>(i)] = world.GetHaloGroup(i);
    services.nameTagFont = world.GetFont(qxGameFont::Small14);
    return services;
}

// Unlike CarServices it reads the devices from the world itself and leaves just the network to the
// caller.
qxBossServices BossServices(qxGameWorld& world, qxScriptNetwork* network)
{
    qxBossServices services;
    services.physics = &world.GetWorld().GetPhysicsWorld();
    services.audio = world.GetEngine().GetAudioDevice();
    services.video = &world.GetWorld().GetDevice();
    services.params = &world.GetWorld();
    services.network = network;
    services.smoke = world.GetSmokeMaker();
    services.rockets = &world.GetRockets();
    services.globals = &world.GetGlobals();
    return services;
}

// Takes a pointer because there may be no world: the bundle then comes back as its default
// constructor left it. The network is the world's own here, not one given by the caller.
qxBonusServices BonusServices(qxGameWorld* root)
{
    qxBonusServices services;
    if (root != nullptr)
    {
        services.physics = &root->GetWorld().GetPhysicsWorld();
        services.explosions = &root->GetExplosions();
        services.weapons = &root->GetCarWeapons();
        services.rocks = &root->GetCarRocks();
        services.audio = root->GetEngine().GetAudioDevice();
        services.network = root->GetNetwork();
        services.profile = root->GetProfile();
    }
    return services;
}
