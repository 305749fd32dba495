// The engine's own message ids, and the message-name map.
//
// Ids are constants (HashName is constexpr), so they hold their value in every static initialiser. The
// payload records that go with them are in qxMessages.h.
#pragma once

#include "base/qxHash.h"
#include "base/qxString.h"

#include <cstdint>

// Sent by the entity manager to an object it adds / removes; payload qxScenePayload (size 1).
inline constexpr int32_t qxSceneAdd = HashName("qxSceneAdd");
inline constexpr int32_t qxSceneDel = HashName("qxSceneDel");
// The game world's input step; payload qxUserInputPayload.
inline constexpr int32_t qxUserInput = HashName("qxUserInput");
// The game world's fixed step, then its final step with the same length; payload qxStepPayload.
inline constexpr int32_t qxUpdate = HashName("qxUpdate");
inline constexpr int32_t qxFinalUpdate = HashName("qxFinalUpdate");
// A render pass; payload qxRenderPayload.
inline constexpr int32_t qxRender = HashName("qxRender");

// Inserts id -> name when the id has no name yet. The code that sends a message or builds its payload calls
// this once, on its first use. Messaging never reads the map: it only serves diagnostics.
void RegisterMessageName(int32_t id, const qxString& name);
// The name registered for the id; empty when none was.
qxString GetMessageName(int32_t id);
