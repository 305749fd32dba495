// The file-source list and the global file operations.
#include "base/qxFileSystem.h"

#include "base/qxDiskSource.h"
#include "base/qxLog.h"
#include "base/qxNullStream.h"
#include "base/qxPackSource.h"
#include "base/qxPathResolver.h"

#include <map>

#include <sys/stat.h>

namespace
{

// The list is created on the first call, so it can be used even while other static objects are
// still being constructed.
std::vector<std::unique_ptr<qxFileSource>>& Sources()
{
    // Never destroyed: streams and lookups may still happen while static objects are torn down.
    static auto* const sources = new std::vector<std::unique_ptr<qxFileSource>>();
    return *sources;
}

} // namespace

void AddFileSource(std::unique_ptr<qxFileSource> source)
{
    Sources().push_back(std::move(source));
}

void MountGameFolder()
{
    AddFileSource(std::make_unique<qxDiskSource>());
    AddFileSource(std::make_unique<qxPackSource>(u"Data.QXP"));
}

void RemoveAllFileSources()
{
    // The list owns its sources, so clearing it destroys them.
    Sources().clear();
}

std::unique_ptr<qxStream> OpenFile(const qxString& name)
{
    for (const auto& source : Sources())
    {
        // A null stream means this source cannot serve the name, and the search moves on to the
        // next one.
        if (std::unique_ptr<qxStream> stream = source->Open(name))
            return stream;
    }
    return std::make_unique<qxNullStream>(name);
}

bool FileExists(const qxString& name)
{
    for (const auto& source : Sources())
    {
        if (source->CanRead(name))
            return true;
    }
    return false;
}

bool SourceHasFile(const qxString& name)
{
    for (const auto& source : Sources())
    {
        if (source->Exists(name))
            return true;
    }
    return false;
}

bool ListFiles(std::vector<qxString>& out, const qxString& pattern, bool withDirectory, bool sorted)
{
    for (const auto& source : Sources())
    {
        if (source->List(out, pattern, withDirectory, sorted))
            return true;
    }
    return false;
}

std::vector<qxString> ListFilesInEverySource(const qxString& pattern)
{
    // Keyed by the upper-cased name: one entry per name whatever its case, kept in that order.
    std::map<qxString, qxString> byKey;
    // Unlike ListFiles, this ignores what List returns and asks every source, so a match in one
    // does not hide the names in the next.
    for (const auto& source : Sources())
    {
        std::vector<qxString> listed;
        source->List(listed, pattern, false, false);
        for (const qxString& name : listed)
        {
            // ToUpper changes the string in place, so the key is a copy and the listed spelling
            // survives as the value.
            qxString key = name;
            key.ToUpper();
            // emplace leaves an existing entry alone: if the first source lists "Readme.txt" and
            // the second "README.TXT", both have the key "README.TXT" and "Readme.txt" stays.
            byKey.emplace(std::move(key), name);
        }
    }
    std::vector<qxString> names;
    names.reserve(byKey.size());
    for (const auto& entry : byKey)
        names.push_back(entry.second);
    return names;
}

qxArray<qxString> ListFilesArray(const qxString& pattern)
{
    std::vector<qxString> names;
    // The result of ListFiles is not needed: with no match names stays empty, and the array
    // returned has count 0 and null data.
    ListFiles(names, pattern, false, true);
    qxArray<qxString> result;
    result.Resize(static_cast<int32_t>(names.size()));
    for (int32_t i = 0; i < result.count; ++i)
        result[i] = names[static_cast<size_t>(i)];
    return result;
}

bool RegisterFontFile(const qxString& name, qxFontRegistrar registrar)
{
    if (registrar == nullptr || name.IsEmpty() || !IsInsideGameFolder(name))
        return false;
    // The registrar takes a path of the operating system, so only the disk is looked at and the
    // file sources are not asked.
    const std::string path = qxPathResolver::Get().Resolve(name);
    struct stat info;
    // A missing file or a folder ends here silently, which keeps the log line below for files the
    // registrar itself refused.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (registrar(path))
        return true;
    LogPrint("qxFileSystem: font file ^1%s^7 is damaged or not a font; its faces are not available", name);
    return false;
}
