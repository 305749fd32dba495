// qxGameWorld: the game world root, the one layer that runs a game. It owns the game's entity manager (the
// scene), the three message groups through which the frame reaches the entities, the world sub-object with the
// loaded city, the shared effect objects and the game fonts, and it holds the session, the camera entity, the
// network session, the pause and cut-scene states, the time scale and the motion-blur state. Its layer
// update is the game frame: network, fades, the fixed-step simulation, then the camera and what the render
// pass will draw.
//
// The program makes it once at start-up (its game context owns it) and hands it to the front end and the mission
// editor, which keep it for the life of the program. Nothing reaches it through a global: entities get the narrow
// services it builds for them (the city its qxWorldHost side, scripts their qxScriptStage, cars and drivers
// theirs), and the network role goes out through GetNetwork.
#pragma once

#include "core/qxMLP.h"
#include "core/qxMessageGroup.h"
#include "core/qxResetListener.h"
#include "script/machinery/qxCreationLimits.h"
#include "session/qxGameFonts.h"
#include "world/qxLoadStep.h"
#include "world/qxWorld.h"
#include "world/qxWorldGlobals.h"
#include "world/qxWorldHost.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class BloodMaker;
class FireMaker;
class SmokeMaker;
class SparkMaker;
class qxCamera;
class qxCarPreviewTable;
class qxCarShadow;
class qxCarTypeTable;
class qxClientRouter;
class qxDecalRenderer;
class qxEngine;
class qxEntityCamera;
class qxAirstrikePool;
class qxAudioDevice;
class qxBouncingProjectilePool;
class qxBulletPool;
class qxCarHost;
class qxCarRock;
class qxCarWeaponPools;
class qxCharacterGame;
class qxEntityManager;
class qxExplosionMaker;
class qxExplosionPool;
class qxFirePool;
class qxGameNetGate;
class qxGameScriptSession;
class qxGameWorldNetwork;
class qxGuidedProjectilePool;
class qxFont;
class qxGame;
class qxGameCommands;
class qxConsoleCommand;
class qxGameEditorView;
class qxGameFrontEnd;
class qxHeadlessFrontEnd;
class qxLensFlare;
class qxMeshInstance;
class qxNetClient;
class qxNetServer;
class qxParticleGroupImpl;
class qxParticleRenderer;
class qxPedShared;
class qxRockDebrisPool;
class qxScriptNetwork;
class qxScriptProfile;
struct qxScriptStage;
class qxDamageSparkPool;
class qxServerRouter;
class qxShellPool;
class qxDriverControls;
class qxSkidMarks;
class qxSpeedTrail;
template <typename T> class qxEntityPool;
template <typename T> class qxStripPool;
class qxTexture;
class qxVideoDevice;
class qxViewRay;
class qxWorldPedWeapons;
struct qxAnimatedDriverServices;
struct qxBonusServices;
struct qxBossServices;
struct qxCarServices;
struct qxCharacterServices;
struct qxDriverServices;
struct qxPedServices;

// What the root is built on. The engine and the video device must outlive it.
struct qxGameWorldServices
{
    qxEngine* engine = nullptr;
    qxVideoDevice* video = nullptr;
    // Null: a headless front end of the root's own.
    qxGameFrontEnd* frontEnd = nullptr;
    // Empty: no game fonts (headless runs).
    qxFontFactory fonts;
    // "-TEST": the developer keys and commands.
    bool testSwitch = false;
    // The player's driving controls (the profile's); null: the default keyboard bindings on the engine's
    // input device.
    qxDriverControls* driverControls = nullptr;
    // What the pickups add to (the front end's profile); null: nothing is counted.
    qxScriptProfile* profile = nullptr;
};

// Handles of the game world's scene start here.
inline constexpr int32_t kGameWorldFirstHandle = 1000;
// A text key whose text turns blood off when it reads exactly this.
inline constexpr int32_t kNoBloodTextKey = 666;

class qxGameWorld : public qxMLP, public qxResetListener, public qxWorldHost
{
  public:
    static constexpr int32_t kHaloGroups = 5;

    explicit qxGameWorld(const qxGameWorldServices& services);
    ~qxGameWorld() override;

