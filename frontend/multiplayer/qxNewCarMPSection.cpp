// qxNewCarMPSection: the lobby's widgets and pages, the session it runs, and the network start.
#include "frontend/multiplayer/qxNewCarMPSection.h"

#include "frontend/menus/qxFrontEnd.h"
#include "frontend/menus/qxTableLook.h"
#include "frontend/multiplayer/qxLoadHandshake.h"
#include "frontend/profile/qxProfile.h"
#include "frontend/select/qxNewSelectMenu.h"
#include "net/qxClientRouter.h"
#include "net/qxHttpClient.h"
#include "net/qxNetClient.h"
#include "net/qxNetMessages.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"
#include "script/machinery/qxScriptServices.h"
#include "script/rush/qxRushCreatePlayerParameter.h"
#include "session/qxGameWorld.h"
#include "vehicles/qxCarTypeTable.h"

#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "base/qxRandom.h"
#include "core/qxEngine.h"
#include "core/qxFont.h"
#include "ui/qxUI.h"
#include "ui/qxWidgetMessages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const qxColor kRed{1.0f, 0.0f, 0.0f, 1.0f};
const qxColor kGreen{0.0f, 1.0f, 0.0f, 1.0f};
const qxColor kClear{0.0f, 0.0f, 0.0f, 0.0f};
// The chat list's box and its least row height.
constexpr float kChatHeight = 60.0f;
constexpr float kChatRowHeight = 12.0f;
// A chat row takes this many times its font's size: a line's glyphs start a few pixels below its top (the font's
// leading and glow) and reach past its size, and the box's last row must hold them whole.
constexpr float kLineSpacing = 1.65f;
// The players' table is 420 wide: its columns share exactly that, so that the state column ("Not ready") is not cut
// at the table's edge.
constexpr float kColumnWidths[] = {120.0f, 180.0f, 120.0f};

bool SameHostInfo(const qxHostInfo& a, const qxHostInfo& b)
{
    uint8_t left[kHostInfoSize];
    uint8_t right[kHostInfoSize];
    EncodeHostInfo(a, left);
    EncodeHostInfo(b, right);
    return std::memcmp(left, right, sizeof left) == 0;
}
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
qxLobbySession::qxLobbySession(qxLobbySession&&) noexcept = default;
qxLobbySession& qxLobbySession::operator=(qxLobbySession&&) noexcept = default;

