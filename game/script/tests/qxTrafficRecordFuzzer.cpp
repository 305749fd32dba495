// A client takes the traffic spawner's records from its host over the network: the first byte picks the record,
// the rest are its bytes. Any bytes of any length are read only when they are exactly one record, which then
// reads back alike from its own bytes.
#include "script/actions/qxSpawnTraffic.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
template <typename Record> void Check(const uint8_t* data, int32_t length)
{
    Record record;
    const bool read = DecodeTrafficRecord(data, length, record);
    if (read != (length == Record::kWireSize))
        __builtin_trap();
    if (!read)
        return;
    Record again;
    if (!DecodeTrafficRecord(&record, Record::kWireSize, again) || std::memcmp(&again, data, sizeof again) != 0)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t* const bytes = data + 1;
    const int32_t length = size - 1 > 4096 ? 4096 : static_cast<int32_t>(size - 1);
    switch (data[0] % 5)
    {
    case 0:
        Check<qxTrafficCarPool>(bytes, length);
        break;
    case 1:
        Check<qxAddCarMessage>(bytes, length);
        break;
    case 2:
        Check<qxDelCarMessage>(bytes, length);
        break;
    case 3:
        Check<qxAddParked>(bytes, length);
        break;
    default:
        Check<qxDelParked>(bytes, length);
        break;
    }
    return 0;
}
