// qxLobbyStandIn: the lobby model on the joined or hosted session, shown as text, and the network start.
#include "frontend/qxLobbyStandIn.h"

#include "frontend/qxFrontEnd.h"
#include "frontend/qxLoadHandshake.h"
#include "frontend/qxMPScreen.h"
#include "net/qxClientRouter.h"
#include "net/qxHttpClient.h"
#include "net/qxNetClient.h"
#include "net/qxNetMessages.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"
#include "qxEngine.h"
#include "qxFormat.h"
#include "qxInputDevice.h"
#include "qxLog.h"
#include "qxRandom.h"
#include "qxSpriteBatch.h"
#include "script/qxRushCreatePlayerParameter.h"
#include "vehicles/qxCarTypeTable.h"
#include "world/qxGameWorld.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int32_t kKeyEscape = 1;
constexpr int32_t kKeyEnter = 28;
constexpr int32_t kKeyPadEnter = 156;
// The game mode's name in the browsers' second column.
constexpr int32_t kModeText = 1100317;
// The player table's texts: a car type no table has, ready, not ready.
constexpr int32_t kUnknownCarText = 50302;
constexpr int32_t kReadyText = 50303;
constexpr int32_t kNotReadyText = 50304;
// Drawn 20 units apart from y 300, eight lines end at 440, above the hint at 480.
constexpr size_t kChatLinesShown = 8;
} // namespace

qxLobbySession::qxLobbySession() = default;
qxLobbySession::~qxLobbySession()
{
    // The routers forget their endpoints before either goes.
    if (clientRouter != nullptr)
        clientRouter->SetClient(nullptr);
    if (serverRouter != nullptr)
        serverRouter->SetServer(nullptr);
}
// The moved-from session is left with null routers, so its destructor detaches nothing from the
// endpoints that now belong to the new one.
qxLobbySession::qxLobbySession(qxLobbySession&&) noexcept = default;
qxLobbySession& qxLobbySession::operator=(qxLobbySession&&) noexcept = default;

