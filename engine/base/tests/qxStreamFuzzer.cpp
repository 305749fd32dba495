// Fuzz target for the typed reads: the bytes drive a sequence of reads and seeks over themselves. Strings
// never outgrow the data and reads never leave the buffer.
#include "base/qxMemoryStream.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    qxMemoryStream stream(u"fuzz.bin", data, static_cast<int32_t>(size));
    for (int32_t step = 0; step < 256 && stream.Tell() < stream.GetSize(); ++step)
    {
        switch (stream.ReadByte() % 8)
        {
        case 0:
            stream.ReadShort();
            break;
        case 1:
            stream.ReadInt();
            break;
        case 2:
            stream.ReadFloat();
            break;
        case 3:
            if (stream.ReadString().Length() > static_cast<int32_t>(size))
                std::abort();
            break;
        case 4:
            if (stream.ReadWideString().Length() > static_cast<int32_t>(size / 2))
                std::abort();
            break;
        case 5:
            stream.Skip(stream.ReadShort());
            break;
        case 6:
            stream.Seek(stream.ReadInt(), stream.ReadByte() % 3);
            break;
        default: {
            uint8_t buffer[64];
            stream.ReadFully(buffer, stream.ReadByte() % 65);
            break;
        }
        }
    }
    return 0;
}