qxNewCarMPSection::qxNewCarMPSection(const qxCarSectionServices& services, qxFrontEnd& frontEnd, qxNewSelectMenu& menu,
                                     qxLobbySession session)
    : qxNewCarSPSection(services, frontEnd.GetProfile(), false, kHeight), m_frontEnd(frontEnd), m_menu(menu),
      m_session(std::move(session)), m_link(m_session.serverRouter.get(), m_session.clientRouter.get())
{
    QX_REGISTER_MESSAGE(qxItemClicked, OnItemClicked);
    QX_REGISTER_MESSAGE(qxItemStateChanged, OnItemStateChanged);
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

    m_model = std::make_unique<qxLobbyModel>(m_session.host, m_link, *this, [this](int32_t key) { return Text(key); });
    m_model->SetMasterServer(std::move(m_session.master));
    // The lobby's phase of the session: a game's records still under way are dropped, not handled.
    if (m_session.serverRouter != nullptr)
    {
        m_session.serverRouter->GetAllowList().RetireAll();
        AllowLobbyMessagesFromClients(m_session.serverRouter->GetAllowList());
        // A machine that started before this one reports its loading already; those reports are not hostile.
        AllowLoadMessagesFromClients(m_session.serverRouter->GetAllowList());
        m_session.serverRouter->SetDefaultHandler(this);
    }
    if (m_session.clientRouter != nullptr)
    {
        m_session.clientRouter->GetAllowList().RetireAll();
        AllowLobbyMessagesFromHost(m_session.clientRouter->GetAllowList());
        AllowLoadMessagesFromHost(m_session.clientRouter->GetAllowList());
        m_session.clientRouter->SetDefaultHandler(this);
    }

    // The car page: the single-player layout with the car row raised to make room for the server's name.
    m_previous.SetPosition({170.0f, 200.0f});
    m_next.SetPosition({340.0f, 200.0f});
    m_carNamePosition = {160.0f, 205.0f};
    // The car row stands above the preview, which would cover it where the single-player card has it.
    m_previewCentre = {230.0f, 322.0f};
    m_start.SetLine(0, Text(m_session.host ? kStartText : kReadyText));
    const auto add = [this](qxNewWidget& widget, qxNewPanel& parent, qxPoint position, qxPoint size) {
        parent.AddChild(&widget);
        widget.SetOwner(this);
        widget.SetPosition(position);
        widget.SetSize(size);
    };
    m_page.Text().text = u"<<";
    m_page.Background().color = kClear;
    add(m_page, *this, {450.0f, 200.0f}, {50.0f, 50.0f});
    m_serverNameLabel.text = Text(kServerNameText);
    m_serverName.SetText(m_profile.serverName.IsEmpty() ? m_profile.playerName : m_profile.serverName);
    m_serverName.SetMaxLength(kServerNameBytes / 2 - 1);
    // The label stands in front of its field, as the player's name does, clear of the rank above them.
    add(m_serverName, *this, {90.0f, 160.0f}, {350.0f, 30.0f});

    // The lobby page.
    m_chatPrompt.text = u">>";
    m_chatBox.SetAlwaysEditing(true);
    m_chatBox.SetMaxLength(kChatLineUnits);
    add(m_chatBox, *this, {30.0f, 150.0f}, {400.0f, 30.0f});
    m_chatList = std::make_unique<qxNewListBox>();
    add(*m_chatList, *this, {10.0f, 80.0f}, {440.0f, kChatHeight});
    // A row as tall as the list's font draws a line, or the lines overlap and the newest is cut by the box's
    // bottom; the box shows whole rows.
    const qxFont* const font = UI().DefaultFont();
    const float row = std::max(kChatRowHeight,
                               font != nullptr ? std::ceil(static_cast<float>(font->GetSize()) * kLineSpacing) : 0.0f);
    m_chatList->SetRowHeight(row);
    m_chatList->SetSize({440.0f, row * std::max(1.0f, std::floor(kChatHeight / row))});
    m_chatList->SetContentHeight(60.0f);
    m_playerArea.SetFrameOn(false);
    add(m_playerArea, *this, {10.0f, 200.0f}, {420.0f, 400.0f});
    add(m_table, m_playerArea, {10.0f, 30.0f}, {420.0f, 160.0f});
    m_table.SetRowHeight(14.0f);
    ApplyFrontEndTableLook(m_table);
    for (int32_t i = 0; i < 3; ++i)
    {
        qxNewTableColumn* const column = m_table.GetColumn(i);
        column->title.text = Text(kColumnTitles + i);
        column->width = kColumnWidths[i];
    }
    m_kick.SetLine(0, Text(kKickText));
    m_kick.Background().color = kClear;
    add(m_kick, m_playerArea, {20.0f, 280.0f}, {100.0f, 30.0f});
    // The host's controls exist only where they act.
    m_kick.SetVisible(m_session.host);
    m_kick.SetEnabled(m_session.host);
    m_serverName.SetEnabled(m_session.host);
    SetStartHandler([this] { ReadyOrStart(); });

    if (m_session.host)
        m_model->SetHostInfo(CurrentHostInfo());
    ShowPage();
}

qxNewCarMPSection::~qxNewCarMPSection()
{
    CloseSession();
}

void qxNewCarMPSection::CloseSession()
{
    if (m_model != nullptr)
        m_model->RemoveFromMasterServer();
    m_chatBox.SetEditing(false);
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
    m_link = qxLobbyRouterLink(nullptr, nullptr);
    // Gone as a whole: the session's own destructor detaches the routers before their endpoints go.
    qxLobbySession closed = std::move(m_session);
    m_session = qxLobbySession();
}

