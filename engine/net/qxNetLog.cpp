// Network log lines. Until the engine's log hub is linked in, they go to the standard error stream.
#include "qxNetLog.h"

#include <cstdio>

void NetWarning(const qxString& text)
{
    std::fprintf(stderr, "qxNet: %s\n", ToUtf8(text).c_str());
}
