// qxMPScreen: the multiplayer browser. It lists the games that can be joined, from the Internet's master
// server or from the local network's announcements (its host list, replaced on every mode switch), lets the
// player host a game or join a listed one, and owns the console command CONNECT, which joins by address.
// Joining or hosting hands the network session to the lobby screen.
#pragma once

#include "core/qxConsoleCommand.h"
#include "frontend/multiplayer/qxMPHostList.h"
#include "ui/qxFocusStack.h"
#include "ui/qxMenuScreen.h"
#include "ui/qxNewPanel.h"
#include "ui/qxNewText.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qxFrontEnd;
class qxInputDevice;
class qxMPScreen;
class qxNameLookup;
class qxNewCarMPSection;
class qxNewButton;
class qxNewTable;
struct qxItemPayload;

// The panel that carries the browser's widgets and hears their clicks.
class qxMPPanel : public qxNewPanel
{
    QX_DECLARE_CLASS(qxMPPanel)
    QX_DECLARE_MESSAGE_MAP(qxMPPanel, qxNewPanel)

  public:
    explicit qxMPPanel(qxMPScreen& screen);

  private:
    void OnItemClicked(const qxItemPayload& item, const qxMessageContext& context);
    void OnItemDoubleClicked(const qxItemPayload& item, const qxMessageContext& context);

    qxMPScreen& m_screen;
};

// "host[:port]", as CONNECT and the master-server setting take it. False, with the reason, for an empty or
// malformed host and for a port outside 1..65535; no colon means the default port.
struct qxConnectTarget
{
    std::string host;
    int32_t port = kLobbyGamePort;
};
bool ParseHostAndPort(const qxString& argument, int32_t defaultPort, qxConnectTarget* target, const char** reason);

class qxMPScreen : public qxMenuScreen
{
  public:
    enum : uint8_t
    {
        kInternet = 0,
        kLocalNetwork = 1,
    };

    qxMPScreen(qxFrontEnd& frontEnd, const qxMPNetConfig& config);
    ~qxMPScreen() override;

    void Input() override;
    void Update() override;
    void Activate() override;

    // Replaces the host list, shows the mode on its button, stores the choice in the profile and refreshes.
    void SetMode(uint8_t mode);
    uint8_t GetMode() const { return m_mode; }

    // The host lists tell the table about their entries: added, changed, or about to be dropped.
    void AddHostRow(int32_t index);
    void UpdateHostRow(int32_t index);
    void RemoveHostRow(int32_t index);
    // Joins the listed game unless there is no such entry or it is full.
    void JoinEntry(int32_t index);
    // The line under the table that tells the player why nothing happened.
    void ShowMessage(const qxString& line);
    const qxString& GetMessage() const { return m_message.text; }

    // The widgets' clicks (the panel forwards them).
    void OnItemClicked(int32_t widgetId);
    void OnItemDoubleClicked(int32_t widgetId);

    // "CONNECT": refused with a line when the browser is not the current layer, in Internet mode, or for a
    // malformed argument; a host name is looked up in the background and joined once it is found.
    void Connect(const qxString& argument);

    // A host list hands over what it joined or hosted; the lobby (the multiplayer select screen) becomes the
    // current layer.
    void OpenLobby(qxLobbySession session);

    qxMPHostList* GetHostList() const { return m_hostList.get(); }
    qxNewTable* GetHostTable() const { return m_table; }
    qxNewButton* GetHostButton() const { return m_hostButton; }
    qxNewButton* GetModeButton() const { return m_modeButton; }
    qxNewButton* GetRefreshButton() const { return m_refreshButton; }
    qxNewButton* GetBackButton() const { return m_backButton; }
    // The button the keys walked to (Tab, Left, Right), which Enter presses; null before any key walked.
    qxNewButton* GetKeyFocus() const;
    // The lobby opened last; null before the first.
    qxNewCarMPSection* GetLobby() const;
    qxFrontEnd& GetFrontEnd() const { return m_frontEnd; }
    const qxMPNetConfig& GetNetConfig() const { return m_config; }
    // How often the game world's game was ended (once per activation).
    int32_t GetEndGameCount() const { return m_endGames; }

  protected:
    void DrawContents() override;

  private:
    class ConnectCommand : public qxConsoleCommand
    {
      public:
        explicit ConnectCommand(qxMPScreen& screen) : qxConsoleCommand(u"CONNECT"), m_screen(screen) {}
        void Execute(const qxString& argument) override { m_screen.Connect(argument); }

      private:
        qxMPScreen& m_screen;
    };

    void BuildWidgets();
    // Without a mouse: Tab, Left and Right walk the buttons, Up and Down the table's rows, Enter presses the
    // button walked to or, with none, joins the selected row.
    void KeyboardInput(qxInputDevice& input);
    void SetKeyFocus(int32_t index);
    void ShowMainMenu();
    // Runs the pending CONNECT once its host name is known.
    void PollConnect();

    qxFrontEnd& m_frontEnd;
    qxMPNetConfig m_config;
    uint8_t m_mode = kInternet;
    std::unique_ptr<qxMPHostList> m_hostList;
    // The widgets before the panel: the panel goes first and the children forget it.
    std::unique_ptr<qxNewButton> m_hostButtonOwned;
    std::unique_ptr<qxNewButton> m_modeButtonOwned;
    std::unique_ptr<qxNewButton> m_refreshButtonOwned;
    std::unique_ptr<qxNewButton> m_backButtonOwned;
    std::unique_ptr<qxNewTable> m_tableOwned;
    std::unique_ptr<qxMPPanel> m_panel;
    qxNewButton* m_hostButton = nullptr;
    qxNewButton* m_modeButton = nullptr;
    qxNewButton* m_refreshButton = nullptr;
    qxNewButton* m_backButton = nullptr;
    qxNewTable* m_table = nullptr;
    // Index into the buttons in their row's order (host, mode, refresh, back); -1 for none.
    int32_t m_keyFocus = -1;
    qxFocusStack m_focus;
    qxNewText m_message;
    ConnectCommand m_connect{*this};
    std::unique_ptr<qxNameLookup> m_connectLookup;
    int32_t m_connectPort = 0;
    int32_t m_endGames = 0;
};