qxHostInfo qxNewCarMPSection::CurrentHostInfo() const
{
    qxHostInfo info = m_model->GetHostInfo();
    info.serverName = m_serverName.GetText();
    qxGameDescription& d = info.description;
    qxContactsPanel& contacts = m_menu.GetContacts();
    // The browsers list the game under the host's mission (cut to the record's length), so that a player sees what
    // is played before joining; the mode's own word stands while no mission is chosen.
    const qxMissionInfo* const mission = contacts.GetSelectedMissionInfo();
    d.modeText = mission != nullptr && !mission->name.IsEmpty() ? mission->name : Text(kModeText);
    d.money = m_profile.money;
    d.respect = m_profile.respect;
    d.contactLevel = std::clamp(m_profile.contactLevel, 0, kLobbyContactLimit);
    d.contactIndex = std::clamp(contacts.GetCurrentContact(), 0, kLobbyContactLimit);
    d.slideState = std::clamp(contacts.GetSlideState(), 0, 2);
    d.missionRow = contacts.GetSelectedMission();
    d.missionCounter = m_profile.missionCounter;
    d.playerCount = static_cast<int32_t>(m_model->GetPlayers().size());
    return info;
}

int32_t qxNewCarMPSection::MissionSlot() const
{
    const std::vector<qxLobbyPlayer>& players = m_model->GetPlayers();
    for (size_t i = 0; i < players.size(); ++i)
    {
        if (players[i].clientId == m_model->GetOwnId())
            return static_cast<int32_t>(std::min<size_t>(i, 3));
    }
    return 0;
}

void qxNewCarMPSection::Activate()
{
    qxNewCarSPSection::Activate();
    // The lobby page is shown first.
    m_lobbyPage = 0;
    TogglePage();
    if (!m_session.host)
        return;
    m_model->SetHostInfo(CurrentHostInfo());
    // Players still connected from the game before (the lobby after a network game) are welcomed as if they
    // had just arrived; the rest come through the server's accept.
    if (m_session.server != nullptr)
    {
        for (const int32_t id : m_session.server->GetClientIds())
            m_model->AcceptConnection(id, true);
    }
}

void qxNewCarMPSection::TogglePage()
{
    m_lobbyPage = m_lobbyPage != 0 ? 0 : 1;
    ShowPage();
}

void qxNewCarMPSection::ShowPage()
{
    const bool lobby = m_lobbyPage != 0;
    const bool usable = IsUsable();
    for (qxNewWidget* widget : {static_cast<qxNewWidget*>(&m_nameField), static_cast<qxNewWidget*>(&m_serverName)})
    {
        widget->SetVisible(!lobby);
        widget->SetEnabled(!lobby);
    }
    m_serverName.SetEnabled(!lobby && m_session.host);
    const bool arrows = !lobby && usable && !m_preview->IsForced();
    for (qxNewButton* arrow : {&m_previous, &m_next})
    {
        arrow->SetVisible(arrows);
        arrow->SetEnabled(arrows);
    }
    for (qxNewWidget* widget : {static_cast<qxNewWidget*>(&m_chatBox), static_cast<qxNewWidget*>(m_chatList.get()),
                                static_cast<qxNewWidget*>(&m_playerArea), static_cast<qxNewWidget*>(&m_table)})
    {
        widget->SetVisible(lobby);
        widget->SetEnabled(lobby);
    }
    m_kick.SetVisible(lobby && m_session.host);
    m_kick.SetEnabled(lobby && m_session.host);
    // The chat box captures what is typed only while it is shown.
    m_chatBox.SetEditing(lobby);
}

void qxNewCarMPSection::SelectCar(int32_t car, int32_t paint)
{
    qxNewCarSPSection::SelectCar(car, paint);
    SendOwnPlayer();
}

void qxNewCarMPSection::ApplyMissionCars(const qxMissionCars* mission)
{
    const bool forced = m_preview->IsForced();
    qxNewCarSPSection::ApplyMissionCars(mission);
    if (forced != m_preview->IsForced())
        ShowPage();
    SendOwnPlayer();
}

void qxNewCarMPSection::SendOwnPlayer()
{
    const qxCarType* const type = m_preview->GetShownType();
    const int32_t car = type != nullptr ? type->nameHash : 0;
    const int32_t colour = m_preview->GetShownPaint();
    // Only what changed goes out: the select menu applies the mission's cars every frame. (The model sends
    // the kept player itself once the host has given this machine its id.)
    // A player without a name still has a row that can be told apart from an empty one.
    qxString name = !m_nameField.GetText().IsEmpty() ? m_nameField.GetText() : qxString(u"Player");
    // A name being typed is not the player's name yet: every key would rename the player for everybody (and the
    // host would tell the chat each time). The edit's end sends it once.
    if (m_nameField.IsEditing() && !m_sentName.IsEmpty())
        name = m_sentName;
    if (m_sentName == name && car == m_sentCar && colour == m_sentColour)
        return;
    m_sentName = name;
    m_sentCar = car;
    m_sentColour = colour;
    m_model->SetOwnPlayer(name, car, colour);
    if (m_model->GetOwnId() != -1)
        m_model->SendOwnPlayer();
}

