// qxNullStream: reads give zeros.
#include "base/qxNullStream.h"

#include <cstring>

int32_t qxNullStream::Read(void* buffer, int32_t count)
{
    // A negative count would turn into a huge size_t.
    if (count > 0)
        std::memset(buffer, 0, static_cast<size_t>(count));
    return 0;
}
