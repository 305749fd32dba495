// What the script objects ask of the game session above them, in three small interfaces the session implements:
// the game being played (its camera, players, messages, pause and time scale), the front end's menus, and the
// makers of the entities the actions put into the scene. The session hands them in through qxScriptStage.
#pragma once

#include "base/qxPoint.h"
#include "base/qxString.h"
#include "base/qxVector3.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxAIDriver;
class qxCarPreviewTable;
class qxEntityCamera;
class qxEntityManager;
class qxFont;
class qxHumanDriver;
class qxMeshInstance;
class qxPlayer;
class qxRaceDriver;
class qxScriptNetwork;
class qxShader;
struct qxAnimatedDriverServices;
struct qxBossServices;
struct qxCarServices;
struct qxCharacterServices;
struct qxPedServices;

// The faces the scripts draw with.
enum class qxScriptFont : int32_t
{
    // The checkpoint's banner.
    Banner,
    // The cut-scene bars' subtitles.
    Subtitle,
    // The HUD's lines, the race and team tables.
    Hud,
    // The rows of the race table.
    HudRows,
    // The Rush start's countdown.
    Countdown
};

// The game being played, as the scripts see it. Without a current game the game's parts answer as none: no
// local player, no message, the HUD shown, no script name, no helper point.
class qxScriptSession
{
  public:
    virtual ~qxScriptSession() = default;

    // The world's camera entity; null for none.
    virtual qxEntityCamera* GetCamera() const = 0;

    // Whether a game is being played.
    virtual bool HasGame() const = 0;
    virtual qxPlayer* GetLocalPlayer() const = 0;
    // Another player becomes the local one.
    virtual void SetLocalPlayer(const qxPlayer* player) = 0;
    // The mission message of the language key with its voice at the volume given.
    virtual void ShowMissionMessage(int32_t kind, int32_t key, float volume) = 0;
    // The text of the message on screen; null for none.
    virtual const qxString* GetShownMessage() const = 0;
    // The cut-scene bars (by handle) that show the message as their subtitle from now on: while they do, the message
    // is not drawn a second time over the game.
    virtual void SetSubtitleBars(int32_t handle) = 0;
    // The driver HUD's switch.
    virtual bool IsHudShown() const = 0;
    // The mini-map's shader and where a world point shows on it (800 x 600 space).
    virtual qxShader* GetMapShader() const = 0;
    virtual qxPoint ProjectToRadar(const qxVector3& point) const = 0;
    virtual qxString GetScriptName() const = 0;
    virtual qxString GetScriptPath() const = 0;
    // The game's mission flag, written by the start trigger and read by the Rush end.
    virtual uint8_t GetMissionFlag() const = 0;
    virtual void SetMissionFlag(uint8_t flag) = 0;
    // The next world helper spot whose name begins with the prefix (qxGame::FindMissionHelper); -1 for none.
    virtual int32_t FindMissionHelper(const qxString& prefix, int32_t start, qxString& rest, qxVector3& pointA,
                                      qxVector3& pointB, qxVector3& direction) const = 0;
    // The players this machine's humans drive.
    virtual int32_t GetHumanPlayerCount() const = 0;
    // The origin for an index out of range.
    virtual qxVector3 GetHumanPlayerPosition(int32_t index) const = 0;
    // A focus of the game: the object under the handle, starting at the origin.
    virtual void AddHumanPlayer(int32_t handle) = 0;
    // Whether the game is a scripted one, which loads a script into the running game and starts it.
    virtual bool IsScriptedGame() const = 0;
    virtual void LoadAndStartScript(const qxString& path) = 0;

    // The world pauses until any key, and the objects of the pause list keep their update meanwhile.
    virtual void PauseUntilAnyKey() = 0;
    virtual void AddToPauseList(int32_t handle) = 0;
    virtual float GetTimeScale() const = 0;
    virtual void SetTimeScale(float scale) = 0;
    virtual void RequestSkyRefresh() = 0;
    // Null without the game's fonts (headless runs).
    virtual qxFont* GetFont(qxScriptFont font) const = 0;

    // The editor's models shared by the actions.
    virtual qxCarPreviewTable& GetCarPreviews() = 0;
    virtual qxMeshInstance* GetUnitSphereMesh() = 0;
    // Handles of the session's player records.
    virtual std::vector<int32_t>& GetPlayerRecords() = 0;

    // Joined to another machine's game.
    virtual bool IsNetworkClient() const = 0;
    // The client's router as a scene; null when none.
    virtual qxEntityManager* GetClientScene() const = 0;
    // This machine's client id; 0 without a client.
    virtual int32_t GetClientId() const = 0;
    // The host stops taking frames (a mission's end).
    virtual void StopServer() = 0;
};

// The front end's menus the scripts open. Without a front end nothing opens.
class qxScriptFrontEnd
{
  public:
    virtual ~qxScriptFrontEnd() = default;

    // The credits page over the game.
    virtual void ShowCredits() = 0;
    // The main menu over the game.
    virtual void ShowMainMenu() = 0;
    // The main menu's continue item.
    virtual void ShowMainMenuContinue(bool show) = 0;
};

// What the entities that the actions make work with, the session's own, with the network role given.
class qxScriptMakers
{
  public:
    virtual ~qxScriptMakers() = default;

    virtual qxCarServices CarServices(qxScriptNetwork* network) const = 0;
    virtual qxPedServices PedServices() const = 0;
    virtual qxBossServices BossServices(qxScriptNetwork* network) const = 0;
    virtual qxCharacterServices CharacterServices() const = 0;
    virtual qxAnimatedDriverServices AnimatedDriverServices(qxScriptNetwork* network) const = 0;
    virtual std::unique_ptr<qxHumanDriver> MakeHumanDriver() const = 0;
    virtual std::unique_ptr<qxAIDriver> MakeAIDriver() const = 0;
    virtual std::unique_ptr<qxRaceDriver> MakeRaceDriver() const = 0;
};