// The link gets plain pointers to routers that the session owns, so m_session must be initialised
// before m_link and the routers must outlive the link's use of them.
qxLobbyStandIn::qxLobbyStandIn(qxMPScreen& browser, qxLobbySession session)
    : qxMenuScreen(browser.GetEngine(), browser.GetShared(), u"MPLobby", u"MPJoin.QXT"), m_browser(browser),
      m_session(std::move(session)), m_link(m_session.serverRouter.get(), m_session.clientRouter.get())
{
    qxLanguageList& languages = GetEngine().GetLanguages();
    // The model calls back into this screen through LobbyReturnToBrowser, LobbyHostInfo and
    // LobbyStart, and looks up its texts through the lambda, which holds a reference to the
    // engine's language list.
    m_model = std::make_unique<qxLobbyModel>(m_session.host, m_link, *this,
                                             [&languages](int32_t key) { return languages.GetText(key); });
    // The master-server connection now belongs to the model, which is why withdrawing the game
    // goes through m_model and not through the session.
    m_model->SetMasterServer(std::move(m_session.master));
    // The server and connect messages have handlers of their own because the host answers them by
    // writing into the sender's record; the others share one template.
    QX_REGISTER_MESSAGE(qxServerMessage::kMessageId, OnServerMessage);
    QX_REGISTER_MESSAGE(qxConnectMessage::kMessageId, OnConnectMessage);
    QX_REGISTER_MESSAGE(qxDisconnectMessage::kMessageId, OnLobbyMessage<qxDisconnectMessage::kMessageId>);
    QX_REGISTER_MESSAGE(qxLobbyMessage::kKicked, OnLobbyMessage<qxLobbyMessage::kKicked>);
    QX_REGISTER_MESSAGE(qxLobbyMessage::kLogin, OnLobbyMessage<qxLobbyMessage::kLogin>);
    QX_REGISTER_MESSAGE(qxLobbyMessage::kPlayer, OnLobbyMessage<qxLobbyMessage::kPlayer>);
    QX_REGISTER_MESSAGE(qxLobbyMessage::kHost, OnLobbyMessage<qxLobbyMessage::kHost>);
    QX_REGISTER_MESSAGE(qxLobbyMessage::kPing, OnLobbyMessage<qxLobbyMessage::kPing>);
    QX_REGISTER_MESSAGE(qxLobbyMessage::kChat, OnLobbyMessage<qxLobbyMessage::kChat>);
    QX_REGISTER_MESSAGE(qxLobbyMessage::kStartLoad, OnLobbyMessage<qxLobbyMessage::kStartLoad>);
    // A host passes through both blocks: besides its server it needs a client of its own, since
    // Update goes back to the browser when there is none.
    if (m_session.serverRouter != nullptr)
    {
        AllowLobbyMessagesFromClients(m_session.serverRouter->GetAllowList());
        // A machine that started before this one reports its loading already; those reports are not hostile.
        AllowLoadMessagesFromClients(m_session.serverRouter->GetAllowList());
        // The router keeps a plain pointer to this screen, so CloseSession or Start has to take it
        // back before the screen goes.
        m_session.serverRouter->SetDefaultHandler(this);
    }
    if (m_session.clientRouter != nullptr)
    {
        AllowLobbyMessagesFromHost(m_session.clientRouter->GetAllowList());
        AllowLoadMessagesFromHost(m_session.clientRouter->GetAllowList());
        m_session.clientRouter->SetDefaultHandler(this);
    }

    const qxProfile& profile = m_browser.GetFrontEnd().GetProfile();
    const qxString name = !profile.playerName.IsEmpty() ? profile.playerName : qxString(u"Player");
    // The lobby knows a car by the hash of its name; ShowStatus looks the hash up in this
    // machine's own table to show it.
    m_model->SetOwnPlayer(name, HashCarTypeName(profile.lastCar), profile.lastColour);
    if (m_session.host)
    {
        qxHostInfo info;
        // A host that has not named its server announces it under the player's name, which itself
        // falls back to "Player".
        info.serverName = !profile.serverName.IsEmpty() ? profile.serverName : name;
        info.description.modeText = languages.GetText(kModeText);
        // The profile's number is clamped before it goes out to other machines; the mission row is
        // passed on as it stands.
        info.description.contactIndex = std::clamp(profile.selectedContact, 0, kLobbyContactLimit);
        info.description.missionRow = profile.selectedMission;
        m_model->SetHostInfo(info);
    }
    m_hint.text = m_session.host ? u"Enter starts the game when everybody is ready; Escape returns to the browser"
                                 : u"Enter: ready or not; Escape returns to the browser";
    ShowStatus();
}

qxLobbyStandIn::~qxLobbyStandIn()
{
    CloseSession();
}

// Runs from Deactivate and again from the destructor, so each step checks what is still there.
// Once StartNetworkMission has taken the session, its pointers are null and the running game's
// connections are left alone.
void qxLobbyStandIn::CloseSession()
{
    // Withdrawn first, so that the game is no longer offered while its server is closing.
    m_model->RemoveFromMasterServer();
    // A handler that somebody else has installed since is left in place; only this screen's own is
    // removed.
    if (m_session.clientRouter != nullptr && m_session.clientRouter->GetDefaultHandler() == this)
        m_session.clientRouter->SetDefaultHandler(nullptr);
    if (m_session.serverRouter != nullptr && m_session.serverRouter->GetDefaultHandler() == this)
        m_session.serverRouter->SetDefaultHandler(nullptr);
    if (m_session.client != nullptr)
        m_session.client->Close();
    if (m_session.server != nullptr)
    {
        // The players learn that the host went: Stop sends what is queued before it closes.
        const uint8_t zero = 0;
        m_link.SendToClients(qxLobbyMessage::kKicked, &zero, 1, 0);
        m_session.server->Stop();
    }
}

