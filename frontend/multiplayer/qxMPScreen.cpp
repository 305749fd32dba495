// qxMPScreen: the browser's widgets, its modes, its table of games and the CONNECT command.
#include "frontend/multiplayer/qxMPScreen.h"

#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "core/qxEngine.h"
#include "core/qxInputDevice.h"
#include "core/qxSpriteBatch.h"
#include "core/qxVideoDevice.h"
#include "frontend/menus/qxFrontEnd.h"
#include "frontend/menus/qxMainMenu.h"
#include "frontend/menus/qxTableLook.h"
#include "frontend/multiplayer/qxMPScreen_Live.h"
#include "frontend/multiplayer/qxMPScreen_Local.h"
#include "session/qxGameWorld.h"
#include "ui/qxNewButton.h"
#include "ui/qxNewTable.h"
#include "ui/qxWidgetMessages.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace
{
constexpr int32_t kKeyEscape = 1;
constexpr int32_t kKeyTab = 15;
constexpr int32_t kKeyLeftShift = 42;
constexpr int32_t kKeyRightShift = 54;
// The walked-to button: image buttons are tinted, the back button's text turns yellow.
constexpr qxColor kFocusTint{1.0f, 0.85f, 0.3f, 1.0f};
constexpr qxColor kPlain{1.0f, 1.0f, 1.0f, 1.0f};
// The titles are consecutive text ids: column i takes kColumnTitles + i, so the three columns use
// 1100300 to 1100302.
constexpr int32_t kColumnTitles = 1100300;
constexpr int32_t kBackText = 50000;
// One width per column, 590 in all, which fits the table's width of 600 set in BuildWidgets.
constexpr float kColumnWidths[] = {280.0f, 200.0f, 110.0f};
// The longest host name a resolver takes.
constexpr size_t kMaxHostName = 253;
// The port is read from at most this many characters after the colon.
constexpr size_t kPortCharacters = 8;

int32_t ClampForDisplay(int32_t count)
{
    // The counts are decoded from bytes another machine supplied, so they can be absurd: 250 is
    // shown as 99 and -5 as 0. JoinEntry compares the unclamped values.
    return std::clamp(count, 0, 99);
}
} // namespace

// Splits at the first colon and checks each part. " example.com:2300x " is trimmed, gives the host
// "example.com" and, as reading stops at the x, the port 2300. The target is written only on
// success and the reason only on failure.
bool ParseHostAndPort(const qxString& argument, int32_t defaultPort, qxConnectTarget* target, const char** reason)
{
    const std::string text = NarrowString(argument.Trim());
    const size_t colon = text.find(':');
    // Without a colon the position is npos, and substr then takes the whole text as the host. An
    // argument that starts with a colon, such as "::1", gives an empty host and is refused.
    const std::string host = text.substr(0, colon);
    if (host.empty() || host.size() > kMaxHostName)
    {
        *reason = "give a host name or address, and optionally \":port\"";
        return false;
    }
    for (const char c : host)
    {
        // The cast matters: isalnum is undefined for a negative char, which is what a non-ASCII
        // byte becomes where char is signed.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
        {
            *reason = "the host may hold only letters, digits, '.' and '-'";
            return false;
        }
    }
    int64_t port = defaultPort;
    if (colon != std::string::npos)
    {
        // The integer value of the characters after the colon, read up to the first that is no digit.
        const std::string digits = text.substr(colon + 1, kPortCharacters);
        // A colon discards the default port even if no digit follows, so "host:" yields 0 and is
        // refused below. With at most eight digits the value stays under 100000000 and cannot
        // overflow.
        port = 0;
        for (size_t i = 0; i < digits.size() && std::isdigit(static_cast<unsigned char>(digits[i])); ++i)
            port = port * 10 + (digits[i] - '0');
    }
    // The caller's default port passes through this check as well.
    if (port < 1 || port > 65535)
    {
        *reason = "the port must be 1 to 65535";
        return false;
    }
    target->host = host;
    target->port = static_cast<int32_t>(port);
    return true;
}

