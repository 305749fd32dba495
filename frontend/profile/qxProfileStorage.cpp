// The profile file on disk over POSIX calls: whole-file reads, the replace through a flushed temporary file with
// a backup, and setting a damaged file aside.
#include "frontend/profile/qxProfileStorage.h"

#include "base/qxLog.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

constexpr const char* kFileName = "Config.ZKS";
// The lock's longest wait, in whole seconds, for the lines.
constexpr int32_t kLockWaitSeconds = qxProfileStorage::kLockTries * qxProfileStorage::kLockTryMilliseconds / 1000;

std::string ErrorText(const char* doing, const std::string& name)
{
    return std::string(doing) + " " + name + ": " + std::strerror(errno);
}

std::string UpperAscii(std::string text)
{
    for (char& c : text)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The entry of the folder named `name` in some letter case (an exact match first); `name` itself when there is
// none, so a new entry gets that spelling.
std::string FindEntry(const std::string& folder, const std::string& name)
{
    struct stat info;
    if (stat((folder + "/" + name).c_str(), &info) == 0)
        return name;
    DIR* const dir = opendir(folder.c_str());
    if (dir == nullptr)
        return name;
    const std::string key = UpperAscii(name);
    std::string found = name;
    while (const dirent* const entry = readdir(dir))
    {
        if (UpperAscii(entry->d_name) == key)
        {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Creates or truncates the file in the folder, writes the bytes and flushes them to the disk.
bool WriteFlushed(int folder, const std::string& name, const std::vector<uint8_t>& bytes, std::string& error)
{
    const int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        error = ErrorText("cannot create", name);
        return false;
    }
    if (!WriteAll(fd, bytes) || fsync(fd) != 0)
    {
        error = ErrorText("cannot write", name);
        close(fd);
        return false;
    }
    if (close(fd) != 0)
    {
        error = ErrorText("cannot write", name);
        return false;
    }
    return true;
}

bool ReadAll(int fd, const std::string& name, std::vector<uint8_t>& bytes, std::string& error)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
    {
        error = ErrorText("cannot read", name);
        return false;
    }
    if (!S_ISREG(info.st_mode) || info.st_size > qxProfileStorage::kLargestFile)
    {
        error = name + " is not a file of at most 64 MB";
        return false;
    }
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            error = ErrorText("cannot read", name);
            return false;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    // A file that shrank while being read is read as it now is.
    bytes.resize(done);
    return true;
}

// The current file becomes the backup in one rename: made under a name of its own first (a second name for it
// where the file system allows one, otherwise a flushed copy), then renamed over the old backup, so that a save
// ended at any step leaves a whole backup in place. False, with the reason, when no backup was made.
bool KeepBackup(int folder, const std::string& name, const std::string& backup, std::string& error)
{
    const std::string next = backup + ".tmp";
    if (unlinkat(folder, next.c_str(), 0) != 0 && errno != ENOENT)
    {
        error = ErrorText("cannot remove", next);
        return false;
    }
    if (linkat(folder, name.c_str(), folder, next.c_str(), 0) != 0)
    {
        const int fd = openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
        {
            error = ErrorText("cannot read", name);
            return false;
        }
        std::vector<uint8_t> bytes;
        const bool read = ReadAll(fd, name, bytes, error);
        close(fd);
        if (!read || !WriteFlushed(folder, next, bytes, error))
        {
            unlinkat(folder, next.c_str(), 0);
            return false;
        }
    }
    if (renameat(folder, next.c_str(), folder, backup.c_str()) != 0)
    {
        error = ErrorText(("cannot rename " + next + " to").c_str(), backup);
        unlinkat(folder, next.c_str(), 0);
        return false;
    }
    return true;
}

// The folder's lock, waited for kLockTries times at most: another instance saving lets go within milliseconds,
// and a program that keeps it longer must not stop the game. False, saying so once it waits, when it stays held;
// a folder that takes no locks at all (some network file systems) is saved into without.
bool LockFolder(int folder, const std::string& path)
{
    for (int32_t attempt = 0; attempt < qxProfileStorage::kLockTries; ++attempt)
    {
        if (flock(folder, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return true;
        if (attempt == 0)
            LogPrint("qxProfile: another program holds %s locked; the save waits for it up to %d s", path.c_str(),
                     kLockWaitSeconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(qxProfileStorage::kLockTryMilliseconds));
    }
    errno = EWOULDBLOCK;
    return false;
}

} // namespace

std::string qxProfileStorage::MiscFolder() const
{
    return m_folder + "/" + FindEntry(m_folder, "Misc");
}

std::string qxProfileStorage::MainPath() const
{
    const std::string misc = MiscFolder();
    return misc + "/" + FindEntry(misc, kFileName);
}

bool qxProfileStorage::Read(const std::string& suffix, std::vector<uint8_t>& bytes, std::string& error) const
{
    error.clear();
    if (m_folder.empty())
        return false;
    const std::string path = MainPath() + suffix;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno != ENOENT && errno != ENOTDIR)
            error = ErrorText("cannot open", path);
        return false;
    }
    const bool read = ReadAll(fd, path, bytes, error);
    close(fd);
    return read;
}

bool qxProfileStorage::ReadMain(std::vector<uint8_t>& bytes, std::string& error) const
{
    return Read("", bytes, error);
}

bool qxProfileStorage::ReadBackup(std::vector<uint8_t>& bytes, std::string& error) const
{
    return Read(".bak", bytes, error);
}

bool qxProfileStorage::Replace(const std::vector<uint8_t>& bytes, qxProfileSaveFault& fault, bool keepBackup) const
{
    fault = {};
    std::string& error = fault.error;
    // The failure's own number, taken before anything else can change errno.
    const auto fail = [&fault](std::string text) {
        fault.cause = errno;
        fault.error = std::move(text);
        return false;
    };
    if (m_folder.empty())
    {
        errno = ENOENT;
        return fail("there is no profile folder");
    }
    std::error_code made;
    std::filesystem::create_directories(m_folder, made);
    const std::string misc = MiscFolder();
    if (mkdir(misc.c_str(), 0755) != 0 && errno != EEXIST)
        return fail(ErrorText("cannot create", misc));
    const int folder = open(misc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return fail(ErrorText("cannot open", misc));
    // Another instance saving into the same folder is waited for rather than interleaving its file with ours.
    if (!LockFolder(folder, misc))
    {
        fail("another program kept " + misc + " locked for " + std::to_string(kLockWaitSeconds) + " s");
        close(folder);
        return false;
    }
    const std::string name = FindEntry(misc, kFileName);
    const std::string temporary = name + ".tmp";
    bool saved = WriteFlushed(folder, temporary, bytes, error);
    if (!saved)
        fault.cause = errno;
    if (saved)
    {
        struct stat info;
        if (keepBackup && fstatat(folder, name.c_str(), &info, 0) == 0 &&
            !KeepBackup(folder, name, name + ".bak", fault.backupError))
            fault.backupError = misc + "/" + name + ".bak was not made: " + fault.backupError;
        if (renameat(folder, temporary.c_str(), folder, name.c_str()) != 0)
        {
            fault.cause = errno;
            error = ErrorText("cannot replace", misc + "/" + name);
            saved = false;
        }
    }
    if (saved)
    {
        // The rename itself reaches the disk only with the folder.
        fsync(folder);
    }
    else
    {
        unlinkat(folder, temporary.c_str(), 0);
    }
    close(folder);
    return saved;
}

bool qxProfileStorage::SetAside(std::string& error) const
{
    const std::string path = MainPath();
    if (rename(path.c_str(), (path + ".corrupt").c_str()) != 0)
    {
        error = ErrorText("cannot rename", path);
        return false;
    }
    return true;
}

std::string DefaultProfileFolder(const std::string& gameFolder)
{
    // The data folder must be absolute; a relative one is ignored, as the convention asks.
    const char* const data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/')
        return std::string(data) + "/morvane";
    const char* const home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/share/morvane";
    return gameFolder;
}
