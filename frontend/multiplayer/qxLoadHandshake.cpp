// qxLoadHandshake: progress reports, their relay, and the host's release of the script and of the game.
#include "frontend/multiplayer/qxLoadHandshake.h"

#include "base/qxLog.h"
#include "frontend/multiplayer/qxLobbyModel.h"
#include "net/qxNetAllowList.h"
#include "net/qxNetMessages.h"
#include "net/qxWireBytes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// Keeps the loading machines in step through three small messages. Update sends this machine's
// progress to the host at intervals; on the host, OnLoading stores it in the sender's row, relays
// it to the clients and lets Decide check whether everybody is ready. Decide releases the script
// first and the game later; clients learn of these through OnLoadScript and OnStartGame, and
// TakeScriptStart hands the script release to the caller. A report holds the client id in bytes 0
// to 3, the progress's float bits in 4 to 7 and the script flag in byte 8; the rest stays zero.
void EncodeLoadingReport(const qxLoadingReport& report, uint8_t (&bytes)[qxLoadingReport::kSize])
{
    std::memset(bytes, 0, sizeof(bytes));
    PutInt32(bytes, report.clientId);
    PutInt32(bytes + 4, static_cast<int32_t>(std::bit_cast<uint32_t>(report.progress)));
    bytes[8] = report.scriptStarted != 0 ? 1 : 0;
}

// Leaves *report untouched when it returns false. A NaN has to be refused before the clamp, which
// would let it through: it never compares as >= 1, so its sender would hold up the release for as
// long as it kept reporting. Finite values are pulled into range, 1.7 to 1 and -0.5 to 0.
bool DecodeLoadingReport(const uint8_t* bytes, int32_t size, qxLoadingReport* report)
{
    if (bytes == nullptr || size != qxLoadingReport::kSize)
        return false;
    const float progress = std::bit_cast<float>(static_cast<uint32_t>(GetInt32(bytes + 4)));
    if (!std::isfinite(progress))
        return false;
    report->clientId = GetInt32(bytes);
    report->progress = std::clamp(progress, 0.0f, 1.0f);
    report->scriptStarted = bytes[8] != 0 ? 1 : 0;
    return true;
}

// Clients send the host nothing but reports; the two release messages travel only the other way
// and so are not allowed here.
void AllowLoadMessagesFromClients(qxNetAllowList& hostList)
{
    hostList.Allow(qxLoadingReport::kMessageId, qxLoadingReport::kSize);
}

// Reports are on this list too, because the host relays them to its clients.
void AllowLoadMessagesFromHost(qxNetAllowList& clientList)
{
    clientList.Allow(qxLoadingReport::kMessageId, qxLoadingReport::kSize);
    clientList.Allow(qxLoadScriptMessage::kMessageId, qxLoadScriptMessage::kSize);
    clientList.Allow(qxStartGameMessage::kMessageId, qxStartGameMessage::kSize);
}

// Serves both lists, so it names all three ids although the host's list was given only the first.
void RetireLoadMessages(qxNetAllowList& list)
{
    list.Retire(qxLoadingReport::kMessageId);
    list.Retire(qxLoadScriptMessage::kMessageId);
    list.Retire(qxStartGameMessage::kMessageId);
}

qxLoadHandshake::qxLoadHandshake(bool host, qxLobbyLink& link, std::vector<qxLoadingPlayer> players,
                                 std::function<int32_t()> nextHandle)
    : m_host(host), m_link(link), m_players(std::move(players)), m_nextHandle(std::move(nextHandle))
{
    QX_REGISTER_MESSAGE(qxLoadingReport::kMessageId, HandleLoading);
    QX_REGISTER_MESSAGE(qxLoadScriptMessage::kMessageId, HandleLoadScript);
    QX_REGISTER_MESSAGE(qxStartGameMessage::kMessageId, HandleStartGame);
    QX_REGISTER_MESSAGE(qxConnectMessage::kMessageId, HandleConnect);
    // Only the host keeps rows: a client's copy of the relayed reports has nobody to update.
    if (!m_host)
        m_players.clear();
}

void qxLoadHandshake::Update(float step, float progress, bool scriptStarted)
{
    // The countdown starts at the full interval again after a report, so a long frame sends one
    // report, not several to catch up.
    m_reportCountdown -= step;
    if (m_reportCountdown <= 0.0f)
    {
        // The client id is not filled in: the host puts the sender's connection id there before
        // relaying.
        qxLoadingReport report;
        report.progress = progress;
        report.scriptStarted = scriptStarted ? 1 : 0;
        uint8_t bytes[qxLoadingReport::kSize];
        EncodeLoadingReport(report, bytes);
        m_link.SendToHost(qxLoadingReport::kMessageId, bytes, qxLoadingReport::kSize);
        m_reportCountdown = kReportInterval;
    }
    if (!m_host)
        return;
    // Time since the last report, in the units of step; OnLoading sets it back to 0.
    for (qxLoadingPlayer& player : m_players)
        player.silence += step;
    // Also decided here, not only when a report comes: a host whose clients all went quiet still goes on.
    Decide();
}