    // The layer: input (once per fixed step, or once per frame while paused or in a cut scene), the frame,
    // the render pass.
    void Input() override;
    void Update() override;
    void Render() override;
    // The in-game video mode; the layer opaque (1.5); no motion blur.
    void Activate() override;
    // The menu video mode; the engine's frame-time smoothing starts afresh.
    void Deactivate() override;
    // The motion-blur targets go with the device and come back (when the option is on) after a reset.
    void OnDeviceLost(qxVideoDevice* device) override;
    void OnDeviceReset(qxVideoDevice* device) override;

    // Runs the current loading step once (the load screen calls this once per frame); the overall progress
    // current / count + p / count. A step advances only when it returns exactly 1.0; the call after the last
    // step finished sets the loaded flag and returns 1.0. The first call also puts the sun's lens flare in
    // the scene.
    float RunLoadStep();
    bool IsLoaded() const { return m_loaded != 0; }
    // The load screen clears it before every game; the steps are not run again.
    void ClearLoaded() { m_loaded = 0; }
    // Replaces the loading steps (tests give their own).
    void SetLoadSteps(std::vector<qxLoadStep> steps) { m_loadSteps = std::move(steps); }
    int32_t GetLoadStepIndex() const { return m_loadStepIndex; }

    // qxGameReset {0} to every entity (the session ends itself), then qxTriggerDestroy.
    void ResetScene();
    // The city's environment made afresh from the sky folder's files (the lighting, the fog, the sky model).
    void LoadSky(const qxString& sky);
    // Hides the menu's continue item, resets the scene and ends the network session.
    void EndGame();
    // Closes and deletes the network session (peers are told), forgets both routers and destroys the players'
    // records; nothing happens without a client or a server.
    void EndNetworkSession();
    // Every decal id issued so far becomes stale (after loading).
    void InvalidateDecals();

    // The scene. The lobby replaces it by a network router when a network game is set up.
    qxEntityManager& GetEntityManager() { return *m_entities; }
    qxCreationLimits& GetCreationLimits() { return m_creationLimits; }
    qxMessageGroup& GetUserInputGroup() { return m_userInputGroup; }
    qxMessageGroup& GetUpdateGroup() { return m_updateGroup; }
    qxMessageGroup& GetFinalUpdateGroup() { return m_finalUpdateGroup; }
    qxWorld& GetWorld() { return m_world; }
    qxWorldGlobals& GetGlobals() { return m_globals; }
    qxEngine& GetEngine() { return m_engine; }
    qxGameFrontEnd& GetFrontEnd() { return *m_frontEnd; }
    qxDriverControls& GetDriverControls() { return *m_driverControls; }

    qxGame* GetGame() const { return m_game; }
    void SetGame(qxGame* game) { m_game = game; }
    qxEntityCamera* GetCamera() const { return m_camera; }
    void SetCamera(qxEntityCamera* camera) { m_camera = camera; }

    // The network session. The root owns the client and the server once given them (EndGame deletes them);
    // the routers are the lobby's. While the root holds them, frames for the game's entities reach this
    // world's entity manager through the host's server router or, on a client, through the client router (a
    // host's own client hears only the host's broadcasts, sent by these very entities); the game's gate is
    // their default handler, which refuses new connections (the load screen borrows it while loading).
    void SetClient(std::unique_ptr<qxNetClient> client, qxClientRouter* router);
    void SetServer(std::unique_ptr<qxNetServer> server, qxServerRouter* router);
    // The session goes back to the lobby after a game: the root forgets the client, the server and both
    // routers, and hands over what it owned.
    std::unique_ptr<qxNetClient> TakeClient();
    std::unique_ptr<qxNetServer> TakeServer();
    qxNetClient* GetClient() const { return m_client.get(); }
    qxNetServer* GetServer() const { return m_server.get(); }
    qxClientRouter* GetClientRouter() const { return m_clientRouter; }
    qxServerRouter* GetServerRouter() const { return m_serverRouter; }
    qxGameNetGate& GetNetGate() { return *m_netGate; }
    // Joined to another machine's game: its entities take their handles from the host's (the host's next
    // handle for what its scripts make, the client's own range from the sign bit for the rest).
    bool IsNetworkClient() const { return m_clientRouter != nullptr && m_serverRouter == nullptr; }
    bool IsInternetSession() const { return m_internetSession != 0; }
    void SetInternetSession(bool on) { m_internetSession = on ? 1 : 0; }
    // Handles of the session's player records (the lobby and the Rush set-up fill it; EndGame empties it).
    std::vector<int32_t>& GetPlayerRecords() { return m_playerRecords; }

