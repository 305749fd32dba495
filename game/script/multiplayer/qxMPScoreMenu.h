// qxMPScoreMenu: the teams' names and scores, shown while the player holds Tab, and the end of a team game: any
// qxMPActionMessage ends the game, the scores stay on screen, and 10 s later the main menu comes back (once).
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <vector>

struct qxRenderPayload;
struct qxStepPayload;

class qxMPScoreMenu : public qxTrigger
{
    QX_DECLARE_CLASS(qxMPScoreMenu)
    QX_DECLARE_MESSAGE_MAP(qxMPScoreMenu, qxTrigger)

  public:
    // Seconds from the end of the game to the main menu.
    static constexpr float kMenuDelay = 10.0f;
    // The render pass of the score table, and the key (Tab) that shows it.
    static constexpr int32_t kRenderPass = 31;
    static constexpr int32_t kShowKey = 15;

    explicit qxMPScoreMenu(qxScriptServices* services = nullptr);

    // The teams (qxMPCreateCar objects) shown
    std::vector<int32_t> teamTriggers;

    // Running state; not saved. The game-over flag, once set, stays.
    uint8_t gameOver = 0;
    float countdown = 0.0f;
    // Set when the main menu was brought back, so that it is pushed once.
    uint8_t menuShown = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnGameOver();
    void OnTrigger();
    void OnUpdate(const qxStepPayload& step, const qxMessageContext&);
    void OnRender(const qxRenderPayload& render, const qxMessageContext&);
};
