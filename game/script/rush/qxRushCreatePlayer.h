// qxRushCreatePlayer: a Rush player slot. Triggered while enabled, it runs in two phases, each mirrored to the
// peers so that a network client runs them as two messages: phase 0 lets the front end's parameter of the slot's
// name (qxRushCreatePlayerParameter) set up and fire the slot's create-car actions; phase 1 adopts the car they
// made (the last one reported), marks it with the parameter and, for a human, makes it a focus of the game. The
// slot reports its car and draws it on the radar in the slot's colour.
#pragma once

#include "base/qxColor.h"
#include "base/qxString.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxCar;
struct qxGetTriggerTarget;
struct qxRenderPayload;
struct qxScriptStage;
class qxRushCreatePlayerParameter;
class qxTexture;

class qxRushCreatePlayer : public qxTrigger
{
    QX_DECLARE_CLASS(qxRushCreatePlayer)
    QX_DECLARE_MESSAGE_MAP(qxRushCreatePlayer, qxTrigger)

  public:
    // The pass in which the game draws its radar.
    static constexpr int32_t kMapPass = 30;
    static constexpr const char16_t* kDefaultMapIcon = u"Map_Car.QXT";

    explicit qxRushCreatePlayer(qxScriptServices* services = nullptr);
    ~qxRushCreatePlayer() override;

    // Both phases as a script start runs them (the debug start without a script start).
    void Trigger();
    void RunPhases(int32_t sender);
    // The slot's radar colour: its place among the live slots of its scene, in handle order (0 green, 1 red,
    // 2 blue, 3 yellow); -1 when it is not in a scene.
    int32_t GetSlotIndex() const;
    // Green, red, blue, yellow for the first four slots, white for any other.
    static qxColor SlotColour(int32_t index);
    // Whether the adopted car is there and is not the local player's own (which the radar shows already).
    bool DrawsOnRadar() const;
    void Render(int32_t pass);

    qxString playerName = u"Player 1";
    uint8_t allowAI = 1;
    uint8_t allowCarSelect = 1;
    int32_t aiNameIndex = 0;
    // The car adopted in phase 1; not saved.
    int32_t playerCar = 0;
    qxString mapIcon = kDefaultMapIcon;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&);
    void OnRender(const qxRenderPayload& render, const qxMessageContext&);
    // The parameters of the player-record list that take this slot: the slot's name, and an AI only where the
    // slot allows one.
    std::vector<qxRushCreatePlayerParameter*> FindParameters(const qxScriptStage& stage) const;
    void AdoptCar(const qxScriptStage& stage, const qxRushCreatePlayerParameter& parameter);

    // The slot's own handle on the icon; made at the first radar pass (there is a video device then).
    std::unique_ptr<qxTexture> m_icon;
};
