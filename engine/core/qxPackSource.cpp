// qxPackSource: the name index of the pack and the listing rules for it.
#include "qxPackSource.h"

#include "qxLog.h"
#include "qxPackArchive.h"
#include "qxPackStream.h"
#include "qxPathResolver.h"

#include <cstdint>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace
{

// Entry names of this length or more are not game paths; minizip would also cut them at the buffer.
constexpr uLong kMaxEntryName = 1024;
constexpr uLong kEncryptedFlag = 1;
// Bit 11 of the zip entry flags, 2048, marks the name as UTF-8.
constexpr uLong kUtf8NameFlag = 1 << 11;

// A path cut in three; joined in order, the parts give the whole text again. MAPS\A.B.TXT becomes
// MAPS\, A.B. and TXT.
struct PatternParts
{
    qxString folder;    // up to and including the last '\'
    qxString name;      // after it, up to and including the last '.'
    qxString extension; // after the last '.'
};

PatternParts SplitPackName(const qxString& text)
{
    const int32_t slash = text.FindCharReverse(u'\\');
    // Without a backslash the search must give -1, so that slash + 1 is 0: the folder is then
    // empty and the rest is the whole text.
    const qxString rest = text.SubstringFrom(slash + 1);
    const int32_t dot = rest.FindCharReverse(u'.');
    // A name without a dot gets an empty extension. The pattern *.* still finds it, because the
    // star accepts any name part and an empty extension too.
    if (dot < 0)
        return {text.Substring({0, slash + 1}), rest, qxString()};
    return {text.Substring({0, slash + 1}), rest.Substring({0, dot + 1}), rest.SubstringFrom(dot + 1)};
}

// Compares only as far as the pattern goes. A star accepts whatever follows and ends the test, a
// question mark passes even beyond the end of the entry, and an entry longer than the pattern
// still matches: TX accepts TXT, and an empty pattern accepts everything.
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

// Only entries minizip can give back as they were stored: stored or deflated, not encrypted (no password is
// ever given, and minizip would hand out the encrypted bytes), and within the 32-bit sizes of streams.
bool IsReadableEntry(const unz_file_info64& info)
{
    return (info.flag & kEncryptedFlag) == 0 &&
           (info.compression_method == 0 || info.compression_method == Z_DEFLATED) &&
           info.uncompressed_size <= static_cast<ZPOS64_T>(INT32_MAX);
}

} // namespace

// Makes the key used both to store and to look up entries, so both sides must go through it:
// maps/a.txt becomes MAPS\A.TXT. One trailing backslash is dropped, so the folder entry maps/
// becomes MAPS.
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

// Walks the zip directory once and keeps the position of each readable entry. A pack that does not
// exist leaves the index empty without a log line; a damaged one is logged.
qxPackSource::qxPackSource(const qxString& packName) : m_packName(packName)
{
    std::error_code error;
    // Open passes m_path to streams later, so an absolute path keeps them independent of the
    // current directory.
    const std::filesystem::path path = std::filesystem::absolute(qxPathResolver::Get().Resolve(packName), error);
    struct stat info;
    if (error || stat(path.c_str(), &info) != 0)
        return;
    m_path = path.string();

    const unzFile zip = OpenPackArchive(m_path);
    if (zip == nullptr)
    {
        LogPrint("qxPackSource: ^1%s^7 is damaged or not a zip archive; its files are not available", packName);
        return;
    }
    int32_t skipped = 0;
    int result = unzGoToFirstFile(zip);
    while (result == UNZ_OK)
    {
        unz_file_info64 entry;
        // The first call fetches only the sizes and flags; the name is read by a second call, once
        // its length is known to be acceptable.
        result = unzGetCurrentFileInfo64(zip, &entry, nullptr, 0, nullptr, 0, nullptr, 0);
        if (result != UNZ_OK)
            break;
        if (entry.size_filename >= kMaxEntryName || !IsReadableEntry(entry))
        {
            ++skipped;
            result = unzGoToNextFile(zip);
            continue;
        }
        // One byte more than the name, so minizip has room for the terminating zero.
        std::vector<char> raw(entry.size_filename + 1, 0);
        unz64_file_pos position;
        result =
            unzGetCurrentFileInfo64(zip, nullptr, raw.data(), static_cast<uLong>(raw.size()), nullptr, 0, nullptr, 0);
        // The position lets a stream go straight to its entry later without searching the
        // directory by name.
        if (result == UNZ_OK)
            result = unzGetFilePos64(zip, &position);
        if (result != UNZ_OK)
            break;
        const int32_t length = static_cast<int32_t>(entry.size_filename);
        const qxString name =
            (entry.flag & kUtf8NameFlag) != 0 ? FromUtf8(raw.data(), length) : WidenString(raw.data(), length);
        // The first of two entries with the same normalised name stays.
        m_entries.try_emplace(NormalisePackName(name),
                              EntryPosition{position.pos_in_zip_directory, position.num_of_file});
        result = unzGoToNextFile(zip);
    }
    unzClose(zip);
    // Only the end-of-list code proves that the whole directory was read. After any other result
    // the names gathered so far are dropped, so a pack is never offered in part.
    if (result != UNZ_END_OF_LIST_OF_FILE)
    {
        m_entries.clear();
        LogPrint("qxPackSource: ^1%s^7 is damaged (its directory cannot be read); its files are not available",
                 packName);
        return;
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

// The index is searched by the normalised name, but the stream keeps the caller's spelling. A size
// of -1 means the entry could not be opened, and the caller gets null as for an unknown name.
std::unique_ptr<qxStream> qxPackSource::Open(const qxString& name)
{
    const auto found = m_entries.find(NormalisePackName(name));
    if (found == m_entries.end())
        return nullptr;
    const unz64_file_pos position{found->second.directoryOffset, found->second.fileNumber};
    auto stream = std::make_unique<qxPackStream>(name, m_path, position);
    if (stream->GetSize() == -1)
        return nullptr;
    return stream;
}

// Appends to out without clearing it, and returns true only when this call added a name. The
// folder must be equal, so MAPS\*.TXT finds MAPS\A.TXT but not MAPS\OLD\B.TXT.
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
    for (const auto& [name, position] : m_entries)
    {
        const PatternParts parts = SplitPackName(name);
        if (parts.folder != wanted.folder || !MatchPart(wanted.name, parts.name) ||
            !MatchPart(wanted.extension, parts.extension))
            continue;
        out.push_back(withDirectory ? name : parts.name + parts.extension);
        found = true;
    }
    return found;
}
