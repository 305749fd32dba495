// qxContactsPanel: the contacts and their missions on the select screen. One page per contact lists the
// missions read from the contact's scripts; the panel greys and locks them by the progress in effect, shows
// the selected mission's description and requirements, and slides from one contact to the next. Its buttons
// and lists tell the select menu (their owner) what the player did.
#pragma once

#include "frontend/select/qxMissionList.h"
#include "ui/qxNewButton.h"
#include "ui/qxNewListBox.h"
#include "ui/qxNewPanel.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class qxProfile;
struct qxScriptServices;

struct qxContactPage
{
    std::vector<qxMissionInfo> missions;
    qxNewPanel panel;
    qxNewListBox list;
};

class qxContactsPanel
{
  public:
    static constexpr float kRestX = 0.0f;
    static constexpr float kHiddenX = -600.0f;
    static constexpr float kRestY = 50.0f;
    // Language texts.
    static constexpr int32_t kPreviousText = 50004;
    static constexpr int32_t kNextText = 50005;
    static constexpr int32_t kContactCaptionText = 50010;
    static constexpr int32_t kUnlockedCountText = 50011;
    static constexpr int32_t kMissionsCaptionText = 50012;
    static constexpr int32_t kRequirementsText = 50040;
    static constexpr int32_t kNoMoneyText = 50041;
    static constexpr int32_t kMoneyText = 50042;
    static constexpr int32_t kWonText = 50044;
    // "Opens after %d more missions", for a mission the completed missions do not open yet.
    static constexpr int32_t kMissionsMissingText = 50205;
    // What Enter on a locked row shows over the requirements, until another row or contact is chosen.
    static constexpr int32_t kLockedText = 50206;
    static constexpr int32_t kContactNameText = 50100;

    // The owner hears the buttons' and lists' messages; the progress (the owner's copy) is what locks go by.
    // Without services no script is read. The profile's mission table is rebuilt with the contacts' entries.
    qxContactsPanel(qxNewPanel& owner, qxScriptServices* services, qxProfile& profile,
                    const qxMissionProgress& progress, std::function<qxString(int32_t)> text, bool network);

    // The values may come from a network host: the contact is held to the pages and the contact level in
    // effect, the state to 0..2 and the mission to the contact's list (-1 for none).
    void SelectMission(int32_t contact, int32_t state, int32_t mission);
    // The first open mission the profile has not won (won() says), looked for from the contact given up to the highest
    // the player may see and then from the first contact; without one, the first open mission. False, the selection
    // kept, when no mission is open.
    bool SelectFirstOpen(int32_t fromContact, const std::function<bool(const qxMissionInfo&)>& won);
    bool PreviousContact();
    bool NextContact();
    void PreviousMission();
    void NextMission();
    void Refresh();
    // The current contact's missions that may be played now: money, respect and completed missions enough.
    int32_t OpenMissionCount() const;
    void RefreshLocks();
    // Enter on a locked row: the panel says that the row is locked, above what it waits for, while the row stays
    // selected.
    void RefuseLocked();
    bool IsRefusing() const { return m_refusedRow >= 0; }

    void Input(qxFocusStack& stack);
    void Update(float dt);
    void Draw();

    void SetHost(bool host);
    void SetSinglePlayer(bool on) { m_singlePlayer = on; }

    int32_t GetCurrentContact() const { return m_current; }
    int32_t GetSlideState() const { return m_state; }
    float GetX() const { return m_x; }
    // The selected row of the current contact's list; -1 for none.
    int32_t GetSelectedMission() const;
    // The selected mission of the current contact; null for none.
    const qxMissionInfo* GetSelectedMissionInfo() const;
    bool IsPlayable() const { return m_playable; }
    qxContactPage& GetPage(int32_t contact) { return *m_pages[static_cast<size_t>(contact)]; }
    qxNewListBox& GetCurrentList() { return m_pages[static_cast<size_t>(m_current)]->list; }
    qxNewButton& GetPreviousButton() { return m_previous; }
    qxNewButton& GetNextButton() { return m_next; }

  private:
    // The highest contact the player may see now.
    int32_t HighestContact() const;
    // The k-th mission of a contact is locked. A network game's missions are open to everybody: the missions a
    // player has won alone do not count there.
    bool IsLocked(const qxMissionInfo& mission, int32_t k) const;
    void Place();
    qxString Text(int32_t key) const;

    qxNewPanel& m_owner;
    const qxMissionProgress& m_progress;
    std::function<qxString(int32_t)> m_text;
    float m_x = kRestX;
    float m_y = kRestY;
    bool m_host = true;
    bool m_singlePlayer = true;
    bool m_network = false;
    std::array<std::unique_ptr<qxContactPage>, kContactCount> m_pages;
    int32_t m_current = 0;
    bool m_playable = false;
    int32_t m_state = 0;
    // The row Enter was refused on (of the current contact); -1 for none.
    int32_t m_refusedRow = -1;
    // The contact and open count the log last said: said again whenever either changes.
    int32_t m_loggedContact = -1;
    int32_t m_loggedOpen = -1;
    qxNewButton m_next;
    qxNewButton m_previous;
};