    bool IsPaused() const { return m_paused != 0; }
    void SetPaused(bool paused)
    {
        m_paused = paused ? 1 : 0;
        m_pausedUntilAnyKey = 0;
    }
    // The mission editor's hold: while it is set the mission being played waits (no step of the simulation, its
    // scripts and its cut scenes), but the camera, the developer keys and the editor's pose keys go on, so that
    // an author can fly the free camera over a city that keeps still. Loading a script or ending the game's
    // scene lets the mission go.
    bool IsMissionHeld() const { return m_missionHeld != 0; }
    void HoldMission(bool held) { m_missionHeld = held ? 1 : 0; }
    // A mission's start: the world pauses until any keyboard key or the first mouse button (codes 0 to 255) is
    // pressed, and meanwhile the objects of the pause list (the start's screen images) keep their update.
    void PauseUntilAnyKey();
    std::vector<int32_t>& GetPauseHandles() { return m_pauseHandles; }
    float GetPauseAmount() const { return m_pauseAmount; }
    bool IsCutScene() const { return m_cutScene != 0; }
    void SetCutScene(bool on) { m_cutScene = on ? 1 : 0; }
    float GetCutSceneAmount() const { return m_cutSceneAmount; }
    std::vector<int32_t>& GetCutSceneHandles() { return m_cutSceneHandles; }

    float GetTimeScale() const { return m_timeScale; }
    // A scale of 0 or below would run no fixed step and so no input step either, and the game could not be
    // left: refused with a log line, false.
    bool SetTimeScale(float scale);
    void RequestSkyRefresh() { m_skyRefresh = 1; }
    bool IsSkyRefreshRequested() const { return m_skyRefresh != 0; }
    float GetMotionBlurAmount() const { return m_blurAmount; }
    qxTexture* GetBlurTarget() const { return m_blurTarget.get(); }
    qxTexture* GetBlurHistory() const { return m_blurHistory.get(); }

    // The render pass's pieces. PrepareScene: the viewport over the screen, the camera entity's update, the
    // clear, View/Proj and the world's preparation with the sky. RenderScenePasses: View/Proj, then the
    // world's passes first .. first + count - 1 for the camera entity. DrawOverlays: path graphs, the pause
    // darkening and text, the visibility debug view and the mission editor's symbols.
    void PrepareScene();
    void RenderScenePasses(int32_t firstPass, int32_t passCount);
    void DrawOverlays();
    // The sky reflection: the six faces of the world's cube target, seen from the origin in the camera's
    // frame, each darkened by half.
    void RenderSkyCubeMap(const qxCamera& camera);
    // The boost's blur amount (1.0 off, 0.99 or below on). Nothing at all without the option or without both
    // valid targets; switching from above 0.99 to 0.99 or below first seeds the history with this frame.
    void SetMotionBlur(float amount);
    // Stored as it stands ("MOTIONBLUR").
    void SetMotionBlurAmount(float amount) { m_blurAmount = amount; }
    // Blur is drawn when the amount is 0.99 or below and both targets exist; otherwise as with 1.0.
    bool IsMotionBlurOn() const;
    // The frame's blur step: this frame's passes 1..16 into the frame target, blended into the history with
    // the amount as its weight.
    void AccumulateMotionBlur();
    void SetEditorView(qxGameEditorView* editor) { m_editorView = editor; }
    qxGameEditorView* GetEditorView() const { return m_editorView; }

    // The manager's next handle as it stood after construction; the load screen restores the counter from
    // it before a game and stores the counter into it after loading.
    int32_t GetFirstFreeHandle() const { return m_firstFreeHandle; }
    void SetFirstFreeHandle(int32_t handle) { m_firstFreeHandle = handle; }