void qxNewCarMPSection::KickSelected()
{
    const int32_t row = m_table.GetSelectedRow();
    if (const qxNewTableRow* const selected = row >= 0 ? m_table.GetRow(row) : nullptr)
        m_model->Kick(selected->key);
}

void qxNewCarMPSection::SendChat()
{
    const qxString line = m_chatBox.GetText();
    m_chatBox.SetText(qxString());
    if (!line.IsEmpty())
        m_model->SendChat(line);
}

bool qxNewCarMPSection::ReadyOrStart()
{
    if (m_started)
        return false;
    // The seed need not be shared: it travels with the start. Two draws of the engine's generator fill it.
    const int32_t seed = (RandomInt15() << 16) ^ RandomInt15();
    qxContactsPanel& contacts = m_menu.GetContacts();
    contacts.RefreshLocks();
    const qxMissionInfo* const mission = contacts.GetSelectedMissionInfo();
    const bool available = contacts.IsPlayable() && mission != nullptr && !mission->scripts.empty();
    const bool done = m_model->ReadyOrStart(available, kStartHandle, seed);
    ColourStartButton();
    return done;
}

void qxNewCarMPSection::ShowClientWaiting()
{
    if (m_session.host)
        return;
    m_kick.SetVisible(false);
    m_kick.SetEnabled(false);
    m_start.SetLine(0, Text(kReadyText));
    m_serverName.SetEnabled(false);
}

void qxNewCarMPSection::ColourStartButton()
{
    const bool ready = m_session.host ? m_model->AllReady() : m_model->GetOwnReady() != 0;
    m_start.SetLinesColor(ready ? kGreen : kRed);
    ShowStartState();
}

void qxNewCarMPSection::ShowStartState()
{
    if (!m_session.host)
        return;
    qxContactsPanel& contacts = m_menu.GetContacts();
    const qxMissionInfo* const mission = contacts.GetSelectedMissionInfo();
    const bool available = contacts.IsPlayable() && mission != nullptr && !mission->scripts.empty();
    m_start.SetEnabled(available);
    const qxString blocked = !available             ? Text(kMissionLockedText)
                             : !m_model->AllReady() ? Text(kNotAllReadyText)
                                                    : qxString();
    if (blocked != m_startBlocked)
    {
        m_startBlocked = blocked;
        // Not the screen's words: scripts count the lines that say who "is ready".
        if (!blocked.IsEmpty())
            LogInfo("qxNewCarMPSection: Start is held: %s", !available ? "the mission is locked" : "players not ready");
    }
}

void qxNewCarMPSection::ShowPlayers()
{
    const std::vector<qxLobbyPlayer>& players = m_model->GetPlayers();
    for (int32_t i = m_table.GetRowCount() - 1; i >= 0; --i)
    {
        if (m_model->FindPlayer(m_table.GetRow(i)->key) == nullptr)
            m_table.RemoveRow(i);
    }
    const qxCarTypeTable* const types = m_services.carTypes;
    for (const qxLobbyPlayer& player : players)
    {
        qxNewTableRow* row = m_table.FindRowByKey(player.clientId);
        if (row == nullptr)
        {
            qxNewTableRow fresh;
            fresh.key = player.clientId;
            // Only the host picks a row, to kick its player.
            fresh.selectable = m_session.host;
            fresh.cells.resize(3);
            m_table.AddRow(fresh);
            row = m_table.FindRowByKey(player.clientId);
        }
        const int32_t index = types != nullptr ? types->FindCarTypeByHash(player.carHash, false) : -1;
        const qxCarType* const type = index >= 0 ? types->GetType(index) : nullptr;
        row->cells.resize(3);
        row->cells[0].text.text = player.name;
        row->cells[1].text.text = Text(type != nullptr ? type->settings.displayNameKey : kUnknownCarText);
        row->cells[2].text.text = Text(player.ready != 0 ? kReadyText : kNotReadyText);
    }
}

