// The physics layer's log lines: to the installed sink, else to stderr.
#include "qxPhysicsLog.h"

#include <cstdio>

namespace
{
qxPhysicsLogSink g_sink = nullptr;
}

void SetPhysicsLogSink(qxPhysicsLogSink sink)
{
    g_sink = sink;
}

void WritePhysicsLog(int32_t level, const qxString& text)
{
    if (g_sink != nullptr)
    {
        g_sink(level, text);
        return;
    }
    std::fprintf(stderr, "%s\n", ToUtf8(text).c_str());
}
