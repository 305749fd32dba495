// qxPathResolver: case-insensitive resolution of engine paths against the disk.
#include "base/qxPathResolver.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <vector>

namespace
{

// Two seconds covers every file system's timestamp granularity (FAT has two-second modification times).
constexpr int64_t kRacyWindowNs = 2'000'000'000;

bool IsSeparator(char16_t unit)
{
    return unit == u'\\' || unit == u'/';
}

// Runs of separators and those at either end yield no empty parts: "\Data//Maps\" gives "Data" and
// "Maps".
std::vector<qxString> SplitComponents(const qxString& path)
{
    std::vector<qxString> parts;
    int32_t start = 0;
    for (int32_t i = 0; i <= path.Length(); ++i)
    {
        // The end of the path counts as a separator, so the last part is stored too; testing the
        // length first keeps path[i] within the string.
        if (i == path.Length() || IsSeparator(path[i]))
        {
            if (i > start)
                parts.push_back(path.Substring({start, i - start}));
            start = i + 1;
        }
    }
    return parts;
}

int64_t Nanoseconds(const timespec& t)
{
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

qxString UpperName(const std::string& name)
{
    qxString upper = FromUtf8(name.c_str(), static_cast<int32_t>(name.size()));
    upper.ToUpper();
    return upper;
}

} // namespace

qxPathResolver& qxPathResolver::Get()
{
    // Never destroyed: loader threads may still resolve names while the process exits.
    static qxPathResolver* const resolver = new qxPathResolver();
    return *resolver;
}

// With "Data\Maps" on disk, "DATA\maps\New.txt" becomes "Data/Maps/New.txt": two parts are
// corrected through FindInFolder, and the missing last one is kept.
std::string qxPathResolver::Resolve(const qxString& path)
{
    std::string result = !path.IsEmpty() && IsSeparator(path[0]) ? "/" : "";
    bool resolving = true;
    for (const qxString& part : SplitComponents(path))
    {
        const std::string name = ToUtf8(part);
        if (name == ".")
            continue;
        // Taken before the separator is appended; an empty result means the current directory,
        // which stat and opendir need as ".".
        const std::string folder = result.empty() ? "." : result;
        if (!result.empty() && result.back() != '/')
            result += '/';
        if (!resolving || name == "..")
        {
            result += name;
            continue;
        }
        struct stat info;
        // An exact match needs neither the lock nor a listing.
        if (stat((result + name).c_str(), &info) == 0)
        {
            result += name;
            continue;
        }
        const std::string found = FindInFolder(folder, name);
        resolving = !found.empty();
        result += resolving ? found : name;
    }
    return result;
}

std::string qxPathResolver::FindInFolder(const std::string& folder, const std::string& name)
{
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::string();
    const qxString key = UpperName(name);

    const std::lock_guard<std::mutex> guard(m_mutex);
    // Keyed by device and inode, so different paths to one folder share a listing. The reference
    // is used only under the lock, which is held through a rescan.
    Listing& listing = m_listings[FolderId{info.st_dev, info.st_ino}];
    // Saved now because the stat of a hit below overwrites info.
    const int64_t modified = Nanoseconds(info.st_mtim);
    if (listing.scanned != 0 && listing.modified == modified)
    {
        const auto hit = listing.names.find(key);
        // The stat confirms that the cached name still exists; if it does not, the folder is read
        // again.
        if (hit != listing.names.end() && stat((folder + "/" + hit->second).c_str(), &info) == 0)
            return hit->second;
        // A folder modified at 10 s and scanned at 11 s is read again on a miss; scanned at 12 s
        // or later, the miss stands.
        if (hit == listing.names.end() && listing.scanned - modified >= kRacyWindowNs)
            return std::string();
    }

    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // This time was read before the scan, so a later change that moves the folder's time makes the
    // next lookup scan again.
    listing.modified = modified;
    listing.scanned = Nanoseconds(now);
    listing.names.clear();
    if (DIR* const dir = opendir(folder.c_str()))
    {
        while (const dirent* const entry = readdir(dir))
        {
            const std::string entryName = entry->d_name;
            if (entryName == "." || entryName == "..")
                continue;
            // Names differing only in case: the smallest byte string wins, whatever order the disk lists.
            auto [slot, inserted] = listing.names.try_emplace(UpperName(entryName), entryName);
            if (!inserted && entryName < slot->second)
                slot->second = entryName;
        }
        closedir(dir);
    }
    const auto hit = listing.names.find(key);
    return hit != listing.names.end() ? hit->second : std::string();
}

// Judges the text alone, without touching the disk; an empty path passes.
bool IsInsideGameFolder(const qxString& path)
{
    if (!path.IsEmpty() && IsSeparator(path[0]))
        return false;
    // Also refuses drive-relative paths such as "C:file".
    if (path.Length() >= 2 && path[1] == u':')
        return false;
    for (const qxString& part : SplitComponents(path))
    {
        // Whole components are compared, so a name like "a..b" passes.
        if (part == qxString(u".."))
            return false;
    }
    return true;
}