// Builds all the shown text afresh from the model, at construction and in each Update, so no
// message handler has to keep the rows in step. Resizing drops the rows of players who have left.
void qxLobbyStandIn::ShowStatus()
{
    const int32_t count = static_cast<int32_t>(m_model->GetPlayers().size());
    if (m_session.host)
        m_status.text =
            FormatString("Hosting a game on port %d: %d of %d players", m_session.port, count, kLobbyMaxPlayers);
    else
        m_status.text = FormatString("Connected to %s port %d: %d players, %s", m_session.address, m_session.port,
                                     count, m_model->GetOwnReady() != 0 ? "ready" : "not ready");
    qxLanguageList& languages = GetEngine().GetLanguages();
    const qxCarTypeTable* const types = GetCarTypes();
    m_rows.resize(m_model->GetPlayers().size());
    for (size_t i = 0; i < m_rows.size(); ++i)
    {
        const qxLobbyPlayer& player = m_model->GetPlayers()[i];
        // Without a table the index is -1, and the next line then uses the text for an unknown car
        // and does not touch the null table.
        const int32_t index = types != nullptr ? types->FindCarTypeByHash(player.carHash, false) : -1;
        const int32_t carKey = index >= 0 ? types->GetType(index)->settings.displayNameKey : kUnknownCarText;
        m_rows[i].text = player.name + qxString(u"   ") + languages.GetText(carKey) + qxString(u"   ") +
                         languages.GetText(player.ready != 0 ? kReadyText : kNotReadyText);
    }
    const std::deque<qxString>& chat = m_model->GetChat();
    const size_t first = chat.size() > kChatLinesShown ? chat.size() - kChatLinesShown : 0;
    m_chat.resize(chat.size() - first);
    for (size_t i = first; i < chat.size(); ++i)
        m_chat[i - first].text = chat[i];
}

void qxLobbyStandIn::OnServerMessage(void* payload, int32_t size, int32_t)
{
    // Built by the own server before each announcement; never from a socket (no allow-list has it).
    if (payload == nullptr || size != static_cast<int32_t>(sizeof(qxServerMessage)) || !m_session.host)
        return;
    auto& message = *static_cast<qxServerMessage*>(payload);
    const qxHostInfo& info = m_model->GetHostInfo();
    message.gameId = kLobbyGameId;
    message.name = info.serverName;
    // A copy, so that the stored host info stays as it was set; the player count is taken afresh
    // for each announcement.
    qxGameDescription description = info.description;
    description.playerCount = static_cast<int32_t>(m_model->GetPlayers().size());
    description.maxPlayers = kLobbyMaxPlayers;
    EncodeGameDescription(description, message.gameData);
}

void qxLobbyStandIn::OnConnectMessage(void* payload, int32_t size, int32_t sender)
{
    if (payload == nullptr)
        return;
    // With a sender it is the own server's accept call (no socket can deliver this record to the host: the
    // clients' allow-list does not have it); without, the host's copy of a player's connection.
    if (sender != 0)
    {
        if (size != static_cast<int32_t>(sizeof(qxConnectMessage)) || !m_session.host)
            return;
        auto& message = *static_cast<qxConnectMessage*>(payload);
        // Only a refusal is written. Otherwise accept keeps the value the server put there.
        if (!m_model->AcceptConnection(sender))
            message.accept = 0;
        return;
    }
    m_model->Receive(qxConnectMessage::kMessageId, payload, size, 0);
}

void qxLobbyStandIn::LobbyReturnToBrowser(const char* why)
{
    LogPrint("qxLobbyStandIn: back to the browser: %s", why);
    // Only noted, because the model can call this while it or a network endpoint is still at work.
    // Changing the layer here would close the session under the code that is running; Update does
    // it once they are done.
    m_pendingReturn = true;
}

void qxLobbyStandIn::LobbyHostInfo(const qxHostInfo& info)
{
    // The contact panel (not built yet) would show the host's contact and mission; the name is shown here.
    LogInfo("qxLobbyStandIn: the host's game is %s", info.serverName);
}

void qxLobbyStandIn::LobbyStart(const qxStartLoad& start)
{
    // A copy is kept until Update acts on it. When a start and a return are noted in the same
    // frame, the start wins, since Update looks at it first.
    m_pendingStart = start;
}

