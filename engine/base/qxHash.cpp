// The untyped form of HashBytes, for records hashed as raw bytes.
#include "base/qxHash.h"

uint32_t HashBytes(uint32_t start, const void* bytes, size_t length)
{
    return HashBytes(start, static_cast<const uint8_t*>(bytes), length);
}
