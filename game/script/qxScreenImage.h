// qxScreenImage: fades a full-screen image or colour in, holds it and fades it out, and can duck the sound
// effects while it shows. A start trigger that pauses the world keeps the screen images among its targets
// running.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "base/qxColor.h"
#include "base/qxString.h"
#include "script/qxTrigger.h"

#include <array>
#include <cstdint>

class qxScreenImage : public qxTrigger
{
    QX_DECLARE_CLASS(qxScreenImage)

  public:
    explicit qxScreenImage(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // FadeIn + wait + fadeOut: at or beyond it the image is finished.
    float GetTotal() const { return fadeIn + wait + fadeOut; }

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
};