bool qxLobbyStandIn::ReadyOrStart()
{
    // The seed need not be shared: it travels with the start. Two draws of the engine's generator fill it.
    const int32_t seed = (RandomInt15() << 16) ^ RandomInt15();
    return m_model->ReadyOrStart(true, kStartHandle, seed);
}

void qxLobbyStandIn::Input()
{
    qxMenuScreen::Input();
    qxInputDevice* const input = GetEngine().GetInputDevice();
    // Asked after the base class has had its turn, as that may already have switched to another
    // layer. After a start the session is no longer here to act on.
    if (GetEngine().GetCurrentMLP() != this || input == nullptr || m_started)
        return;
    if (input->WasPressed(kKeyEscape))
    {
        // The model leaves before the layer changes, while the session is still open. The switch
        // can be made directly here, since no message handler is running.
        m_model->Leave();
        ReturnToBrowser();
    }
    else if (input->WasPressed(kKeyEnter) || input->WasPressed(kKeyPadEnter))
    {
        // The result is not needed: a start comes back through LobbyStart and is carried out in
        // Update.
        ReadyOrStart();
    }
}

void qxLobbyStandIn::Update()
{
    qxMenuScreen::Update();
    if (GetEngine().GetCurrentMLP() != this || m_started)
        return;
    const float step = UI().Step();
    // The model goes before the server and the client, so that what it sends in this frame can go
    // out with their updates.
    m_model->Update(step);
    if (m_session.server != nullptr)
        m_session.server->Update(step);
    if (m_session.client != nullptr)
        m_session.client->Update(step, true);
    m_link.CloseDropped();
    // After the network has been served, so the text shows what arrived in this frame.
    ShowStatus();
    // The handlers above only noted what to do; the layers change here, at the frame's end.
    if (m_pendingStart.has_value())
    {
        // Taken out and cleared before the call, so that a start that fails is not tried again in
        // the next frame.
        const qxStartLoad start = *m_pendingStart;
        m_pendingStart.reset();
        Start(start);
        // Needed because Start may have given the session away: the client would be null below,
        // and the lobby would go back to the browser although the game has begun.
        return;
    }
    if (m_pendingReturn || m_session.client == nullptr || !m_session.client->IsConnected())
    {
        // Logged only when the link itself failed; a return that was asked for has already logged
        // its reason.
        if (!m_pendingReturn)
            LogPrint("qxLobbyStandIn: the connection to the host ended");
        m_pendingReturn = false;
        ReturnToBrowser();
    }
}

void qxLobbyStandIn::Start(const qxStartLoad& start)
{
    qxFrontEnd& frontEnd = m_browser.GetFrontEnd();
    qxCarTypeTable* const types = GetCarTypes();
    // Before the plan, which is made from each type's class and paint jobs.
    if (types != nullptr)
        types->LoadCarTypes(false);
    qxLobbyStartInput input;
    input.start = start;
    input.players = m_model->GetPlayers();
    for (int32_t i = 0; types != nullptr && i < types->GetCount(); ++i)
    {
        const qxCarType* const type = types->GetType(i);
        // A type without paint jobs counts as having one, so the planner does not get a count of
        // 0.
        input.carTypes.push_back(
            {type->nameHash, type->settings.carClass, std::max(1, static_cast<int32_t>(type->paintJobs.size()))});
    }
    constexpr auto kScriptCount = static_cast<int32_t>(std::size(kMissionScripts));
    // The planner is told the number of scripts because the scriptIndex it returns is used as an
    // index into kMissionScripts.
    input.scriptCount = kScriptCount;
    input.ownId = m_model->GetOwnId();
    input.host = m_session.host;
    input.ownCarFlag = frontEnd.GetProfile().lastCarFlag;
    // The plan is stored in a member since MakePlayers reads it later. When it fails the session
    // has not been handed over, so this screen still has it to close.
    if (!PlanLobbyStart(input, &m_plan))
    {
        ReturnToBrowser();
        return;
    }
    const qxString script = kMissionScripts[m_plan.scriptIndex];
    std::vector<qxLoadingPlayer> loading;
    // Gathered while the lobby still has its players: the loading side gets each name together
    // with the client id it belongs to.
    for (const qxLobbyPlayer& player : m_model->GetPlayers())
        loading.push_back({player.clientId, player.name});

    // The session goes to the game world: the lobby no longer answers the routers, nor announces the game,
    // and nobody can join it any more.
    m_started = true;
    m_model->RemoveFromMasterServer();
    if (m_session.server != nullptr)
        m_session.server->SetAnnounce(false);
    if (m_session.serverRouter != nullptr)
        m_session.serverRouter->SetDefaultHandler(nullptr);
    if (m_session.clientRouter != nullptr)
        m_session.clientRouter->SetDefaultHandler(nullptr);
    const qxCarTypeTable* const table = types;
    // The callback captures this screen, so the lobby and its plan must still exist when the world
    // calls it. Without a car-type table it makes no players.
    const bool started = frontEnd.StartNetworkMission(script, std::move(m_session), std::move(loading),
                                                      m_plan.loadScreenHandle, [this, table](qxGameWorld& world) {
                                                          if (table != nullptr)
                                                              MakePlayers(world, *table);
                                                      });
    if (!started)
        ReturnToBrowser();
}

