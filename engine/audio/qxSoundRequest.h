// qxSoundRequest: a sound name resolved to a path with its decoder, on its way to the device.
#pragma once

#include "audio/qxSoundDecoder.h"
#include "base/qxString.h"

#include <memory>

struct qxSoundRequest
{
    qxSoundRequest() = default;
    qxSoundRequest(const qxSoundRequest&) = delete;
    qxSoundRequest& operator=(const qxSoundRequest&) = delete;

    qxString name;
    bool is3D = false;
    // A streamed sound: the device takes the decoder over for the voice's stream.
    bool streamed = false;
    // Passed through by callers; the device ignores it.
    bool flag = false;
    // The decoder goes with the request unless the device took it.
    std::unique_ptr<qxSoundDecoder> decoder;
};
