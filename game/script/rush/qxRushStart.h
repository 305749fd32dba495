// qxRushStart: the Rush countdown. Triggered while enabled, it puts a driver into every car its slots report (a
// human driver for this machine's player, a race driver for a computer player, a remote driver for a player of
// another machine), all held still; it counts down three seconds with a sound and a text for each, then releases
// the drivers and fires its targets. A second trigger restarts the count but makes no second driver for a car.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxCar;
class qxDriver;
class qxEntityManager;
struct qxRenderPayload;
struct qxScriptStage;
struct qxStepPayload;
class qxRushCreatePlayerParameter;

class qxRushStart : public qxTrigger
{
    QX_DECLARE_CLASS(qxRushStart)
    QX_DECLARE_MESSAGE_MAP(qxRushStart, qxTrigger)

  public:
    // The game's last screen pass.
    static constexpr int32_t kOverlayPass = 31;
    // Texts 60000 + whole seconds left while counting, 60003 for the second after the release.
    static constexpr int32_t kCountText = 60000;
    static constexpr int32_t kGoText = 60003;
    static constexpr float kCountSeconds = 3.0f;

    explicit qxRushStart(qxScriptServices* services = nullptr);

    void Trigger(int32_t sender);
    // Starts at once without a count (the debug start without a script start).
    void Start();
    void Update(float step);
    void Render(int32_t pass);
    // The text shown now; empty when none.
    qxString GetCountText() const;

    // Seconds left; -1 idle, and it keeps falling below 0 after the release. Not saved.
    float countdown = -1.0f;
    // Handles of the drivers it made, in order; not saved.
    std::vector<int32_t> drivers;
    // The qxRushCreatePlayer slots
    std::vector<int32_t> playerTriggers;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnUpdate(const qxStepPayload& step, const qxMessageContext&);
    void OnRender(const qxRenderPayload& render, const qxMessageContext&);
    // The new driver of the car as its parameter says, registered in the scene; null when none could be made.
    qxDriver* MakeDriver(const qxScriptStage& stage, qxCar& car, const qxRushCreatePlayerParameter& parameter);
    // The scene the cars and drivers live in: the game world's.
    qxEntityManager* GetDriverScene() const;
    // Whether one of this start's drivers still drives the car.
    bool IsDriven(const qxCar& car) const;
    void ReleaseDrivers();
    void PlayCountSound(const char16_t* name) const;
};