    bool IsBloodEnabled() const { return m_bloodEnabled != 0; }
    // A font made for missions only is made here when a mission's loading has not made it yet.
    qxFont* GetFont(qxGameFont font) const;
    qxMeshInstance* GetUnitBoxMesh() const { return m_unitBox.get(); }
    // The mission editor's volume sphere (radius 1), shared by every volume trigger: loaded on the first
    // draw, since only the editor draws it, and kept until the world ends. A missing file leaves an instance
    // that draws nothing.
    qxMeshInstance* GetUnitSphereMesh();
    // The mission editor's models of the cars the car actions make, shared by those actions: the table is made
    // empty on first use, its models on the first draws, and all of them go with the world.
    qxCarPreviewTable& GetCarPreviews();
    qxDecalRenderer* GetDecalRenderer() const { return m_decals.get(); }
    FireMaker* GetFireMaker() const { return m_fireMaker.get(); }
    SmokeMaker* GetSmokeMaker() const { return m_smokeMaker.get(); }
    SparkMaker* GetSparkMaker() const { return m_sparkMaker.get(); }
    BloodMaker* GetBloodMaker() const { return m_bloodMaker.get(); }
    qxFirePool& GetFires() const { return *m_fires; }
    qxExplosionMaker& GetExplosionMaker() const { return *m_explosionMaker; }
    qxExplosionPool& GetExplosions() const { return *m_explosions; }
    qxRockDebrisPool& GetRockDebris() const { return *m_rockDebris; }
    // The bits of bodywork cars knock off as they scrape along the world.
    qxDamageSparkPool& GetDamageSparks() const { return *m_damageSparks; }
    qxAirstrikePool& GetAirstrikes() const { return *m_airstrikes; }
    qxParticleGroupImpl* GetHaloGroup(int32_t index) const;
    qxParticleRenderer* GetParticleRenderer() const { return m_particleRenderer.get(); }
    // The shared ray, aimed at the city and the named objects as they stand now.
    qxViewRay* GetViewRay();
    qxCarShadow* GetCarShadow() const { return m_carShadow.get(); }
    // The pools cars take skid-mark strips and speed trails from.
    qxStripPool<qxSkidMarks>& GetSkidMarks() const { return *m_skidMarks; }
    qxStripPool<qxSpeedTrail>& GetSpeedTrails() const { return *m_speedTrails; }
    // The bullets and spent shells of every gun; the shooters load their assets.
    qxBulletPool& GetBullets() const { return *m_bullets; }
    qxShellPool& GetShells() const { return *m_shells; }
    qxBouncingProjectilePool& GetGrenades() const { return *m_grenades; }
    qxBouncingProjectilePool& GetMines() const { return *m_mines; }
    qxGuidedProjectilePool& GetMissiles() const { return *m_missiles; }
    qxGuidedProjectilePool& GetRockets() const { return *m_rockets; }
    // What the armed pedestrians of the missions shoot with: these bullets, shells and rockets and the view ray.
    qxWorldPedWeapons& GetPedWeapons() const { return *m_pedWeapons; }
    // The car weapons' givers.
    qxCarWeaponPools& GetCarWeapons() const { return *m_carWeapons; }
    // What the cars ask of the session as they go (the camera, the players, the blur), read from the root.
    qxCarHost& GetCarHost() const { return *m_carHost; }
    // The rocks the special pickups and the script give (GiveCarRock).
    qxEntityPool<qxCarRock>& GetCarRocks() const { return *m_carRocks; }
    // This machine's role in the network session, asked afresh at each question: the one role of the root's games.
    qxScriptNetwork* GetNetwork() const;
    // What the characters, drivers and pedestrians ask of the root, asked afresh at each question.
    qxCharacterGame& GetCharacterGame() const { return *m_characters; }
    // What the script objects act on: the scene, the city, the pools and the session's answers to them.
    qxScriptStage GetScriptStage();
    // The profile the pickups add respect and money to; null when none was given.
    qxScriptProfile* GetProfile() const { return m_profile; }
    // The program's car types, handed in once made (and taken back before they go); null: none.
    qxCarTypeTable* GetCarTypes() const { return m_carTypes; }
    void SetCarTypes(qxCarTypeTable* carTypes) { m_carTypes = carTypes; }
    // Null until the first loading step has put it in the scene.
    qxLensFlare* GetLensFlare() const { return m_lensFlare.get(); }
    qxShaderParams* GetAuxiliaryParams() const { return m_auxiliaryParams.get(); }

    // "-TEST": the developer keys and commands.
    bool HasTestSwitch() const { return m_testSwitch != 0; }
    // Esc read during the input step: the frame leaves to the main menu once the world's update is over, so
    // that the menu's video mode never resets the device in the middle of it.
    void RequestLeave() { m_leaveRequested = 1; }
    bool IsLeaveRequested() const { return m_leaveRequested != 0; }
    // Called at the end of every game frame, once its fixed steps have run (the program's test trace of the
    // player's car); empty: nothing.
    void SetFrameListener(std::function<void(qxGameWorld&)> listener) { m_frameListener = std::move(listener); }