bool qxLoadHandshake::OnLoading(const void* payload, int32_t size, int32_t sender)
{
    qxLoadingReport report;
    if (!DecodeLoadingReport(static_cast<const uint8_t*>(payload), size, &report))
    {
        LogPrint("qxLoadHandshake: a progress report from %d refused: not 12 bytes with a finite progress", sender);
        return false;
    }
    if (sender == 0)
        return true; // the host's relay: a client keeps no rows
    if (!m_host)
        return false;
    // The report is the sender's own, whatever id it names.
    report.clientId = sender;
    const auto player = std::find_if(m_players.begin(), m_players.end(),
                                     [&](const qxLoadingPlayer& p) { return p.clientId == sender; });
    if (player == m_players.end())
    {
        LogPrint("qxLoadHandshake: a progress report from %d, who is not a player of this game, dropped", sender);
        return false;
    }
    player->progress = report.progress;
    player->scriptStarted = report.scriptStarted;
    player->silence = 0.0f;
    uint8_t bytes[qxLoadingReport::kSize];
    // Encoded anew rather than forwarded, so the clients get the corrected id and the clamped
    // progress.
    EncodeLoadingReport(report, bytes);
    m_link.SendToClients(qxLoadingReport::kMessageId, bytes, qxLoadingReport::kSize, 0);
    Decide();
    return true;
}

// Takes at most one step per call: the script's release, then in a later call the game's. With
// players at 1.0 and 0.6 the script waits until the second reaches 1.0 or has been silent for
// kSilenceLimit. Silence is no lasting verdict: a new report makes that player count again. An
// empty player list passes both checks.
void qxLoadHandshake::Decide()
{
    const auto quiet = [](const qxLoadingPlayer& p) { return p.silence >= kSilenceLimit; };
    if (!m_scriptReleased)
    {
        if (!std::all_of(m_players.begin(), m_players.end(),
                         [&](const qxLoadingPlayer& p) { return p.progress >= 1.0f || quiet(p); }))
            return;
        // Asked for only at the moment of release, and once, since m_scriptReleased keeps this
        // branch from running again.
        const int32_t handle = m_nextHandle != nullptr ? m_nextHandle() : 0;
        uint8_t bytes[qxLoadScriptMessage::kSize];
        PutInt32(bytes, handle);
        m_link.SendToClients(qxLoadScriptMessage::kMessageId, bytes, qxLoadScriptMessage::kSize, 0);
        m_scriptReleased = true;
        // The host picks up its own start through TakeScriptStart as well, but with handle 0
        // instead of the number sent to the clients.
        m_scriptPending = true;
        m_scriptHandle = 0;
        return;
    }
    if (m_go)
        return;
    // Full progress is not enough for the game: a player at 1.0 whose script has not started still
    // holds it back, unless quiet.
    if (!std::all_of(m_players.begin(), m_players.end(), [&](const qxLoadingPlayer& p) {
            return (p.progress >= 1.0f && p.scriptStarted != 0) || quiet(p);
        }))
        return;
    const uint8_t zero = 0;
    m_link.SendToClients(qxStartGameMessage::kMessageId, &zero, qxStartGameMessage::kSize, 0);
    // Set directly, because OnStartGame leaves m_go alone on the host.
    m_go = true;
}

bool qxLoadHandshake::OnLoadScript(const void* payload, int32_t size, int32_t sender)
{
    if (sender != 0 || size != qxLoadScriptMessage::kSize || payload == nullptr)
    {
        LogPrint("qxLoadHandshake: qxLoadScript from %d refused: only the host sends it, 4 bytes", sender);
        return false;
    }
    // The host released its own script already; its own client's copy changes nothing.
    if (m_host)
        return true;
    const int32_t handle = GetInt32(static_cast<const uint8_t*>(payload));
    // A second release while one is still pending is refused, so it cannot replace the handle
    // waiting to be taken.
    if (handle < 3 || m_scriptPending || m_scriptStartedHere)
    {
        LogPrint("qxLoadHandshake: qxLoadScript with handle %d refused", handle);
        return false;
    }
    m_scriptPending = true;
    m_scriptHandle = handle;
    // Called after the flag and handle are set, so the callback may call TakeScriptStart itself.
    if (m_onScriptRelease)
        m_onScriptRelease();
    return true;
}

bool qxLoadHandshake::OnStartGame(const void* payload, int32_t size, int32_t sender)
{
    // Only the size counts; the value of the byte is not looked at.
    if (sender != 0 || size != qxStartGameMessage::kSize || payload == nullptr)
    {
        LogPrint("qxLoadHandshake: qxStartGame from %d refused: only the host sends it, 1 byte", sender);
        return false;
    }
    if (!m_host)
        m_go = true;
    return true;
}

void qxLoadHandshake::HandleConnect(qxConnectMessage& message, const qxMessageContext& context)
{
    // Only the own server's accept call brings the record (no allow-list lets a socket deliver it to the host).
    const int32_t sender = context.extra;
    if (sender == 0)
        return;
    // The message comes by reference, and the refusal goes back to the caller in this field.
    message.accept = 0;
    LogPrint("qxLoadHandshake: connection %d refused: the game has started", sender);
}

bool qxLoadHandshake::TakeScriptStart(int32_t* handle)
{
    if (!m_scriptPending)
        return false;
    // Clearing the flag gives a polling caller true once per release; on false *handle keeps its
    // old value.
    m_scriptPending = false;
    *handle = m_scriptHandle;
    return true;
}