qxMPPanel::qxMPPanel(qxMPScreen& screen) : m_screen(screen)
{
    // The panel only passes on the widget's id; the screen compares it with its own widgets to
    // find out what was clicked.
    QX_REGISTER_MESSAGE(qxItemClicked, OnItemClicked);
    QX_REGISTER_MESSAGE(qxItemDoubleClicked, OnItemDoubleClicked);
}

void qxMPPanel::OnItemClicked(const qxItemPayload& item, const qxMessageContext&)
{
    m_screen.OnItemClicked(item.widgetId);
}

void qxMPPanel::OnItemDoubleClicked(const qxItemPayload& item, const qxMessageContext&)
{
    m_screen.OnItemDoubleClicked(item.widgetId);
}

qxMPScreen::qxMPScreen(qxFrontEnd& frontEnd, const qxMPNetConfig& config)
    : qxMenuScreen(frontEnd.GetEngine(), frontEnd.GetMenuShared(), u"MPMenu", u"MPJoin.QXT"), m_frontEnd(frontEnd),
      m_config(config)
{
    // The command holds a reference to this screen, so it is registered here and must be removed
    // in the destructor.
    AddCommand(&m_connect);
}

qxMPScreen::~qxMPScreen()
{
    // Comes first, so that CONNECT cannot run on a screen whose parts are already going.
    RemoveCommand(&m_connect);
    // The host list's sockets close before the lobby's routers and the widgets go.
    m_hostList.reset();
}

// Activate calls this on every visit, so all widgets are made anew and no pointer to one may be
// kept across visits.
void qxMPScreen::BuildWidgets()
{
    qxEngine& engine = GetEngine();
    qxVideoDevice* const video = engine.GetVideoDevice();
    // The focus stack holds plain pointers, so the old panel leaves it before it is destroyed.
    m_focus.PopIf(m_panel.get());
    // Destroyed before any button or table is replaced below, while its children still exist.
    m_panel.reset();
    m_panel = std::make_unique<qxMPPanel>(*this);
    m_panel->SetEngine(&engine);
    m_panel->SetFrameOn(false);
    m_panel->SetPosition({0.0f, 0.0f});
    m_panel->SetSize({800.0f, 600.0f});

    // Positions and sizes are in the 800 by 600 space that DrawContents sets on the sprite batch.
    const auto add = [this](qxNewWidget& widget, qxPoint position, qxPoint size) {
        m_panel->AddChild(&widget);
        widget.SetOwner(m_panel.get());
        widget.SetPosition(position);
        widget.SetSize(size);
    };
    // The button takes its image's size, or 80 by 40 when the image could not be loaded, so that
    // it can still be hit. The returned pointer is only a view; the owned one keeps the button
    // alive.
    const auto imageButton = [&](std::unique_ptr<qxNewButton>& owned, const char16_t* image, float x) {
        owned = std::make_unique<qxNewButton>();
        owned->Background().LoadTexture(video, image);
        const qxTexture* const texture = owned->Background().GetTexture();
        const qxPoint size = texture != nullptr ? qxPoint(static_cast<float>(texture->GetImageWidth()),
                                                          static_cast<float>(texture->GetImageHeight()))
                                                : qxPoint(80.0f, 40.0f);
        add(*owned, {x, 50.0f}, size);
        return owned.get();
    };
    // The mode button's image is provisional, as SetMode loads the one for the actual mode right
    // after the widgets are built.
    m_hostButton = imageButton(m_hostButtonOwned, u"MPCreate.QXT", 450.0f);
    m_modeButton = imageButton(m_modeButtonOwned, u"MPConnect_Live.QXT", 535.0f);
    m_refreshButton = imageButton(m_refreshButtonOwned, u"MPRefresh.QXT", 620.0f);

    m_tableOwned = std::make_unique<qxNewTable>(3);
    m_table = m_tableOwned.get();
    add(*m_table, {100.0f, 200.0f}, {600.0f, 280.0f});
    m_table->SetContentHeight(280.0f);
    ApplyFrontEndTableLook(*m_table);
    m_table->SetRowHeight(14.0f);
    for (int32_t i = 0; i < 3; ++i)
    {
        qxNewTableColumn* const column = m_table->GetColumn(i);
        column->title.text = engine.GetLanguages().GetText(kColumnTitles + i);
        column->width = kColumnWidths[i];
    }

    m_backButtonOwned = std::make_unique<qxNewButton>(engine.GetLanguages().GetText(kBackText));
    m_backButton = m_backButtonOwned.get();
    m_backButton->Text().SetColor({1.0f, 1.0f, 1.0f, 1.0f});
    m_backButton->Background().color = {0.0f, 0.0f, 0.0f, 0.0f};
    // The left edge depends on the translated text: a text 120 wide puts the button at x 630, and
    // a longer one moves it further left. The width can be asked only once the text is set.
    const float textWidth = m_backButton->Text().GetWidth(m_panel->UI());
    add(*m_backButton, {750.0f - textWidth, 550.0f}, {200.0f, 30.0f});
    m_backButton->Text().PlaceInBox(m_panel->UI(), {20.0f, 0.0f}, 30.0f);

    m_message = qxNewText();
    m_message.SetColor({1.0f, 0.8f, 0.3f, 1.0f});
    // The new buttons are all drawn plain, so the index must not go on naming the one focused on
    // the last visit.
    m_keyFocus = -1;
}

