// qxHUDLink: shows the texts of other triggers (a count, a timer) at a corner of the screen, or the entities
// they report as blips on the mini-map.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "base/qxColor.h"
#include "base/qxString.h"
#include "script/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxHUDLink : public qxTrigger
{
    QX_DECLARE_CLASS(qxHUDLink)

  public:
    // 0 text at the top right, 1 text 50 pixels lower, 2 mini-map blips, 3 and 4 nothing drawn.
    static constexpr int32_t kHudSlots = 5;
    // The qxTriggerText modes: 0 increment, 1 decrement, 2 value out of maximum.
    static constexpr int32_t kLinkModes = 3;

    explicit qxHUDLink(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // The blip texture for the map slot.
    qxString imageName;
    qxColor colour{1.0f, 1.0f, 1.0f, 1.0f};
    // After loading, the remainder modulo kHudSlots (a negative value stays negative and selects no slot).
    int32_t hudSlot = 2;
    // After loading, the remainder modulo kLinkModes.
    int32_t linkMode = 0;
    std::vector<int32_t> linkedTriggers;

  protected:
    void Transfer(qxDumpFields& fields) override;
};
