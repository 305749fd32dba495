// The physics layer's log lines, in one place until the engine's log hub is linked in.
#pragma once

#include "qxFormat.h"

#include <cstdint>

// Receives every formatted physics log line with its level (0 errors, 1 warnings). Null restores stderr.
using qxPhysicsLogSink = void (*)(int32_t level, const qxString& text);
void SetPhysicsLogSink(qxPhysicsLogSink sink);

void WritePhysicsLog(int32_t level, const qxString& text);

template <typename... A> void PhysicsLogPrint(const char* format, const A&... args)
{
    WritePhysicsLog(0, FormatString(format, args...));
}

template <typename... A> void PhysicsLogWarning(const char* format, const A&... args)
{
    WritePhysicsLog(1, FormatString(format, args...));
}