qxNewButton* qxMPScreen::GetKeyFocus() const
{
    // The order here must match the array in SetKeyFocus, since both read m_keyFocus. An index of
    // -1 gives null, and so does a button that is not built yet.
    const std::array<qxNewButton*, 4> buttons{m_hostButton, m_modeButton, m_refreshButton, m_backButton};
    return m_keyFocus >= 0 && m_keyFocus < static_cast<int32_t>(buttons.size()) ? buttons[m_keyFocus] : nullptr;
}

// Repaints all four buttons, so the one that had the focus loses its tint without being
// remembered. An index of -1 matches none and leaves them all plain.
void qxMPScreen::SetKeyFocus(int32_t index)
{
    const std::array<qxNewButton*, 4> buttons{m_hostButton, m_modeButton, m_refreshButton, m_backButton};
    m_keyFocus = index;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        qxNewButton* const button = buttons[i];
        if (button == nullptr)
            continue;
        const bool focused = static_cast<int32_t>(i) == index;
        if (button == m_backButton)
            button->Text().SetColor(focused ? kFocusTint : kPlain);
        else
            button->Background().color = focused ? kFocusTint : kPlain;
    }
}

void qxMPScreen::KeyboardInput(qxInputDevice& input)
{
    constexpr int32_t kButtons = 4;
    const bool back = input.IsDown(kKeyLeftShift) || input.IsDown(kKeyRightShift);
    // Both directions wrap and both start from "none": forward turns -1 into 0 and 3 into 0, while
    // backward turns -1 and 0 alike into 3. Shift only reverses Tab, not the arrow keys.
    if (input.WasPressed(qxKeyRight) || (input.WasPressed(kKeyTab) && !back))
        SetKeyFocus((m_keyFocus + 1) % kButtons);
    else if (input.WasPressed(qxKeyLeft) || (input.WasPressed(kKeyTab) && back))
        SetKeyFocus(m_keyFocus <= 0 ? kButtons - 1 : m_keyFocus - 1);
    else if (m_table != nullptr && (input.WasPressed(qxKeyDown) || input.WasPressed(qxKeyUp)))
    {
        // Choosing a game takes the keys from the buttons: Enter now joins it.
        SetKeyFocus(-1);
        if (input.WasPressed(qxKeyDown))
            m_table->SelectNext();
        else
            m_table->SelectPrevious();
    }
    else if (input.WasPressed(qxKeyEnter) || input.WasPressed(qxKeyPadEnter))
    {
        // A focused button wins over a selected row. It goes through OnItemClicked, so a key press
        // and a mouse click take the same path.
        if (qxNewButton* const button = GetKeyFocus())
            OnItemClicked(button->GetId());
        else if (m_table != nullptr && m_table->GetSelectedRow() != -1)
            JoinEntry(m_table->GetSelectedRow());
    }
}

