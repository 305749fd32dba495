// Fuzz target for the zip pack: the bytes are mounted as a pack, every indexed entry is opened, read and
// sought through. Whatever the bytes, nothing may read out of bounds, allocate by a size from the file or
// hang; damage shows as log lines and Failed streams.
#include "base/qxPackSource.h"
#include "platform/tests/qxScratchFolder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// Entries may claim up to 2 GB; a few kilobytes of deflate can expand to that, so reading stops early.
constexpr int32_t kReadLimit = 1 << 18;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const qxScratchFolder folder;
    if (!folder.Write("Data.QXP", data, size))
        return 0;
    const std::string path = (folder.Path() / "Data.QXP").string();

    qxPackSource pack(FromUtf8(path.c_str()));
    std::vector<qxString> listed;
    pack.List(listed, u"*.*", true, true);
    pack.List(listed, u"MISC\\*.QX", false, true);
    // Folder listings name folders the pack only implies through its entries' names.
    pack.List(listed, u"*.", true, false);
    pack.List(listed, u"TEXTURES\\FX\\EXPLOSION*.", true, false);

    uint8_t buffer[4096];
    for (const qxString& name : pack.GetEntryNames())
    {
        std::unique_ptr<qxStream> stream = pack.Open(name);
        if (stream == nullptr)
            continue;
        const int32_t limit = stream->GetSize() < kReadLimit ? stream->GetSize() : kReadLimit;
        while (stream->Tell() < limit && stream->Read(buffer, sizeof buffer) > 0)
        {
        }
        stream->Seek(limit / 3, 0);
        stream->ReadString();
        stream->Seek(-limit / 2, 1);
        stream->ReadWideString();
        stream->Seek(1, 1);
        stream->ReadInt();
    }
    return 0;
}