void qxLobbyStandIn::MakePlayers(qxGameWorld& world, const qxCarTypeTable& types) const
{
    qxRushCreatePlayerParameter::ClearSession(world);
    qxEntityManager& scene = world.GetEntityManager();
    // Remembered because the loop moves the scene's counter to the plan's handles. With 50 here
    // and planned handles 900 and 901, the parameters take those two and the counter goes back to
    // 50 at the end.
    const int32_t next = scene.GetNextHandle();
    for (const qxLobbyStartPlayer& p : m_plan.players)
    {
        // Every machine gives the parameter the handle of the plan.
        scene.SetNextHandle(p.handle);
        qxRushCreatePlayerParameter* const parameter =
            qxRushCreatePlayerParameter::AddToSession(world, p.parameterName);
        if (parameter == nullptr)
            continue;
        // A different handle is only logged, and the parameter is still filled in.
        if (parameter->GetHandle() != p.handle)
            LogPrint("qxLobbyStandIn: %s took handle %d, not %d", p.parameterName, parameter->GetHandle(), p.handle);
        parameter->driverName = p.driverName;
        // A car type this table does not have leaves the parameter's carType as it was created.
        if (const qxCarType* const type = types.GetType(p.carType))
            parameter->carType = type->name;
        parameter->colour = p.colour;
        parameter->carFlag = p.firstCarFlag;
        parameter->aiControlled = p.ai;
        parameter->localPlayer = p.local;
        parameter->ownerId = m_model->GetOwnId();
    }
    scene.SetNextHandle(next);
}

void qxLobbyStandIn::Deactivate()
{
    qxMenuScreen::Deactivate();
    // Leaving the lobby in any way ends its session here, unless the session has gone to the game
    // world.
    CloseSession();
}

void qxLobbyStandIn::ReturnToBrowser()
{
    // The browser is held by reference and must outlive this screen. Callers do nothing more with
    // the lobby after this call.
    GetEngine().SetMLP(&m_browser, true);
}

void qxLobbyStandIn::DrawContents()
{
    qxMenuScreen::DrawContents();
    if (qxSpriteBatch* const batch = UI().Batch())
        batch->SetVirtualResolution(800.0f, 600.0f);
    m_status.Draw(UI(), {100.0f, 150.0f});
    float y = 190.0f;
    for (qxNewText& row : m_rows)
    {
        row.Draw(UI(), {120.0f, y});
        y += 22.0f;
    }
    // The chat starts at a fixed height, not below the last player row, so it does not move as
    // players come and go.
    y = 300.0f;
    for (qxNewText& line : m_chat)
    {
        line.Draw(UI(), {100.0f, y});
        y += 20.0f;
    }
    m_hint.Draw(UI(), {100.0f, 480.0f});
}
