// The visibility grid's questions, which every entity that is drawn in the city may hear: whether it is in
// view, and, for occluders, their box and their drawing into the occlusion target.
#pragma once

#include "base/qxHash.h"
#include "base/qxMath.h"

#include <cstdint>

class qxCamera;

// qxVisTest: asked of each candidate once per frame; the entity sets visible when it is in view and may clear
// second. In-process (camera pointer).
struct qxVisTestPayload
{
    static constexpr int32_t kMessageId = HashName("qxVisTest");
    qxCamera* camera = nullptr;
    int32_t first = 0; // the caller's pass description
    int32_t count = 0;
    uint8_t visible = 0;
    uint8_t second = 1;
    int32_t styleId = 0; // 0 from the grid; a car light's style otherwise
};

// qxOcclusionData: an occluder's box (model space), placement and weight, filled by the entity.
struct qxOcclusionDataPayload
{
    static constexpr int32_t kMessageId = HashName("qxOcclusionData");
    qxVector3 centre;
    qxVector3 halfExtents;
    qxMatrix matrix;
    float weight = 0.0f;
};

// qxOcclusionRender: draw yourself into the occlusion target; phase 0 fills depth, phase 1 is queried.
struct qxOcclusionRenderPayload
{
    static constexpr int32_t kMessageId = HashName("qxOcclusionRender");
    qxCamera* camera = nullptr;
    int32_t phase = 0;
    int32_t passMask = 1;
};