void qxNewCarMPSection::ShowChat()
{
    const std::deque<qxString>& chat = m_model->GetChat();
    const int64_t total = m_model->GetChatTotal();
    if (total == m_chatShown)
        return;
    const auto fresh = static_cast<size_t>(std::min<int64_t>(total - m_chatShown, static_cast<int64_t>(chat.size())));
    const auto add = [this](const qxString& line) {
        qxNewListItem item;
        item.text.text = line;
        m_chatList->AddItem(item);
    };
    if (m_chatList->GetItemCount() + static_cast<int32_t>(fresh) > qxLobbyModel::kChatListLimit)
    {
        // The list keeps what the lobby keeps: a full list starts again from the lobby's lines.
        auto list = std::make_unique<qxNewListBox>();
        list->SetOwner(this);
        list->SetPosition(m_chatList->GetPosition());
        list->SetSize(m_chatList->GetSize());
        list->SetRowHeight(m_chatList->GetRowHeight());
        list->SetVisible(m_chatList->IsVisible());
        list->SetEnabled(m_chatList->IsEnabled());
        RemoveChild(m_chatList.get());
        m_chatList = std::move(list);
        AddChild(m_chatList.get());
        for (const qxString& line : chat)
            add(line);
    }
    else
    {
        for (size_t i = chat.size() - fresh; i < chat.size(); ++i)
            add(chat[i]);
    }
    m_chatShown = total;
    m_chatList->ScrollIntoView(m_chatList->GetItemCount() - 1);
}

void qxNewCarMPSection::Input(qxFocusStack& stack)
{
    if (m_started)
        return;
    qxInputDevice* const input = UI().Input();
    const bool enter = input != nullptr && (input->WasPressed(qxKeyEnter) || input->WasPressed(qxKeyPadEnter));
    const bool nameEditing = m_nameField.IsEditing() || m_serverName.IsEditing();
    if (m_lobbyPage != 0)
        qxNewPanel::Input(stack);
    else
        qxCarSection::Input(stack);
    if (!enter)
        return;
    // The start/ready button holds the keys: Enter presses it, unless a line was typed into the chat box
    // (Enter sends it) or a name was being edited (Enter ends the edit).
    if (m_lobbyPage != 0 && m_chatBox.WasEntered())
    {
        m_chatBox.ClearEntered();
        if (!m_chatBox.GetText().IsEmpty())
        {
            SendChat();
            return;
        }
    }
    if (!nameEditing && !m_nameField.IsEditing() && !m_serverName.IsEditing())
        ReadyOrStart();
}

void qxNewCarMPSection::OnItemClicked(const qxItemPayload& item, const qxMessageContext&)
{
    if (item.widgetId == m_page.GetId())
        TogglePage();
    else if (item.widgetId == m_kick.GetId())
        KickSelected();
    else
        HandleClick(item.widgetId);
}

void qxNewCarMPSection::OnItemStateChanged(const qxItemStatePayload& state, const qxMessageContext&)
{
    // An edit of the player's name ends: the others see the new name.
    if (state.widgetId == m_nameField.GetId())
        SendOwnPlayer();
}

void qxNewCarMPSection::OnServerMessage(qxServerMessage& message, const qxMessageContext&)
{
    // Built by the own server before each announcement; never from a socket (no allow-list has it).
    if (!m_session.host)
        return;
    const qxHostInfo& info = m_model->GetHostInfo();
    message.gameId = kLobbyGameId;
    message.name = info.serverName;
    qxGameDescription description = info.description;
    description.playerCount = static_cast<int32_t>(m_model->GetPlayers().size());
    description.maxPlayers = kLobbyMaxPlayers;
    EncodeGameDescription(description, message.gameData);
}

void qxNewCarMPSection::OnConnectMessage(qxMessageBytes bytes, const qxMessageContext& context)
{
    if (bytes.data == nullptr)
        return;
    // With a sender it is the own server's accept call (no socket can deliver this record to the host: the
    // clients' allow-list does not have it); without, the host's copy of a player's connection, in its wire
    // form.
    if (context.extra != 0)
    {
        if (bytes.size != static_cast<int32_t>(sizeof(qxConnectMessage)) || !m_session.host)
            return;
        // The server's own record, which it reads back for the answer.
        auto& message = *static_cast<qxConnectMessage*>(static_cast<void*>(const_cast<uint8_t*>(bytes.data)));
        if (!m_model->AcceptConnection(context.extra))
            message.accept = 0;
        return;
    }
    m_model->Receive(qxConnectMessage::kMessageId, bytes.data, bytes.size, 0);
}

