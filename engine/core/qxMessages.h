// Payload records of the engine's messages and of the neighbour messages the entity manager sends by handle.
//
// Every record has a static_assert on its size. Records that hold a pointer (or an array that does) are
// in-process only: they never travel as raw bytes; messages that cross the network get wire records of
// their own. A record named after its message (qxOrientation...) carries the id as kMessageId and
// registers the message name when the first one is constructed.
#pragma once

#include "base/qxHash.h"
#include "base/qxQuaternion.h"
#include "base/qxVector3.h"

#include <cstdint>
#include <vector>

class qxCamera;
class qxPhysicsObject;

static_assert(sizeof(void*) == 8, "the in-process record sizes below assume a 64-bit build");

// qxSceneAdd, qxSceneDel: the size argument is 1 and the byte means nothing.
struct qxScenePayload
{
    uint8_t unused = 0;
};
static_assert(sizeof(qxScenePayload) == 1);

// qxUserInput.
struct qxUserInputPayload
{
    float value = 0.0f;
};
static_assert(sizeof(qxUserInputPayload) == 4);

// qxUpdate and qxFinalUpdate: the step in seconds.
struct qxStepPayload
{
    float seconds = 0.0f;
};
static_assert(sizeof(qxStepPayload) == 4);

// qxRender. In-process (camera pointer).
struct qxRenderPayload
{
    qxCamera* camera = nullptr;
    int32_t pass = 0;
    int32_t passMask = 0; // bit p set: draws in pass p
    int32_t styleId = 0;  // 0: each shader's current style
};
static_assert(sizeof(qxRenderPayload) == 24);

// Cars, characters and pedestrians fill in where they are.
struct qxOrientation
{
    static constexpr int32_t kMessageId = HashName("qxOrientation");

    qxOrientation();

    qxVector3 position{0.0f, 0.0f, 0.0f};
    qxQuaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
};
static_assert(sizeof(qxOrientation) == 28);

// Cars, characters and pedestrians set their physics object. In-process (pointer).
struct qxGetGeometry
{
    static constexpr int32_t kMessageId = HashName("qxGetGeometry");

    qxGetGeometry();

    qxPhysicsObject* object = nullptr;
};
static_assert(sizeof(qxGetGeometry) == 8);

// Script objects append the handles of their targets to the caller's array. In-process (heap array).
struct qxGetTriggerTarget
{
    static constexpr int32_t kMessageId = HashName("qxGetTriggerTarget");

    qxGetTriggerTarget();

    std::vector<int32_t> handles;
};
static_assert(sizeof(qxGetTriggerTarget) == 24);