  private:
    // What the city asks of the root (qxGameWorldCity.cpp).
    qxEntityManager& GetCityScene() override;
    void AddCityCommand(qxConsoleCommand* command) override;
    qxCamera* GetViewCamera() const override;
    qxMeshInstance* GetCityUnitBox() const override;
    bool IsJoinedToHost() const override;
    qxParticleGroupImpl* GetCityHaloGroup(int32_t index) const override;
    qxDecalRenderer* GetCityDecals() const override;
    qxFirePool& GetCityFires() const override;
    std::unique_ptr<qxMessageReceiver> PlacePickup(qxPickupKind kind, qxDynamicObject& object) override;
    void LoadCityPedTypes() override;
    int32_t CountHookerTypes() const override;
    std::unique_ptr<qxMessageReceiver> PlaceHooker(int32_t typeIndex, const qxHelperPoint& spot) override;

    void CreateSharedObjects();
    // The routers held deliver to the entity manager and answer through the gate; Unlink lets them go.
    void LinkRouters();
    void UnlinkRouters();
    // The network session, the routers and the players' records go, whatever there is of them.
    void CloseSession();
    // qxUpdate (the frame time) to the objects of the pause list.
    void RunPauseList();
    // Every font not made yet, in table order (a mission's first load step).
    void MakeFonts() const;
    // Moves a fade amount towards 1 while its flag is set, towards 0 otherwise, by t.
    static float Fade(float amount, bool on, float t);
    // "MOTIONBLUR" (with the test switch).
    void AddRenderCommands();
    // The sky's clear: depth and stencil, and the colour too when no sky model will cover it.
    void ClearUnderSky(uint32_t flags);

    qxEngine& m_engine;
    qxVideoDevice& m_video;
    std::unique_ptr<qxHeadlessFrontEnd> m_ownFrontEnd;
    std::unique_ptr<qxDriverControls> m_ownDriverControls;
    qxDriverControls* m_driverControls = nullptr;
    qxGameFrontEnd* m_frontEnd = nullptr;
    qxScriptProfile* m_profile = nullptr;
    qxCarTypeTable* m_carTypes = nullptr;
    qxWorldGlobals m_globals;
    uint8_t m_testSwitch = 0;
    uint8_t m_leaveRequested = 0;

    std::vector<qxLoadStep> m_loadSteps;
    int32_t m_loadStepIndex = 0;
    uint8_t m_loaded = 0;

    // Before the scene, so that they outlive the entities that ask them.
    std::unique_ptr<qxCharacterGame> m_characters;
    std::unique_ptr<qxCarHost> m_carHost;
    std::unique_ptr<qxEntityManager> m_entities;
    std::unique_ptr<qxNetClient> m_client;
    qxClientRouter* m_clientRouter = nullptr;
    std::unique_ptr<qxNetServer> m_server;
    qxServerRouter* m_serverRouter = nullptr;
    std::unique_ptr<qxGameNetGate> m_netGate;
    uint8_t m_internetSession = 0;
    std::vector<int32_t> m_playerRecords;

    qxMessageGroup m_userInputGroup;
    qxMessageGroup m_updateGroup;
    qxMessageGroup m_finalUpdateGroup;
    // The cars and people on foot of the scene, which the script's makers ask before they make more.
    qxCreationLimits m_creationLimits;

    qxGame* m_game = nullptr;
    qxWorld m_world;
    qxEntityCamera* m_camera = nullptr;

    uint8_t m_paused = 0;
    // Set by PauseUntilAnyKey: the pause ends on any key rather than on the pause key alone.
    uint8_t m_pausedUntilAnyKey = 0;
    float m_pauseAmount = 0.0f;
    std::vector<int32_t> m_pauseHandles;
    uint8_t m_missionHeld = 0;
    uint8_t m_cutScene = 0;
    float m_cutSceneAmount = 0.0f;
    std::vector<int32_t> m_cutSceneHandles;