void qxNewCarMPSection::LobbyReturnToBrowser(const char* why)
{
    LogPrint("qxNewCarMPSection: back to the browser: %s", why);
    m_pendingReturn = true;
}

void qxNewCarMPSection::LobbyHostInfo(const qxHostInfo& info)
{
    m_serverName.SetText(info.serverName);
    const qxGameDescription& d = info.description;
    m_menu.SetProgress({d.respect, d.money, d.contactLevel, d.missionCounter});
    qxContactsPanel& contacts = m_menu.GetContacts();
    // The panel holds the contact and the row to what this machine has: a row it lacks selects nothing.
    contacts.SelectMission(d.contactIndex, d.slideState, d.missionRow);
    contacts.RefreshLocks();
}

void qxNewCarMPSection::LobbyStart(const qxStartLoad& start)
{
    m_pendingStart = start;
    // What the host sent after its start (its load's release of the script, the first frames of a game that went
    // on without this slow machine) belongs to the load: it stays unread until the load has set up its handlers and
    // the game's records.
    if (!m_session.host && m_session.client != nullptr)
        m_session.client->EndRead();
}

void qxNewCarMPSection::Update(float dt)
{
    qxNewCarSPSection::Update(dt);
    if (m_started)
        return;
    if (m_session.host)
    {
        const qxHostInfo info = CurrentHostInfo();
        if (!SameHostInfo(info, m_model->GetHostInfo()))
            m_model->SetHostInfo(info);
    }
    m_model->Update(dt);
    if (m_session.server != nullptr)
        m_session.server->Update(dt);
    if (m_session.client != nullptr)
        m_session.client->Update(dt, true);
    m_link.CloseDropped();
    ShowPlayers();
    ShowChat();
    ColourStartButton();
    // The handlers above only noted what to do; the layers change here, at the frame's end.
    if (m_pendingStart.has_value())
    {
        const qxStartLoad start = *m_pendingStart;
        m_pendingStart.reset();
        Start(start);
        return;
    }
    if (m_pendingReturn || m_session.client == nullptr || !m_session.client->IsConnected())
    {
        if (!m_pendingReturn)
            LogPrint("qxNewCarMPSection: the connection to the host ended");
        m_pendingReturn = false;
        ReturnToBrowser();
    }
}

void qxNewCarMPSection::ReturnToBrowser()
{
    m_started = true;
    m_menu.Back();
}

void qxNewCarMPSection::Draw()
{
    if (!m_visible)
        return;
    const qxPoint origin = GetClippedPosition();
    if (m_lobbyPage == 0)
    {
        qxNewCarSPSection::Draw();
        qxNewText label(m_serverNameLabel.text);
        label.flags = 9;
        label.Draw(UI(), {origin.x + 10.0f, origin.y + 160.0f});
    }
    else
    {
        qxCarSection::Draw();
        m_chatPrompt.Draw(UI(), {origin.x + 10.0f, origin.y + 145.0f});
    }
    // Why Start does nothing yet, right above it and ending where it ends.
    if (!m_startBlocked.IsEmpty())
    {
        qxNewText why(m_startBlocked);
        why.flags = 9;
        why.SetColor(kRed);
        const qxPoint start = m_start.GetPosition();
        why.Draw(UI(), {origin.x + start.x + m_start.GetSize().x - why.GetWidth(UI()), origin.y + start.y - 18.0f});
    }
}

