// qxFrontEndScreen: the layer of the select screen. It owns the screen's focus stack and its root panel, the
// select menu. Opening it starts a new game's players afresh: the previous game's player records are
// destroyed and handle numbering restarts, so the next game's players get small handles. The profile's
// console commands are offered while it exists.
#pragma once

#include "core/qxMLP.h"
#include "frontend/select/qxNewSelectMenu.h"
#include "ui/qxFocusStack.h"

#include <cstdint>
#include <memory>

class qxFrontEnd;

class qxFrontEndScreen : public qxMLP
{
  public:
    // The first handle the next game's players get.
    static constexpr int32_t kFirstHandle = 3;

    qxFrontEndScreen(qxFrontEnd& frontEnd, bool multiplayer);
    ~qxFrontEndScreen() override;

    void Input() override;
    void Update() override;
    void Render() override;
    void Activate() override;
    void Release() override { m_released = true; }

    qxNewSelectMenu& GetSelectMenu() { return *m_menu; }
    qxFocusStack& GetFocusStack() { return m_focus; }
    bool IsMultiplayer() const { return m_multiplayer != 0; }
    // Let go of by the engine: the front end may delete it.
    bool IsReleased() const { return m_released; }

  private:
    qxFrontEnd& m_frontEnd;
    qxFocusStack m_focus;
    uint8_t m_multiplayer = 0;
    std::unique_ptr<qxNewSelectMenu> m_menu;
    bool m_released = false;
};
