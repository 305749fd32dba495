// Fuzz target for names from data against the game folder on disk: the resolver, the wildcard rules and the
// disk source's lookups and listings. The input is an entry name (any bytes up to the first newline, made a
// file in the folder when the system allows the name) and an engine path or pattern (the rest, as UTF-8 or,
// after a leading zero byte, as UTF-16 units). Names that would leave the folder must be refused, and nothing
// may read out of bounds or hang.
#include "base/qxDiskSource.h"
#include "base/qxPathResolver.h"
#include "base/qxStream.h"
#include "base/qxWildcard.h"
#include "platform/tests/qxScratchFolder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// A folder like the game's: folders and files in several letter cases, a name in no valid UTF-8, names with
// and without extensions.
void MakeGameFolder(const std::filesystem::path& root)
{
    const char* const files[] = {"Misc/English.QXL", "MISC/Czech.QXL", "Textures/Box.QXT", "Textures/box.qxt",
                                 "Audio/Menu.WAV",   "noext",          "Sub.Dir/a.b.c",    "\xff\xfe.bin"};
    for (const char* file : files)
    {
        const std::filesystem::path path = root / file;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << "data";
    }
    std::filesystem::create_directories(root / "Scratch");
}

// A name the system takes for a file in one folder.
bool IsFileName(const std::string& name)
{
    return !name.empty() && name.size() <= 255 && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

qxString PathFromBytes(const uint8_t* data, size_t size)
{
    if (size > 0 && data[0] == 0)
    {
        qxString wide;
        for (size_t i = 1; i + 1 < size; i += 2)
            wide += static_cast<char16_t>(data[i] | data[i + 1] << 8);
        return wide;
    }
    return FromUtf8(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const qxScratchFolder folder;
    static const bool ready = [] {
        if (folder.Path().empty())
            return false;
        MakeGameFolder(folder.Path());
        return chdir(folder.Path().c_str()) == 0;
    }();
    if (!ready || size > 1024)
        return 0;

    size_t split = 0;
    while (split < size && data[split] != '\n')
        ++split;
    const std::string entry(reinterpret_cast<const char*>(data), split);
    const qxString path = split < size ? PathFromBytes(data + split + 1, size - split - 1) : qxString();

    const bool made = IsFileName(entry) && folder.Write("Scratch/" + entry, data, split);
    const qxString entryName = FromUtf8(entry.c_str(), static_cast<int32_t>(entry.size()));
    MatchFileWildcard(path, entryName);
    MatchFileWildcard(entryName, path);

    // The resolver sees only what the game hands it: names that stay inside the folder.
    if (IsInsideGameFolder(path))
        qxPathResolver::Get().Resolve(path);

    qxDiskSource disk;
    disk.Exists(path);
    disk.IsWritable(path);
    if (std::unique_ptr<qxStream> stream = disk.Open(path))
    {
        uint8_t buffer[16];
        stream->Read(buffer, sizeof buffer);
    }
    std::vector<qxString> listed;
    disk.List(listed, path, true, true);
    disk.List(listed, qxString(u"Scratch\\") + path, false, false);

    if (made)
        std::filesystem::remove(folder.Path() / "Scratch" / entry);
    return 0;
}
