// qxCheckpoint: a race gate placed by the script. Firing it arms it for the cars the firing object reports
// (each is told the gate is pending and how much time it adds); every frame the host, or the lone machine,
// watches the armed cars and lets the first one inside the gate's sphere pass: the car is told, the gate fires
// its alternate list (gates of other branches the car no longer needs) and then its own targets (the next
// gates or the race finish) with the passing car reported. Peers learn of arming and passes from the host.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxString.h"
#include "base/qxVector3.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxCar;
class qxMeshInstance;
class qxTexture;
struct qxGetTriggerTarget;
struct qxOrientation;
struct qxRenderPayload;
struct qxStepPayload;
struct qxTriggerAddCheckpoint;
struct qxTriggerAlternateMessage;
struct qxTriggerDelCheckpoint;
struct qxTriggerRender;

class qxCheckpoint : public qxTrigger
{
    QX_DECLARE_CLASS(qxCheckpoint)
    QX_DECLARE_MESSAGE_MAP(qxCheckpoint, qxTrigger)

  public:
    // The overlay pass of the banner and the mini-map pass of the gate's image.
    static constexpr int32_t kOverlayPass = 31;
    static constexpr int32_t kMapPass = 30;
    // The banner's language text.
    static constexpr int32_t kBannerText = 60050;
    // The sphere radius of a gate whose model gives no box (a missing model file): without it every car would
    // be inside at once, or none ever.
    static constexpr float kFallbackRadius = 40.0f;

    explicit qxCheckpoint(qxScriptServices* services = nullptr);
    ~qxCheckpoint() override;

    // Arms the gate for the cars the sender reports (while enabled).
    virtual void Trigger(int32_t sender);
    // The gate's pass detection (host or lone machine) and the banner's fade.
    virtual void Update(float dt);
    virtual void Render(int32_t pass);
    // The sphere radius from the model's box; kFallbackRadius without a usable box.
    float GetRadius() const;
    // The race banner's opacity for a fade (1 when just shown): fading in above 0.9, full down to 0.75, then
    // fade x 4/3.
    static float BannerOpacity(float fade);

    qxVector3 position;
    qxQuaternion rotation;
    qxString modelName = u"Checkpoint.QXM";
    qxString soundName = u"Checkpoint.WAV";
    qxString hudImage = u"Checkpoint.QXT";
    // Draw the gate even when it is not pending for the local player
    uint8_t alwaysVisible = 0;
    // Edited and kept; the game does not use it
    uint8_t hidden = 0;
    // Edited and kept; the game does not use it
    uint8_t silent = 0;
    // Seconds added to a registered car's checkpoint time
    float time = 20.0f;
    // Fired with qxTriggerAlternateMessage when a car passes
    std::vector<int32_t> alternateTargets;

    // Not saved: the cars for which the gate is pending, in arming order (a car armed twice is here twice).
    std::vector<int32_t> registeredCars;
    // 1 when the local player passed; falls by one third per second.
    float bannerFade = 0.0f;
    // Cleared by a race finish that plays its own sound for the same pass; the gate then stays silent once.
    uint8_t soundFlag = 1;
    // The car being reported while the gate fires.
    int32_t passingCar = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&);
    void OnOrientation(qxOrientation& where, const qxMessageContext&);
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnAlternate(const qxTriggerAlternateMessage* message, const qxMessageContext&);
    void OnPeerAdd(const qxTriggerAddCheckpoint& record, const qxMessageContext&);
    void OnPeerPass(const qxTriggerDelCheckpoint& record, const qxMessageContext&);
    void OnUpdate(const qxStepPayload& step, const qxMessageContext&);
    void OnRender(const qxRenderPayload& render, const qxMessageContext&);
    void OnEditorRender(const qxTriggerRender& render, const qxMessageContext&);
    void MakeModel();
    // Appends the car and tells it the gate is pending.
    void Register(int32_t car);
    // The banner and the sound for the local player's car, unless a finish silenced this pass.
    void PassFeedback(int32_t car);
    // The car of that handle, or null when it is gone or is no car.
    qxCar* FindCar(int32_t handle) const;
    bool IsLocalCarRegistered() const;

    std::unique_ptr<qxMeshInstance> m_model;
    std::unique_ptr<qxTexture> m_hudTexture;
    // The missing-model line is written once per gate.
    bool m_reportedNoBox = false;
};
