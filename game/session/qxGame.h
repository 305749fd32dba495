// qxGame: the game being played. The game world root keeps the current one; the HUD, the mini-map, the mission
// actions and the debug commands reach the local player, the on-screen message and the mission helper points
// through it. It is made (as a scripted game) for every game, added to the scene, and ends itself on the scene
// reset; a script reload keeps it and gives it a new local player.
#pragma once

#include "audio/qxSoundHandle.h"
#include "base/qxPoint.h"
#include "base/qxQuaternion.h"
#include "base/qxString.h"
#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxCar;
class qxGameWorld;
class qxPlayer;
class qxShader;
class qxTexture;
struct qxGameReset;
struct qxRenderPayload;
struct qxStepPayload;

// One on-screen message: the kind is the HUD's to read.
struct qxGameMessage
{
    int32_t kind = 0;
    qxString text;
};

// A player the machine's humans drive: the handle of the object made for the player and where it starts.
struct qxHumanPlayerRecord
{
    int32_t handle = 0;
    qxVector3 position{0.0f, 0.0f, 0.0f};
    qxQuaternion orientation{0.0f, 0.0f, 0.0f, 1.0f};
};

class qxGame : public qxTypedObject, public qxMessageReceiver, public qxSoundHandle
{
    QX_DECLARE_CLASS(qxGame)
    QX_DECLARE_MESSAGE_MAP(qxGame, qxMessageReceiver)

  public:
    // How long a message stays on screen, in simulated seconds.
    static constexpr float kMessageSeconds = 6.0f;
    // The message on the 800 x 600 screen: drawn in the HUD's pass, in lines no wider than the room between the
    // driving dial and the mini-map, centred, the last line's top this far down. That band is where a cut-scene's
    // bars and subtitle go, in the pass after: with bars on, the mission's message shows as their subtitle alone.
    static constexpr int32_t kMessagePass = 29;
    static constexpr float kMessageWidth = 480.0f;
    static constexpr float kMessageLastLineY = 560.0f;
    static constexpr float kMessageLineHeight = 32.0f;

    // Replaces the world's camera entity (one the scene owns, ended with Destroy) by a new main camera in the
    // scene, loads the mini-map's pictures and makes the local player. The world must outlive the session.
    explicit qxGame(qxGameWorld& world);
    // Stops and hands back the mission voice and detaches the session from the audio device, so that the
    // device never reports to a freed session; the world forgets the session if it is the current one.
    ~qxGame() override;

    qxGame(const qxGame&) = delete;
    qxGame& operator=(const qxGame&) = delete;

    virtual void Begin();
    virtual void Start() {}
    virtual void Restart() {}
    virtual void RespawnPlayerCar(qxCar&) {}

    // The queue holds this message alone, for kMessageSeconds.
    void ShowMessage(int32_t kind, const qxString& text);
    // The message of the language key, then its voice "Audio\<key>.WAV", or the beep when there is none.
    void ShowMissionMessage(int32_t kind, int32_t key);
    // The same with the voice or beep at the volume given (the mission actions pass the profile's effects
    // setting, which holds while a screen image has the effects group ducked).
    void ShowMissionMessage(int32_t kind, int32_t key, float volume);
    // The next world spot at or after `start` whose name begins with the upper-cased prefix: the rest of its
    // name, its two points and the direction from the second to the first; the index after it, or -1. A
    // miss from 0 is logged and gives the prefix, zero points and direction (0, 0, 1); a later miss leaves
    // the outputs alone.
    int32_t FindMissionHelper(const qxString& prefix, int32_t start, qxString& rest, qxVector3& pointA,
                              qxVector3& pointB, qxVector3& direction) const;

    qxGameWorld& GetGameWorld() const { return m_world; }
    // The local player: a scene entity, found by handle (null once it is gone).
    qxPlayer* GetLocalPlayer() const;
    // Another player becomes the local one (the mission action that puts a human driver in control).
    void SetLocalPlayer(const qxPlayer* player);
    const std::vector<qxGameMessage>& GetMessages() const { return m_messages; }
    float GetMessageTimer() const { return m_messageTimer; }
    // The cut-scene bars that show the message as their subtitle: the message is drawn over the game only while they
    // are gone or off, so that it shows once.
    void SetSubtitleBars(int32_t handle) { m_subtitleBars = handle; }
    std::vector<qxHumanPlayerRecord>& GetHumanPlayers() { return m_humanPlayers; }
    // Whether a human player is within the distance of the point, or none is known (a game without its view
    // records treats everything as near): hits and crashes far from every player are not worked out.
    bool IsNearHumanPlayer(const qxVector3& point, float distance) const;
    const qxString& GetScriptName() const { return m_scriptName; }
    const qxString& GetScriptPath() const { return m_scriptPath; }

    // Read and written by the mission's start trigger and the Rush end.
    uint8_t missionFlag = 0;
    // Shown by the driver HUD; the human driver's HUD key switches it.
    uint8_t hudFlag = 1;

    // The mini-map's pictures and their shaders, drawn by the driver HUD.
    std::unique_ptr<qxTexture> mapMask;
    std::unique_ptr<qxShader> mapMaskShader;
    std::unique_ptr<qxTexture> map;
    std::unique_ptr<qxShader> mapShader;
    std::unique_ptr<qxTexture> mapBorder;
    std::unique_ptr<qxTexture> mapDot;

  protected:
    qxGameWorld& m_world;
    qxString m_scriptName;
    qxString m_scriptPath;

  private:
    void OnGameReset(const qxGameReset& reset, const qxMessageContext& context);
    void OnUpdate(const qxStepPayload& step, const qxMessageContext& context);
    // The current message, over the game while the HUD shows: without it a mission's text message would reach
    // the screen only through a cut-scene's bars.
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    void LoadMapPictures();
    // Stops the held voice and hands it back to the device.
    void StopVoice();

    std::vector<qxGameMessage> m_messages;
    float m_messageTimer = 0.0f;
    // The text the log last echoed; a new mission's messages are echoed afresh.
    qxString m_echoedMessage;
    int32_t m_subtitleBars = 0;
    // Makes a new local player in the scene.
    void MakeLocalPlayer();

    int32_t m_localPlayer = 0;
    std::vector<qxHumanPlayerRecord> m_humanPlayers;
};

// Where a world point shows on the mini-map, in the 2-D drawer's 800 x 600 space: around the map's centre in
// the lower right corner, turned so that the camera's heading points up, at most 58 from the centre on
// each axis.
qxPoint ProjectToRadar(const qxGame& game, const qxVector3& point);
