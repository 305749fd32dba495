// qxNewSelectMenu: the select screen's root panel: the contacts with their missions on the left, the car
// section on the right, a back button, and the keys that move between contacts, missions and cars. Starting
// a mission writes the player's choices into the profile, makes the four players of the Rush (the player and
// three computer players with cars by the mission's rule) and pushes the load screen.
#pragma once

#include "frontend/select/qxContactsPanel.h"
#include "frontend/select/qxMissionList.h"
#include "ui/qxFocusStack.h"
#include "ui/qxNewButton.h"
#include "ui/qxNewPanel.h"
#include "ui/qxNewSprite.h"

#include <cstdint>
#include <memory>

class qxCarSection;
class qxFrontEnd;
class qxNewCarMPSection;
class qxNewCarSPSection;
struct qxItemPayload;
struct qxItemStatePayload;
struct qxKeyPayload;
struct qxLobbySession;

class qxNewSelectMenu : public qxNewPanel
{
    QX_DECLARE_CLASS(qxNewSelectMenu)
    QX_DECLARE_MESSAGE_MAP(qxNewSelectMenu, qxNewPanel)

  public:
    static constexpr int32_t kBackText = 50000;
    static constexpr float kBackRestX = 540.0f;
    static constexpr float kBackEntryX = 900.0f;
    // The sky the menu shows behind the car.
    static constexpr const char16_t* kBackdropSky = u"Skies\\Evening1";

    // Reads the contacts' missions (single-player or network scripts by the flag).
    qxNewSelectMenu(qxFrontEnd& frontEnd, qxFocusStack& focus, bool multiplayer);
    ~qxNewSelectMenu() override;

    void SetSinglePlayer(bool on);
    void SetHost(bool on);
    // The single-player car section, its car chosen from the profile's last choice.
    void CreateCarSection();
    // The lobby's car section on the hosted or joined session (network game; SetSinglePlayer(false) and
    // SetHost first), its car chosen from the profile's last choice.
    qxNewCarMPSection* CreateNetworkCarSection(qxLobbySession session);
    // Back to the main menu; from the lobby back to the multiplayer browser, the session closed.
    void Back();
    // False (and "false.wav" unless silent) when the selection cannot be played.
    bool StartSinglePlayerGame(bool silent);

    void Activate();
    void Input(qxFocusStack& stack) override;
    void Update(float dt);
    using qxNewPanel::Update;
    void Draw() override;

    qxContactsPanel& GetContacts() { return *m_contacts; }
    qxCarSection* GetCarSection() const { return m_carSection; }
    // The lobby's section while it is the current one; null otherwise.
    qxNewCarMPSection* GetNetworkSection() const;
    qxNewButton& GetBackButton() { return m_back; }
    const qxMissionProgress& GetProgress() const { return m_progress; }
    // A network client shows the host's progress.
    void SetProgress(const qxMissionProgress& progress) { m_progress = progress; }
    bool IsLeaving() const { return m_leaving != 0; }
    bool IsStarted() const { return m_started != 0; }

  private:
    void OnItemClicked(const qxItemPayload& item, const qxMessageContext& context);
    void OnItemStateChanged(const qxItemStatePayload& state, const qxMessageContext& context);
    void OnKeyDown(const qxKeyPayload& key, const qxMessageContext& context);
    void OnItemDoubleClicked(const qxItemPayload& item, const qxMessageContext& context);
    // The selected mission's prescribed cars to the car section (none while nothing playable is selected).
    void ApplyMissionCars();
    void FollowProfile();
    // The profile's last car, name and car flag to the current section.
    void ShowProfileChoices();
    void PreviousContact();
    void NextContact();
    void Sound(const char16_t* name) const;

    qxFrontEnd& m_frontEnd;
    qxFocusStack& m_focus;
    float m_backX = kBackEntryX;
    float m_backY = 10.0f;
    qxNewButton m_back;
    uint8_t m_singlePlayer = 1;
    uint8_t m_host = 1;
    uint8_t m_leaving = 0;
    // Up and Down held since before the screen opened: they select nothing until let go.
    uint8_t m_heldUp = 0;
    uint8_t m_heldDown = 0;
    qxMissionProgress m_progress;
    std::unique_ptr<qxContactsPanel> m_contacts;
    std::unique_ptr<qxNewCarSPSection> m_spSection;
    std::unique_ptr<qxNewCarMPSection> m_mpSection;
    qxCarSection* m_carSection = nullptr;
    qxNewSprite m_cursor;
    int32_t m_started = 0;
};
