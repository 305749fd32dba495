// Starts an engine for pixel tests on a GL device over a headless EGL context: the device with the program's
// material loader, the engine on the test's clock and input without sleeps or a console file, the 2-D drawer
// drawing through the device.
#pragma once

#include "base/qxClockSource.h"
#include "core/qxAudioDevice.h"
#include "core/qxEngine.h"
#include "platform/qxGLContext.h"
#include "render/qxGLVideo.h"
#include "render/qxMaterialShader.h"
#include "render/qxVideoSpriteBatch.h"

#include <cstdint>
#include <memory>
#include <vector>

// The engine's device, initialised at the size; null when this machine has no EGL surfaceless context or the
// device cannot start. The caller gives the engine its HUD font and starts it.
inline qxGLVideo* InitEngineOnHeadlessGL(qxEngine& engine, const qxClockSource& clock, qxInputDevice& input,
                                         std::unique_ptr<qxAudioDevice> audio, int32_t width, int32_t height)
{
    qxGLContext* const context = qxGLContext::CreateHeadless(width, height);
    if (context == nullptr)
        return nullptr;
    auto video = std::make_unique<qxGLVideo>(context);
    video->SetShaderLoader(qxMaterialShader::Load);
    std::vector<qxTexture*> none;
    if (!video->Init(nullptr, {width, height}, none))
        return nullptr;
    qxGLVideo* const device = video.get();
    engine.SetClock(clock);
    engine.SetSleeper([](float) {});
    engine.SetConsoleFileName(u"");
    engine.Startup(0);
    engine.SetSpriteBatchFactory(&qxVideoSpriteBatch::Create);
    engine.Init(std::move(video), std::move(audio), &input, u"English");
    return device;
}