// The order counts: the widgets must exist before SetMode, which changes the mode button's image
// and clears the table, and the old game is ended before a new host list opens its sockets.
void qxMPScreen::Activate()
{
    BuildWidgets();
    m_focus.PopIf(m_panel.get());
    // Taking off the top until nothing is left makes the new panel the only entry on the stack.
    while (!m_focus.IsEmpty())
        m_focus.PopIf(m_focus.Top());
    m_focus.Push(m_panel.get());
    qxMenuScreen::Activate();
    // No game and no network connection of a game survives while the browser runs; once per visit is
    // enough, as nothing starts one behind the browser's back.
    if (qxGameWorld* const world = m_frontEnd.GetGameWorld())
    {
        world->EndGame();
        ++m_endGames;
    }
    // A name still being looked up from an earlier visit is forgotten, so it cannot pull the
    // player into a game now.
    m_connectLookup.reset();
    // Any stored choice other than 0 counts as the local network. SetMode then writes the choice
    // back as 0 or 1.
    SetMode(m_frontEnd.GetProfile().connectionChoice != 0 ? kLocalNetwork : kInternet);
}

void qxMPScreen::ShowMainMenu()
{
    if (qxMainMenu* const menu = m_frontEnd.GetMainMenuLayer())
        GetEngine().PushMLP(menu, true);
}

void qxMPScreen::Input()
{
    qxMenuScreen::Input();
    qxEngine& engine = GetEngine();
    if (engine.GetCurrentMLP() != this || m_panel == nullptr)
        return;
    // A click handled in here can open the lobby or the main menu, which is why the current layer
    // is checked again before the keys are read. Otherwise the same frame's keys would act on a
    // browser that is no longer in front.
    m_panel->Input(m_focus);
    qxInputDevice* const input = engine.GetInputDevice();
    if (engine.GetCurrentMLP() != this || input == nullptr)
        return;
    // Escape takes the whole frame's key input; no other key is looked at along with it.
    if (input->WasPressed(kKeyEscape))
        ShowMainMenu();
    else
        KeyboardInput(*input);
}

void qxMPScreen::Update()
{
    qxMenuScreen::Update();
    const float step = UI().Step();
    if (m_panel != nullptr)
    {
        m_panel->HoverTimer() += step;
        m_panel->Update();
    }
    // The host list rests while another layer is in front, so its answers and joins cannot act
    // behind that layer.
    if (m_hostList != nullptr && GetEngine().GetCurrentMLP() == this)
        m_hostList->Update(step);
    // Polled even when the browser is not in front, so a finished lookup is used up; PollConnect
    // then drops the join itself.
    PollConnect();
}

void qxMPScreen::DrawContents()
{
    qxMenuScreen::DrawContents();
    if (m_panel == nullptr)
        return;
    // The same 800 by 600 as the panel's size, so the widgets are drawn where their positions say.
    if (qxSpriteBatch* const batch = UI().Batch())
        batch->SetVirtualResolution(800.0f, 600.0f);
    m_panel->Draw();
    // The message is no child of the panel and has to be drawn separately. The table ends at y
    // 480, so the line sits just below it.
    m_message.Draw(m_panel->UI(), {100.0f, 500.0f});
}

