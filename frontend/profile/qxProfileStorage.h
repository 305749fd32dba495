// qxProfileStorage: the profile's file on disk, "Misc/Config.ZKS" in the profile folder (names matched without
// regard to letter case, as the game folder's are). Progress must survive a crash, a full disk and a second
// instance of the game:
// - a save writes "Config.ZKS.tmp" beside the file, flushes it to the disk, keeps the current file as
//   "Config.ZKS.bak" (made as "Config.ZKS.bak.tmp" and renamed over the old backup) and renames the new one over
//   it, so at every moment a whole file and a whole backup are in place; two instances take turns through a lock
//   on the folder, which a save waits for a few seconds at most (a program that keeps it longer has the save
//   fail, rather than the game stop until it lets go);
// - a damaged or unreadable file is renamed "Config.ZKS.corrupt" (kept for the player), and the backup read
//   instead.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What a save did not do: why the file was not replaced (the line, and the system's error number, or
// EWOULDBLOCK when another program kept the folder locked), and why the backup was not made though it was to be.
struct qxProfileSaveFault
{
    std::string error;
    int cause = 0;
    std::string backupError;
};

class qxProfileStorage
{
  public:
    // An absolute folder; with none, nothing exists and nothing can be saved.
    explicit qxProfileStorage(std::string folder = std::string()) : m_folder(std::move(folder)) {}

    const std::string& GetFolder() const { return m_folder; }
    // The main file's path as it is (or will be) on disk, for messages.
    std::string MainPath() const;

    // The main file or its backup, whole. False when it does not exist (the error stays empty) or cannot be
    // read (the error says why).
    bool ReadMain(std::vector<uint8_t>& bytes, std::string& error) const;
    bool ReadBackup(std::vector<uint8_t>& bytes, std::string& error) const;
    // Makes the folders on demand. On failure the old file stays as it was and the fault says why. With
    // `keepBackup` false the backup is left as it is (the current file is not one to fall back on). A backup that
    // could not be made does not stop the save: the fault's backupError says why it is missing.
    bool Replace(const std::vector<uint8_t>& bytes, qxProfileSaveFault& fault, bool keepBackup = true) const;
    // Renames the main file "Config.ZKS.corrupt", replacing an older one.
    bool SetAside(std::string& error) const;

    // The largest file read, in bytes; anything larger is not a profile.
    static constexpr int64_t kLargestFile = 64 * 1024 * 1024;
    // How long a save waits for another program to let go of the folder's lock: tries this far apart, in
    // milliseconds (the game stands still meanwhile).
    static constexpr int32_t kLockTries = 40;
    static constexpr int32_t kLockTryMilliseconds = 50;

  private:
    // The "Misc" folder in its disk spelling ("Misc" when there is none yet).
    std::string MiscFolder() const;
    bool Read(const std::string& suffix, std::vector<uint8_t>& bytes, std::string& error) const;

    std::string m_folder;
};

// Where the profile lives: "$XDG_DATA_HOME/morvane", else "$HOME/.local/share/morvane" (an installed game folder
// may be read-only, and several game folders share the player's progress); without either, the game folder.
std::string DefaultProfileFolder(const std::string& gameFolder);
