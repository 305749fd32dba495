// qxAIDriver: a mission's computer driver. It picks a target among the entities its script sources report
// (highest priority first, then the nearest, and only one it can see), steers straight at the target's last
// known position, keeps under its speed limit, backs out when stuck, stops beside marker targets, and fires
// the car's current weapon when the situation suits that weapon. It writes the car's control fields directly
// and never uses the road graphs.
//
// It owns its player, which joins the manager at construction; leaving the scene ends that player, and the
// player ends its car and character, so a mission that wants to keep the car detaches it first.
#pragma once

#include "characters/qxCharacterGame.h"
#include "characters/qxDriver.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class qxViewRay;
struct qxStepPayload;
struct qxTargetMessage;

class qxAIDriver : public qxDriver
{
    QX_DECLARE_CLASS(qxAIDriver)
    QX_DECLARE_MESSAGE_MAP(qxAIDriver, qxDriver)

  public:
    // Speeds in units per second.
    static constexpr float kMaxSpeed = 694.4444f;
    static constexpr float kSlowSpeed = 27.777777f;
    static constexpr float kStuckSpeed = 10.0f;
    static constexpr float kStuckTime = 3.0f;
    static constexpr float kReverseTime = 3.0f;
    // A marker target (no health to lose) is approached no closer than this.
    static constexpr float kMarkerStop = 250.0f;
    // The line of sight starts this far above the car's centre, over the bonnet.
    static constexpr float kEyeHeight = 20.0f;
    // The ray reaches a little past the target so that the target's own surface is met.
    static constexpr float kSightReach = 1.1f;

    // The services must outlive the driver. Its own player joins the scene at once.
    explicit qxAIDriver(const qxDriverServices& services);

    bool IsComputer() const override { return true; }

    // Into the scene under the handle (a new one for 0), which owns the driver from then on; the player and the
    // car learn the driver, and the timers start afresh. The create action gives the car (SetCar) before this.
    // Null, with the driver deleted, when the handle is refused.
    static qxAIDriver* Register(std::unique_ptr<qxAIDriver> driver, int32_t handle);

    float stuckTime = 0.0f;
    float reverseTime = 0.0f;
    float weaponDelay = 0.0f;
    qxVector3 lastTargetPosition{0.0f, 0.0f, 0.0f};
    float maxSpeed = kMaxSpeed;
    float throttleLevel = 1.0f;
    // Script objects whose reported entities (or themselves, when they report nothing) are the candidates.
    std::vector<int32_t> sources;
    // Chosen by the last selection; 0 for none.
    int32_t currentTarget = 0;
    // The driver may fire (and boost).
    uint8_t weaponsAllowed = 0;
    // Kept for the create action (boost control, respawn near target, crush traffic); nothing reads them.
    std::array<uint8_t, 3> behaviour{0, 0, 0};

  private:
    void OnSceneAdd();
    void OnSceneDel();
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnRender();

    void Drive(qxCar& car, float dt);
    // The best candidate of the sources for a car at p; 0 for none.
    int32_t SelectTarget(const qxVector3& p);
    bool CanSee(const qxVector3& p, const qxTargetMessage& candidate);
    void RunSpeed(qxCar& car, float dt, float excess);
    void RunWeapons(qxCar& car, float dt);

    const qxDriverServices m_services;
};
