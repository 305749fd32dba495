// qxSoundRequest: a sound name resolved to a path with its decoder, on its way to the device.
#pragma once

#include "qxSoundDecoder.h"
#include "qxString.h"

struct qxSoundRequest
{
    qxSoundRequest() = default;
    // The decoder goes with the request unless it was handed over to the device.
    ~qxSoundRequest()
    {
        if (!streamed)
            delete decoder;
    }
    qxSoundRequest(const qxSoundRequest&) = delete;
    qxSoundRequest& operator=(const qxSoundRequest&) = delete;

    qxString name;
    bool is3D = false;
    // A streamed sound; also set when the decoder is handed over to the device, which then owns it.
    bool streamed = false;
    // Passed through by callers; the device ignores it.
    bool flag = false;
    qxSoundDecoder* decoder = nullptr;
};
