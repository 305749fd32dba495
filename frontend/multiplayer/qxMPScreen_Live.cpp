// qxMPScreen_Live: master-server answers into the browser's table, and hosting an Internet game.
#include "frontend/multiplayer/qxMPScreen_Live.h"

#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "frontend/multiplayer/qxMPScreen.h"
#include "net/qxClientRouter.h"
#include "net/qxNetClient.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int32_t kNameBytes = 64;
// The server id's digits: an int32 has at most ten.
constexpr int32_t kMaxIdDigits = 10;
} // namespace

bool ParseHostListItem(const uint8_t* data, int32_t length, qxMPHostEntry* entry)
{
    if (data == nullptr || length <= 0)
        return false;
    const auto* const blank = static_cast<const uint8_t*>(std::memchr(data, ' ', static_cast<size_t>(length)));
    const auto blankAt = blank != nullptr ? static_cast<int32_t>(blank - data) : -1;
    if (blankAt < 1 || blankAt > kMaxIdDigits || length - (blankAt + 1) < kNameBytes + kGameDescriptionSize)
        return false;
    *entry = qxMPHostEntry();
    entry->serverId = WidenString(reinterpret_cast<const char*>(data), blankAt).ToInt();
    const uint8_t* const name = blank + 1;
    // The name ends at its first zero (a zero inside it would hide the rest), then trailing blanks go.
    const void* const zero = std::memchr(name, 0, kNameBytes);
    auto nameLength = zero != nullptr ? static_cast<int32_t>(static_cast<const uint8_t*>(zero) - name) : kNameBytes;
    while (nameLength > 0 && name[nameLength - 1] == ' ')
        --nameLength;
    entry->name = WidenString(reinterpret_cast<const char*>(name), nameLength);
    std::memcpy(entry->gameData, name + kNameBytes, kGameDescriptionSize);
    entry->lifetime = qxMPHostList::kEntryLifetime;
    return true;
}

qxMPScreen_Live::qxMPScreen_Live(qxMPScreen& screen, const qxMPNetConfig& config)
    : qxMPHostList(screen, config), m_http(*this, config.Sockets())
{
    m_http.SetGameId(kLobbyGameId);
    // Only stored: the first request connects, so opening the browser never waits for the master server.
    m_http.SetServer(config.masterHost, config.masterPort);
    m_http.SetTimeLimits(std::min(qxHttpClient::kConnectWaitMs, config.masterWaitMs), config.masterWaitMs);
}

qxMPScreen_Live::~qxMPScreen_Live() = default;

bool qxMPScreen_Live::HasMasterServer()
{
    if (!m_config.masterHost.IsEmpty())
        return true;
    m_screen.ShowMessage(u"No master server is set: Internet games cannot be listed or hosted");
    return false;
}

void qxMPScreen_Live::Update(float)
{
    m_http.Update();
}

void qxMPScreen_Live::Refresh()
{
    m_entries.clear();
    if (HasMasterServer())
        m_http.GetHosts();
}

void qxMPScreen_Live::Join(const qxString&, int32_t)
{
}

void qxMPScreen_Live::JoinEntry(int32_t)
{
    // The master server's list names no address, so there is nothing to connect to.
    m_screen.ShowMessage(u"Internet games cannot be joined from the list; use CONNECT with the host's address");
}

void qxMPScreen_Live::Host()
{
    if (!HasMasterServer())
        return;
    m_createPending = true;
    m_http.CreateHost();
}

void qxMPScreen_Live::OnFailure(const char* reason)
{
    m_createPending = false;
    m_screen.ShowMessage(FormatString("The master server failed: %s", reason));
}

void qxMPScreen_Live::OnAnswer(const qxString& code, const uint8_t* data, int32_t length)
{
    if (code == u"CH_OK")
    {
        // Anyone on the path can forge a plain HTTP answer: only the reply to a pending request acts.
        if (!m_createPending)
            return;
        m_createPending = false;
        StartHosting();
    }
    else if (code == u"CH_NOTOK")
    {
        m_createPending = false;
        m_screen.ShowMessage(u"The master server refused to register the game");
    }
    else if (code == u"GH_OK")
    {
        AddEntry(data, length);
    }
}

void qxMPScreen_Live::AddEntry(const uint8_t* data, int32_t length)
{
    if (GetEntryCount() >= kMaxEntries)
        return;
    qxMPHostEntry entry;
    if (!ParseHostListItem(data, length, &entry))
    {
        LogWarning("qxMPScreen_Live: a game of the master server's list is malformed (%d bytes)", length);
        return;
    }
    m_entries.push_back(entry);
    m_screen.AddHostRow(GetEntryCount() - 1);
}

void qxMPScreen_Live::StartHosting()
{
    auto client = std::make_unique<qxNetClient>(m_config.Sockets(), m_config.browseIp);
    auto router = std::make_unique<qxClientRouter>();
    router->SetClient(client.get());
    // The lobby's own client of the master server: it keeps the game's entry up to date and removes it,
    // and it must outlive this list, which the next mode switch deletes.
    auto master = std::make_unique<qxHttpClient>(m_config.Sockets());
    master->SetGameId(kLobbyGameId);
    master->SetServer(m_config.masterHost, m_config.masterPort);
    if (!HostWith(client, router, std::move(master)))
    {
        router->SetClient(nullptr);
        // The master server lists the game it just registered: nobody could join it.
        m_http.DestroyHost();
    }
}
