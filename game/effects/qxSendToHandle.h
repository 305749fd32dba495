// Delivery of a payload to the object under a handle, shared by the effects' send helpers.
#pragma once

#include "core/qxEntityManager.h"
#include "core/qxMessageReceiver.h"

#include <cstdint>

// 0 for a null manager, handle 0, an unknown handle or an object without a handler for the id; else 1.
template <typename Payload>
int32_t SendToHandle(qxEntityManager* manager, int32_t handle, int32_t id, Payload& payload, int32_t extra)
{
    if (manager == nullptr || handle == 0)
        return 0;
    qxMessageReceiver* const receiver = manager->FindObjectByHandle(handle);
    if (receiver == nullptr)
        return 0;
    return receiver->Handle(id, &payload, static_cast<int32_t>(sizeof payload), extra);
}
