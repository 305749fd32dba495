// qxScreenImage: fades a full-screen image or colour in, holds it and fades it out, and can duck the sound
// effects while it shows. A start trigger that pauses the world keeps the screen images among its targets
// running. The effects come back to the player's setting when the image ends, is reset away or goes with the
// mission, so a mission never leaves the game silent.
#pragma once

#include "base/qxColor.h"
#include "base/qxString.h"
#include "script/machinery/qxTrigger.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class qxShader;
class qxTexture;
struct qxRenderPayload;
struct qxStepPayload;

class qxScreenImage : public qxTrigger
{
    QX_DECLARE_CLASS(qxScreenImage)
    QX_DECLARE_MESSAGE_MAP(qxScreenImage, qxTrigger)

  public:
    // The pass drawn above the other overlays, on an 800 x 600 layout.
    static constexpr int32_t kRenderPass = 31;
    static constexpr float kLayoutWidth = 800.0f;
    static constexpr float kLayoutHeight = 600.0f;
    // A reset during the fade-in or the hold lands this far before the fade-out, so the next step still ends
    // the hold and fires the targets.
    static constexpr float kResetLead = 0.001f;

    explicit qxScreenImage(qxScriptServices* services = nullptr);
    ~qxScreenImage() override;

    // FadeIn + wait + fadeOut: at or beyond it the image is finished.
    float GetTotal() const { return fadeIn + wait + fadeOut; }
    // The opacity at a time: rising over fadeIn, 1 for wait, falling over fadeOut; none after the total.
    std::optional<float> Opacity(float time) const;

    // While enabled: mirrors, loads the image and the shader afresh and starts from 0.
    virtual void Trigger(int32_t sender);
    // Advances; fires the targets as the hold ends; ducks the effects; lets go of the resources once finished.
    virtual void Update(float seconds);
    // During the fade-in or the hold: jumps to the fade-out (one already fading goes on from where it is).
    virtual void Reset();
    virtual void Render(int32_t pass);
    // The effects come back, then the object goes.
    void OnDestroy() override;

    qxTexture* GetImageTexture() const { return m_texture.get(); }
    bool IsDucking() const { return m_ducking != 0; }

    // Not saved: seconds since the last start; finished after loading.
    float elapsed = 10001.0f;
    // Seconds.
    float fadeIn = 0.5f;
    float wait = 10000.0f;
    float fadeOut = 0.5f;
    // The tint, or the fill colour without an image.
    qxColor colour{1.0f, 1.0f, 1.0f, 1.0f};
    // A texture name; empty for a plain colour fill.
    qxString imageName;
    qxString shaderName = u"qxSprite_Alpha.QXS";
    // Kept with the script and not used.
    std::array<uint8_t, 8> reservedBytes{};
    int32_t reservedA = 18;
    int32_t reservedB = 18;
    // Duck the sound effects while the image shows.
    uint8_t linkFxVolume = 1;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnUpdate(const qxStepPayload& step, const qxMessageContext&);
    void OnReset();
    void OnRender(const qxRenderPayload& render, const qxMessageContext&);
    void ReleaseResources();
    // The effects group back at the player's setting, when this image had lowered it.
    void RestoreEffects();

    std::unique_ptr<qxTexture> m_texture;
    std::unique_ptr<qxShader> m_shader;
    uint8_t m_ducking = 0;
};
