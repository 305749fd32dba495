// qxPackSource: the name index of the pack and the listing rules for it.
#include "base/qxPackSource.h"

#include "base/qxLog.h"
#include "base/qxPackStream.h"
#include "base/qxPathResolver.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace
{

// Entry names of this length or more are not game paths.
constexpr size_t kMaxEntryName = 1024;
constexpr uint16_t kEncryptedFlag = 1;
constexpr uint16_t kUtf8NameFlag = 1 << 11;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;

struct PatternParts
{
    qxString folder;    // up to and including the last '\'
    qxString name;      // after it, up to and including the last '.'
    qxString extension; // after the last '.'
};

PatternParts SplitPackName(const qxString& text)
{
    const int32_t slash = text.FindCharReverse(u'\\');
    const qxString rest = text.SubstringFrom(slash + 1);
    const int32_t dot = rest.FindCharReverse(u'.');
    if (dot < 0)
        return {text.Substring({0, slash + 1}), rest, qxString()};
    return {text.Substring({0, slash + 1}), rest.Substring({0, dot + 1}), rest.SubstringFrom(dot + 1)};
}

bool MatchPart(const qxString& pattern, const qxString& entry)
{
    for (int32_t i = 0; i < pattern.Length(); ++i)
    {
        if (pattern[i] == u'*')
            return true;
        if (pattern[i] == u'?')
            continue;
        if (i >= entry.Length() || pattern[i] != entry[i])
            return false;
    }
    return true;
}

// Only entries that can be given back as they were stored: stored or deflated, not encrypted (no password is
// ever given), and within the 32-bit sizes of streams.
bool IsReadableEntry(const qxPackEntry& entry)
{
    return (entry.flags & kEncryptedFlag) == 0 && (entry.method == kStored || entry.method == kDeflated) &&
           entry.size <= static_cast<uint64_t>(INT32_MAX);
}

} // namespace

qxString NormalisePackName(const qxString& name)
{
    qxString normal = name;
    for (int32_t i = 0; i < normal.Length(); ++i)
    {
        if (normal[i] == u'/')
            normal[i] = u'\\';
    }
    normal.ToUpper();
    if (!normal.IsEmpty() && normal[normal.Length() - 1] == u'\\')
        normal = normal.Substring({0, normal.Length() - 1});
    return normal;
}

qxPackSource::qxPackSource(const qxString& packName) : m_packName(packName)
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(qxPathResolver::Get().Resolve(packName), error);
    struct stat info;
    if (error || stat(path.c_str(), &info) != 0)
        return;
    m_path = path.string();

    m_archive = qxPackArchive::Open(m_path);
    std::vector<qxPackDirectoryEntry> directory;
    const qxPackDirectoryResult result =
        m_archive != nullptr ? m_archive->ReadDirectory(directory) : qxPackDirectoryResult::NotAZipArchive;
    if (result != qxPackDirectoryResult::Read)
    {
        m_archive.reset();
        if (result == qxPackDirectoryResult::NotAZipArchive)
            LogPrint("qxPackSource: ^1%s^7 is damaged or not a zip archive; its files are not available", packName);
        else
            LogPrint("qxPackSource: ^1%s^7 is damaged (its directory cannot be read); its files are not available",
                     packName);
        return;
    }
    int32_t skipped = 0;
    for (const qxPackDirectoryEntry& entry : directory)
    {
        if (entry.name.size() >= kMaxEntryName || !IsReadableEntry(entry.entry))
        {
            ++skipped;
            continue;
        }
        const int32_t length = static_cast<int32_t>(entry.name.size());
        const qxString name = (entry.entry.flags & kUtf8NameFlag) != 0 ? FromUtf8(entry.name.data(), length)
                                                                       : WidenString(entry.name.data(), length);
        // The first of two entries with the same normalised name stays.
        m_entries.try_emplace(NormalisePackName(name), entry.entry);
    }
    if (skipped > 0)
        LogPrint("qxPackSource: %s: %d entries are encrypted, too large or use an unknown compression and were "
                 "left out",
                 packName, skipped);
}

std::vector<qxString> qxPackSource::GetEntryNames() const
{
    std::vector<qxString> names;
    for (const auto& entry : m_entries)
        names.push_back(entry.first);
    return names;
}

bool qxPackSource::Exists(const qxString& name)
{
    return m_entries.count(NormalisePackName(name)) != 0;
}

std::unique_ptr<qxStream> qxPackSource::Open(const qxString& name)
{
    const auto found = m_entries.find(NormalisePackName(name));
    if (found == m_entries.end())
        return nullptr;
    auto stream = std::make_unique<qxPackStream>(name, m_archive, found->second);
    if (stream->GetSize() == -1)
        return nullptr;
    return stream;
}

bool qxPackSource::List(std::vector<qxString>& out, const qxString& pattern, bool withDirectory, bool)
{
    qxString upper = pattern;
    for (int32_t i = 0; i < upper.Length(); ++i)
    {
        if (upper[i] == u'/')
            upper[i] = u'\\';
    }
    upper.ToUpper();
    const PatternParts wanted = SplitPackName(upper);
    bool found = false;
    // "Name*." asks for names without an extension, that is folders. Zip tools often store no entries for
    // folders: one is then known only from the files in it, and is listed once, as the disk would list it.
    const bool foldersOnly =
        wanted.extension.IsEmpty() && !wanted.name.IsEmpty() && wanted.name[wanted.name.Length() - 1] == u'.';
    std::set<qxString> folders;
    for (const auto& [name, position] : m_entries)
    {
        qxString listed = name;
        if (foldersOnly && name.Length() > wanted.folder.Length() && name.StartsWith(wanted.folder))
        {
            const qxString rest = name.SubstringFrom(wanted.folder.Length());
            const int32_t slash = rest.FindChar(u'\\');
            if (slash < rest.Length())
            {
                listed = wanted.folder + rest.Substring({0, slash});
                if (m_entries.count(listed) != 0 || !folders.insert(listed).second)
                    continue;
            }
        }
        const PatternParts parts = SplitPackName(listed);
        if (parts.folder != wanted.folder || !MatchPart(wanted.name, parts.name) ||
            !MatchPart(wanted.extension, parts.extension) ||
            (foldersOnly && (!parts.extension.IsEmpty() || parts.name.FindChar(u'.') < parts.name.Length())))
            continue;
        out.push_back(withDirectory ? listed : parts.name + parts.extension);
        found = true;
    }
    return found;
}
