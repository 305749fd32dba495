// qxDiskSource: loose files of the game folder.
#include "base/qxDiskSource.h"

#include "base/qxFileStream.h"
#include "base/qxLog.h"
#include "base/qxPathResolver.h"
#include "base/qxWildcard.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Empty names are simply absent; names leaving the game folder are absent and reported.
bool IsAcceptable(const qxString& name)
{
    if (name.IsEmpty())
        return false;
    if (IsInsideGameFolder(name))
        return true;
    LogPrint("qxDiskSource: ^1%s^7 is outside the game folder and was refused", name);
    return false;
}

// Gives the later of the two separators, so mixed paths split correctly: "a/b\*.txt" has a slash
// at 1 and a backslash at 3, and the answer is 3. List relies on the result plus one being the
// length of the folder part.
int32_t LastSeparator(const qxString& path)
{
    return std::max(path.FindCharReverse(u'\\'), path.FindCharReverse(u'/'));
}

} // namespace

bool qxDiskSource::Exists(const qxString& name)
{
    // Opens a temporary stream and closes it again, so a name exists here exactly when Open would
    // succeed on it.
    return IsAcceptable(name) && qxFileStream(name).IsOpen();
}

bool qxDiskSource::IsWritable(const qxString& name)
{
    if (!IsAcceptable(name))
        return false;
    const std::string path = qxPathResolver::Get().Resolve(name);
    // An existing file is judged by its own permissions. A missing one could only be created, so
    // its folder decides below.
    if (access(path.c_str(), F_OK) == 0)
        return access(path.c_str(), W_OK) == 0;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    return access(folder.c_str(), W_OK) == 0;
}

std::unique_ptr<qxStream> qxDiskSource::Open(const qxString& name)
{
    if (!IsAcceptable(name))
        return nullptr;
    auto stream = std::make_unique<qxFileStream>(name);
    if (!stream->IsOpen())
        return nullptr;
    return stream;
}

bool qxDiskSource::List(std::vector<qxString>& out, const qxString& pattern, bool withDirectory, bool sorted)
{
    if (!IsAcceptable(pattern))
        return false;
    const int32_t split = LastSeparator(pattern);
    // For "Maps\*.dat" split is 4: the folder becomes "Maps\" with its separator, and the name
    // pattern "*.dat". The kept separator lets prefix + name join without adding one.
    const qxString folder = pattern.Substring({0, split + 1});
    const qxString namePattern = pattern.SubstringFrom(split + 1);
    if (namePattern.IsEmpty())
        return false;
    const std::string osFolder = folder.IsEmpty() ? "." : qxPathResolver::Get().Resolve(folder);
    DIR* const dir = opendir(osFolder.c_str());
    if (dir == nullptr)
        return false;
    const qxString prefix = withDirectory ? folder : qxString();
    bool found = false;
    while (const dirent* const entry = readdir(dir))
    {
        const std::string entryName = entry->d_name;
        if (entryName == "." || entryName == "..")
            continue;
        // The pattern is a qxString, so the UTF-8 bytes from the disk are converted before
        // matching.
        const qxString name = FromUtf8(entryName.c_str(), static_cast<int32_t>(entryName.size()));
        if (MatchFileWildcard(namePattern, name))
        {
            out.push_back(prefix + name);
            found = true;
        }
    }
    closedir(dir);
    // The sort covers all of out, including names that were in it before the call.
    if (sorted)
        std::stable_sort(out.begin(), out.end());
    return found;
}
