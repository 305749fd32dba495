// ReplaceFileSafely over POSIX files: mkostemp, write through stdio, fsync, rename, then the folder's fsync.
#include "editor/document/qxEditFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

std::string Reason(const std::string& what, const std::string& path, int code)
{
    return what + " " + path + ": " + std::strerror(code);
}

} // namespace

bool ReplaceFileSafely(const std::string& osPath, const std::vector<uint8_t>& bytes, std::string& error)
{
    std::filesystem::path target(osPath);
    std::error_code failure;
    if (std::filesystem::is_symlink(target, failure))
    {
        target = std::filesystem::weakly_canonical(target, failure);
        if (failure)
        {
            error = Reason("cannot follow", osPath, failure.value());
            return false;
        }
    }
    if (target.filename().empty())
    {
        error = osPath + " names no file";
        return false;
    }
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // Appended piece by piece: g++ 12 warns of an overlap (-Wrestrict) in a literal + temporary string.
    std::string hidden = ".";
    hidden.append(target.filename().string()).append(".XXXXXX");
    std::string temporary = (folder / hidden).string();
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
    {
        error = Reason("cannot create a file in", folder.string(), errno);
        return false;
    }
    // The new file takes the permissions of the one it replaces (mkostemp makes it private).
    struct stat existing;
    const mode_t mode =
        stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) ? existing.st_mode & 07777 : 0644;
    std::FILE* const file = fdopen(fd, "wb");
    if (file == nullptr)
    {
        const int code = errno;
        close(fd);
        unlink(temporary.c_str());
        error = Reason("cannot write", temporary, code);
        return false;
    }
    bool written = fchmod(fd, mode) == 0 && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                   std::fflush(file) == 0 && fsync(fd) == 0;
    int code = errno;
    if (std::fclose(file) != 0 && written)
    {
        written = false;
        code = errno;
    }
    if (!written)
    {
        unlink(temporary.c_str());
        error = Reason("cannot write", temporary, code);
        return false;
    }
    if (rename(temporary.c_str(), target.c_str()) != 0)
    {
        code = errno;
        unlink(temporary.c_str());
        error = Reason("cannot replace", target.string(), code);
        return false;
    }
    // The rename reaches the disk with the folder.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        fsync(folderFd);
        close(folderFd);
    }
    return true;
}