void qxNewCarMPSection::Start(const qxStartLoad& start)
{
    qxProfile& profile = m_profile;
    qxContactsPanel& contacts = m_menu.GetContacts();
    // The player's choices are kept on every machine, as a single-player start keeps them.
    profile.playerName = m_nameField.GetText();
    profile.serverName = m_serverName.GetText();
    GetSelectedCar(profile.lastCar, profile.lastColour);
    profile.selectedContact = contacts.GetCurrentContact();
    profile.selectedMission = contacts.GetSelectedMission();
    profile.lastCarFlag = m_carFlag;
    profile.Save();

    qxCarTypeTable* const types = m_services.carTypes;
    if (types != nullptr)
        types->LoadCarTypes(false);
    const qxMissionInfo* const mission = contacts.GetSelectedMissionInfo();
    qxLobbyStartInput input;
    input.start = start;
    input.players = m_model->GetPlayers();
    for (int32_t i = 0; types != nullptr && i < types->GetCount(); ++i)
    {
        const qxCarType* const type = types->GetType(i);
        input.carTypes.push_back(
            {type->nameHash, type->settings.carClass, std::max(1, static_cast<int32_t>(type->paintJobs.size()))});
    }
    input.scriptCount = mission != nullptr ? static_cast<int32_t>(mission->scripts.size()) : 0;
    input.ownId = m_model->GetOwnId();
    input.host = m_session.host;
    input.ownCarFlag = mission != nullptr && mission->carFlagForbidden != 0 ? 0 : m_carFlag;
    if (!PlanLobbyStart(input, &m_plan))
    {
        ReturnToBrowser();
        return;
    }
    const qxString script = mission->scripts[static_cast<size_t>(m_plan.scriptIndex)];
    LogPrint("qxNewCarMPSection: the game starts: %s, load screen handle %d, seed %d", script, m_plan.loadScreenHandle,
             start.seed);
    for (const qxLobbyStartPlayer& p : m_plan.players)
    {
        const qxCarType* const type = types != nullptr ? types->GetType(p.carType) : nullptr;
        LogPrint("qxNewCarMPSection: %s handle %d: %s (client %d), car %s colour %d%s%s", p.parameterName, p.handle,
                 p.driverName, p.clientId, type != nullptr ? type->name : qxString(u"none"), p.colour,
                 p.ai != 0 ? ", computer" : "", p.local != 0 ? ", here" : "");
    }
    std::vector<qxLoadingPlayer> loading;
    for (const qxLobbyPlayer& player : m_model->GetPlayers())
        loading.push_back({player.clientId, player.name});

    // The session goes to the game world: the lobby no longer answers the routers, nor announces the game,
    // and nobody can join it any more.
    m_started = true;
    m_model->RemoveFromMasterServer();
    m_chatBox.SetEditing(false);
    if (m_session.server != nullptr)
        m_session.server->SetAnnounce(false);
    if (m_session.serverRouter != nullptr)
        m_session.serverRouter->SetDefaultHandler(nullptr);
    if (m_session.clientRouter != nullptr)
        m_session.clientRouter->SetDefaultHandler(nullptr);
    const qxCarTypeTable* const table = types;
    const bool started = m_frontEnd.StartNetworkMission(script, std::move(m_session), std::move(loading),
                                                        m_plan.loadScreenHandle, [this, table](qxGameWorld& world) {
                                                            if (table != nullptr)
                                                                MakePlayers(world, *table);
                                                        });
    m_session = qxLobbySession();
    m_link = qxLobbyRouterLink(nullptr, nullptr);
    if (!started)
        m_menu.Back();
}

void qxNewCarMPSection::MakePlayers(qxGameWorld& world, const qxCarTypeTable& types) const
{
    const qxScriptStage stage = world.GetScriptStage();
    qxRushCreatePlayerParameter::ClearSession(stage);
    qxEntityManager& scene = world.GetEntityManager();
    const int32_t next = scene.GetNextHandle();
    for (const qxLobbyStartPlayer& p : m_plan.players)
    {
        // Every machine gives the parameter the handle of the plan.
        scene.SetNextHandle(p.handle);
        qxRushCreatePlayerParameter* const parameter =
            qxRushCreatePlayerParameter::AddToSession(stage, world.GetNetwork(), p.parameterName);
        if (parameter == nullptr)
            continue;
        if (parameter->GetHandle() != p.handle)
            LogPrint("qxNewCarMPSection: %s took handle %d, not %d", p.parameterName, parameter->GetHandle(), p.handle);
        parameter->driverName = p.driverName;
        if (const qxCarType* const type = types.GetType(p.carType))
            parameter->carType = type->name;
        parameter->colour = p.colour;
        parameter->carFlag = p.firstCarFlag;
        parameter->aiControlled = p.ai;
        parameter->localPlayer = p.local;
        // The machine whose player it is (0 for a computer driver, which the host drives): the same on every
        // machine, so that each knows whose car goes when a player leaves, and the host lets only that
        // connection steer the car.
        parameter->ownerId = p.clientId;
    }
    scene.SetNextHandle(next);
}
