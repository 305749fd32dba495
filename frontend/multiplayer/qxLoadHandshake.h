// qxLoadHandshake: how the machines of a network game load together. Every machine's load screen reports its
// progress to the host twice a second; the host keeps a row per player, passes each report on to everybody,
// and when every player has loaded (or has been silent for 10 s) tells all machines to start the mission's
// script with its next entity handle, so that every machine makes the mission's objects under the same
// handles; when every player's script has started (or it has been silent for 10 s), it lets them all into the
// game together. A machine that is slow or gone only makes the others wait up to 10 s.
//
// The load screen drives it: it is the routers' default handler while the game loads, sends through a lobby
// link, and leaves the layer switches to the load screen's own update.
#pragma once

#include "base/qxHash.h"
#include "base/qxString.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

#include <cstdint>
#include <functional>
#include <vector>

class qxLobbyLink;
class qxNetAllowList;
struct qxConnectMessage;

struct qxLoadingPlayer
{
    int32_t clientId = 0;
    qxString name;
    float progress = 0.0f;
    uint8_t scriptStarted = 0;
    float silence = 0.0f; // seconds since its last report
};

// The 12-byte progress report {int32 client id, float progress, byte script started, 3 zero bytes}.
struct qxLoadingReport
{
    static constexpr int32_t kMessageId = HashName("qxLoadingMessage");
    static constexpr int32_t kSize = 12;
    int32_t clientId = 0;
    float progress = 0.0f; // 0..1
    uint8_t scriptStarted = 0;
};
void EncodeLoadingReport(const qxLoadingReport& report, uint8_t (&bytes)[qxLoadingReport::kSize]);
// Exactly 12 bytes; a progress that is not finite is refused, others are clamped to 0..1; started 0 or 1.
bool DecodeLoadingReport(const uint8_t* bytes, int32_t size, qxLoadingReport* report);

struct qxLoadScriptMessage
{
    static constexpr int32_t kMessageId = HashName("qxLoadScript");
    static constexpr int32_t kSize = 4; // int32 the host's next entity handle
};
struct qxStartGameMessage
{
    static constexpr int32_t kMessageId = HashName("qxStartGame");
    static constexpr int32_t kSize = 1; // one zero byte
};

// What clients may send the host while loading, and what the host may send them.
void AllowLoadMessagesFromClients(qxNetAllowList& hostList);
void AllowLoadMessagesFromHost(qxNetAllowList& clientList);
// Once the game is entered the loading is over: reports still under way are dropped, not handled.
void RetireLoadMessages(qxNetAllowList& list);

class qxLoadHandshake : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxLoadHandshake)
    QX_DECLARE_MESSAGE_MAP(qxLoadHandshake, qxMessageReceiver)

  public:
    static constexpr float kReportInterval = 0.5f; // seconds
    static constexpr float kSilenceLimit = 10.0f;  // seconds

    // host: this machine holds the server (players: one row per lobby player, in lobby order). nextHandle:
    // the host's next entity handle when it releases the script.
    qxLoadHandshake(bool host, qxLobbyLink& link, std::vector<qxLoadingPlayer> players,
                    std::function<int32_t()> nextHandle);

    // Every frame of the load screen: reports this machine's progress when due, and on the host counts the
    // players' silence and decides the release.
    void Update(float step, float progress, bool scriptStarted);
    // The message handlers as the routers call them (payload, size, sender). False, with a log line, for a
    // message refused.
    bool OnLoading(const void* payload, int32_t size, int32_t sender);
    bool OnLoadScript(const void* payload, int32_t size, int32_t sender);
    bool OnStartGame(const void* payload, int32_t size, int32_t sender);

    // The script may start: set on the host by its release, on a client by the host's qxLoadScript. The
    // load screen takes it once its game exists. handle: the client router's next handle (0 on the host).
    bool TakeScriptStart(int32_t* handle);
    // Run on a client as soon as the host's qxLoadScript is taken, inside its delivery: the host starts its
    // script right after sending it, and what that start sends to the script's objects may follow in the same
    // read, before the load screen's next update. The screen starts the script here when its game exists.
    void SetOnScriptRelease(std::function<void()> run) { m_onScriptRelease = std::move(run); }
    // The game may be entered (set by the release; on a client only once its own script started).
    bool IsGo() const { return m_go && m_scriptStartedHere; }
    void ScriptStartedHere() { m_scriptStartedHere = true; }

    const std::vector<qxLoadingPlayer>& GetPlayers() const { return m_players; }
    bool IsHost() const { return m_host; }

  private:
    // Wire records: their sizes are the handlers' to check.
    void HandleLoading(qxMessageBytes bytes, const qxMessageContext& context)
    {
        OnLoading(bytes.data, bytes.size, context.extra);
    }
    void HandleLoadScript(qxMessageBytes bytes, const qxMessageContext& context)
    {
        OnLoadScript(bytes.data, bytes.size, context.extra);
    }
    void HandleStartGame(qxMessageBytes bytes, const qxMessageContext& context)
    {
        OnStartGame(bytes.data, bytes.size, context.extra);
    }
    // The own server's accept call while the game loads: nobody joins a started game.
    void HandleConnect(qxConnectMessage& message, const qxMessageContext& context);
    // Host: releases the script, then the game, when the players allow it.
    void Decide();

    bool m_host;
    qxLobbyLink& m_link;
    std::vector<qxLoadingPlayer> m_players;
    std::function<int32_t()> m_nextHandle;
    std::function<void()> m_onScriptRelease;
    float m_reportCountdown = 0.0f;
    bool m_scriptReleased = false; // host: qxLoadScript went out
    bool m_scriptPending = false;
    int32_t m_scriptHandle = 0;
    bool m_scriptStartedHere = false;
    bool m_go = false;
};