// Each step relies on the one before: the old list goes, the new one is made, the old rows and
// message are cleared, and only then is the source asked.
void qxMPScreen::SetMode(uint8_t mode)
{
    // Any value other than kLocalNetwork falls back to Internet mode, so m_mode holds one of the
    // two.
    m_mode = mode == kLocalNetwork ? kLocalNetwork : kInternet;
    // The old list's sockets close before the new one binds the browse port.
    m_hostList.reset();
    if (m_mode == kLocalNetwork)
        m_hostList = std::make_unique<qxMPScreen_Local>(*this, m_config);
    else
        m_hostList = std::make_unique<qxMPScreen_Live>(*this, m_config);
    if (m_modeButton != nullptr)
        m_modeButton->Background().LoadTexture(
            GetEngine().GetVideoDevice(), m_mode == kLocalNetwork ? u"MPConnect_Local.QXT" : u"MPConnect_Live.QXT");
    qxProfile& profile = m_frontEnd.GetProfile();
    profile.connectionChoice = m_mode;
    profile.Save();
    // Must come before Refresh, which may show a line of its own, for instance that no master
    // server is set; clearing afterwards would wipe it.
    ShowMessage(qxString());
    // A row and its entry share one index. The new list starts empty, so the table has to as well.
    if (m_table != nullptr)
        m_table->Clear();
    m_hostList->Refresh();
}

void qxMPScreen::AddHostRow(int32_t index)
{
    // The entry must already be in the list when this is called: the Internet list pushes it first
    // and then passes its count less one.
    if (m_hostList == nullptr || m_table == nullptr || index < 0 || index >= m_hostList->GetEntryCount())
        return;
    // The row is added at the end, while the text goes to the row at index. The two are the same
    // row only if the entries are added in order, each as the last.
    m_table->AddRow({});
    UpdateHostRow(index);
}

void qxMPScreen::UpdateHostRow(int32_t index)
{
    if (m_hostList == nullptr || m_table == nullptr || index < 0 || index >= m_hostList->GetEntryCount())
        return;
    qxNewTableRow* const row = m_table->GetRow(index);
    if (row == nullptr)
        return;
    const qxMPHostEntry& entry = m_hostList->GetEntries()[static_cast<size_t>(index)];
    const qxGameDescription description = DecodeGameDescription(entry.gameData);
    // A row added by AddHostRow has no cells yet; on later updates the size stays at three and the
    // texts are simply replaced.
    row->cells.resize(3);
    row->cells[0].text.text = entry.name;
    row->cells[1].text.text = description.modeText;
    row->cells[2].text.text =
        FormatString("%d (%d)", ClampForDisplay(description.playerCount), ClampForDisplay(description.maxPlayers));
}

void qxMPScreen::RemoveHostRow(int32_t index)
{
    // Against the table's own rows: the host lists call this before they drop the entry, and the last row
    // must go too.
    if (m_table != nullptr && index >= 0 && index < m_table->GetRowCount())
        m_table->RemoveRow(index);
}

void qxMPScreen::JoinEntry(int32_t index)
{
    if (m_hostList == nullptr || index < 0 || index >= m_hostList->GetEntryCount())
        return;
    // Decoded afresh from the entry, so the check uses the latest data the list holds and not the
    // clamped text in the table.
    const qxGameDescription description =
        DecodeGameDescription(m_hostList->GetEntries()[static_cast<size_t>(index)].gameData);
    // A description that gives 0 of 0 players counts as full too, so an entry with blank counts is
    // not joined.
    if (description.playerCount >= description.maxPlayers)
        return;
    m_hostList->JoinEntry(index);
}

void qxMPScreen::ShowMessage(const qxString& line)
{
    m_message.text = line;
    // An empty line only clears the display and is not logged.
    if (!line.IsEmpty())
        LogPrint("qxMPScreen: %s", line);
}

