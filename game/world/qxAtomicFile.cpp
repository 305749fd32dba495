// Whole-file saves through a temporary file and a rename.
#include "world/qxAtomicFile.h"

#include "base/qxLog.h"
#include "base/qxPathResolver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Every folder of the disk path that does not exist yet (a sky read from the pack has none on disk).
bool MakeFolders(const std::string& file)
{
    // The search starts at 1 to skip a leading slash. For "/a/b/f.txt" it makes "/a" and then
    // "/a/b"; the last part is the file and is not made.
    for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1))
    {
        const std::string folder = file.substr(0, slash);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        // write may take only part of the bytes, so each round goes on from what is done; an
        // interrupted call is simply repeated.
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<size_t>(written);
    }
    // The data must reach the disk before the caller renames the file, or a crash could leave the
    // new name on incomplete contents.
    return fsync(fd) == 0;
}

} // namespace

bool IsPlainRelativePath(const qxString& path)
{
    if (path.IsEmpty() || path[0] == u'\\' || path[0] == u'/' || path.FindCharReverse(u':') >= 0)
        return false;
    int32_t start = 0;
    const int32_t length = path.Length();
    // Runs one past the end, so that the last component is checked like the others: in "a\.." the
    // end at 4 closes "..".
    for (int32_t i = 0; i <= length; ++i)
    {
        if (i < length && path[i] != u'\\' && path[i] != u'/')
            continue;
        const qxString component = path.Substring({start, i - start});
        if (component == qxString(u".."))
            return false;
        start = i + 1;
    }
    return true;
}

bool IsPlainFileName(const qxString& name)
{
    if (name.IsEmpty() || name == qxString(u".") || name == qxString(u".."))
        return false;
    for (int32_t i = 0; i < name.Length(); ++i)
    {
        if (name[i] == u'\\' || name[i] == u'/' || name[i] == u':')
            return false;
    }
    return true;
}

std::string SaveFileAtomically(const qxString& path, const std::vector<uint8_t>& bytes)
{
    if (!IsPlainRelativePath(path))
    {
        LogPrint("Not saved: %s is not a path inside the game folder", path);
        return {};
    }
    const std::string target = qxPathResolver::Get().Resolve(path);
    if (!MakeFolders(target))
    {
        LogPrint("Not saved: cannot create the folder of %s (%s)", path, qxString(std::strerror(errno)));
        return {};
    }
    const std::string temporary = target + ".tmp";
    // Leftovers of an earlier attempt are cut off. Being beside the target keeps both names on one
    // file system, which rename needs.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        LogPrint("Not saved: cannot create %s (%s)", path, qxString(std::strerror(errno)));
        return {};
    }
    const bool written = WriteAll(fd, bytes);
    const bool closed = close(fd) == 0;
    // The file is closed even after a failed write. Only complete data replaces the target; on any
    // failure the old file stays and the temporary one is deleted.
    if (!written || !closed || std::rename(temporary.c_str(), target.c_str()) != 0)
    {
        LogPrint("Not saved: cannot write %s (%s)", path, qxString(std::strerror(errno)));
        std::remove(temporary.c_str());
        return {};
    }
    LogPrint("Saved %s", qxString(target.c_str()));
    return target;
}