    float m_timeScale = 1.0f;
    std::unique_ptr<qxShaderParams> m_auxiliaryParams;
    uint8_t m_skyRefresh = 0;
    std::unique_ptr<qxTexture> m_blurTarget;
    std::unique_ptr<qxTexture> m_blurHistory;
    float m_blurAmount = 1.0f;
    qxGameEditorView* m_editorView = nullptr;
    std::vector<std::unique_ptr<qxConsoleCommand>> m_renderCommands;
    std::unique_ptr<qxGameCommands> m_gameCommands;
    std::function<void(qxGameWorld&)> m_frameListener;
    int32_t m_firstFreeHandle = 0;

    uint8_t m_bloodEnabled = 1;
    std::unique_ptr<qxMeshInstance> m_unitBox;
    std::unique_ptr<qxMeshInstance> m_unitSphere;
    // After the world, whose parameters its models take, so that it goes first.
    std::unique_ptr<qxCarPreviewTable> m_carPreviews;
    std::unique_ptr<qxDecalRenderer> m_decals;
    // Before the groups that draw with it.
    std::unique_ptr<qxParticleRenderer> m_particleRenderer;
    std::unique_ptr<FireMaker> m_fireMaker;
    std::unique_ptr<SmokeMaker> m_smokeMaker;
    std::unique_ptr<SparkMaker> m_sparkMaker;
    std::unique_ptr<BloodMaker> m_bloodMaker;
    std::unique_ptr<qxExplosionMaker> m_explosionMaker;
    std::array<std::unique_ptr<qxParticleGroupImpl>, kHaloGroups> m_haloGroups;
    std::unique_ptr<qxFirePool> m_fires;
    std::unique_ptr<qxRockDebrisPool> m_rockDebris;
    std::unique_ptr<qxDamageSparkPool> m_damageSparks;
    std::unique_ptr<qxExplosionPool> m_explosions;
    std::unique_ptr<qxAirstrikePool> m_airstrikes;
    std::unique_ptr<qxViewRay> m_viewRay;
    std::unique_ptr<qxCarShadow> m_carShadow;
    std::unique_ptr<qxLensFlare> m_lensFlare;
    std::unique_ptr<qxStripPool<qxSkidMarks>> m_skidMarks;
    std::unique_ptr<qxStripPool<qxSpeedTrail>> m_speedTrails;
    std::unique_ptr<qxBulletPool> m_bullets;
    std::unique_ptr<qxShellPool> m_shells;
    std::unique_ptr<qxBouncingProjectilePool> m_grenades;
    std::unique_ptr<qxBouncingProjectilePool> m_mines;
    std::unique_ptr<qxGuidedProjectilePool> m_missiles;
    std::unique_ptr<qxGuidedProjectilePool> m_rockets;
    // After the pools it shoots into, so that it goes first.
    std::unique_ptr<qxWorldPedWeapons> m_pedWeapons;
    // The machine's one role in the network games it plays, as the weapons and the scripts ask it; before the
    // weapons, which hold it.
    std::unique_ptr<qxGameWorldNetwork> m_network;
    std::unique_ptr<qxCarWeaponPools> m_carWeapons;
    std::unique_ptr<qxEntityPool<qxCarRock>> m_carRocks;
    std::unique_ptr<qxGameScriptSession> m_scriptSession;
    qxFontFactory m_fontFactory;
    // Filled as the fonts are made: asking for a font for missions makes it.
    mutable std::array<std::unique_ptr<qxFont>, static_cast<size_t>(qxGameFont::Count)> m_fonts;
};

// What the root's characters, drivers and pedestrians work with (session/qxGameCharacters.cpp).
qxCharacterServices CharacterServices(qxGameWorld& world);
qxDriverServices DriverServices(qxGameWorld& world);
// With the pedestrians' shared state given.
qxPedServices PedServices(qxGameWorld& world, qxPedShared& shared);
// With the network role given (null: the machine plays alone).
qxAnimatedDriverServices AnimatedDriverServices(qxGameWorld& world, qxScriptNetwork* network);
// The root's shared objects as the entities below it are given them: a car's (with the devices and the network
// role given), a boss's (with the network role given) and the city's pickups' (none without a root).
qxCarServices CarServices(qxGameWorld& world, qxVideoDevice* video, qxAudioDevice* audio, qxScriptNetwork* network);
qxBossServices BossServices(qxGameWorld& world, qxScriptNetwork* network);
qxBonusServices BonusServices(qxGameWorld* root);