void qxMPScreen::OnItemClicked(int32_t widgetId)
{
    // The host list exists from the first SetMode on; until then there is nothing for any of these
    // widgets to act on.
    if (m_hostList == nullptr)
        return;
    // A game picked with the mouse takes the keys from the buttons too.
    if (m_table != nullptr && widgetId == m_table->GetId())
        SetKeyFocus(-1);
    if (m_refreshButton != nullptr && widgetId == m_refreshButton->GetId())
    {
        // The Internet list's Refresh drops its entries without removing their rows, so the table
        // is emptied here to keep the two in step.
        m_table->Clear();
        m_hostList->Refresh();
    }
    else if (m_hostButton != nullptr && widgetId == m_hostButton->GetId())
    {
        m_hostList->Host();
    }
    else if (m_modeButton != nullptr && widgetId == m_modeButton->GetId())
    {
        // This deletes the current host list and makes another, so nothing after it may use a
        // pointer or reference to the old one.
        SetMode(m_mode == kLocalNetwork ? kInternet : kLocalNetwork);
    }
    else if (m_backButton != nullptr && widgetId == m_backButton->GetId())
    {
        ShowMainMenu();
    }
}

void qxMPScreen::OnItemDoubleClicked(int32_t widgetId)
{
    // A selected row of -1 means none, as when the table is empty.
    if (m_table != nullptr && widgetId == m_table->GetId() && m_table->GetSelectedRow() != -1)
        JoinEntry(m_table->GetSelectedRow());
}

void qxMPScreen::Connect(const qxString& argument)
{
    // The command is offered to stacked layers too: it acts only while this browser is the current layer.
    if (GetEngine().GetCurrentMLP() != this || m_hostList == nullptr)
    {
        LogPrint("CONNECT: open the multiplayer browser first");
        return;
    }
    // The Internet list's Join does nothing, so the player is told here instead of waiting for a
    // join that never comes.
    if (m_mode != kLocalNetwork)
    {
        ShowMessage(u"CONNECT joins games on the local network; switch the browser to it first");
        return;
    }
    qxConnectTarget target;
    const char* reason = "";
    if (!ParseHostAndPort(argument, kLobbyGamePort, &target, &reason))
    {
        ShowMessage(FormatString("CONNECT: %s", reason));
        return;
    }
    // A name is looked up in the background; the frame goes on and the join follows once it is known.
    m_connectLookup = m_config.Sockets().StartResolve(target.host);
    // The lookup yields only an IP, so the port waits beside it. A second CONNECT replaces both,
    // and the last one wins.
    m_connectPort = target.port;
    // Polled at once, so an answer that is already there is acted on now and not in the next
    // Update.
    PollConnect();
}

void qxMPScreen::PollConnect()
{
    if (m_connectLookup == nullptr)
        return;
    uint32_t ip = 0;
    const qxNameLookup::State state = m_connectLookup->Poll(&ip);
    if (state == qxNameLookup::State::Pending)
        return;
    // Let go before the result is used, so that each lookup leads to one join or one message,
    // whatever the join sets off.
    m_connectLookup.reset();
    if (state == qxNameLookup::State::Failed)
    {
        ShowMessage(u"CONNECT: the host was not found");
        return;
    }
    // Checked again because frames may have passed since the command: if the player has left the
    // browser or switched to Internet mode meanwhile, the result is dropped without a word. Join
    // takes a dotted address, hence the conversion from the number.
    if (GetEngine().GetCurrentMLP() == this && m_mode == kLocalNetwork && m_hostList != nullptr)
        m_hostList->Join(qxString(FormatIpv4(ip).c_str()), m_connectPort);
}

void qxMPScreen::OpenLobby(qxLobbySession session)
{
    // The session owns its network parts through unique pointers and can only be moved, so after
    // this the browser holds none of them.
    m_frontEnd.OpenLobbyScreen(std::move(session));
}

qxNewCarMPSection* qxMPScreen::GetLobby() const
{
    return m_frontEnd.GetLobby();
}
