// qxProfileStorage: the profile's file on disk, "Misc/Config.ZKS" in the profile folder (names matched without
// regard to letter case, as the game folder's are). Progress must survive a crash, a full disk and a second
// instance of the game:
// - a save writes "Config.ZKS.tmp" beside the file, flushes it to the disk, keeps the current file as
//   "Config.ZKS.bak" (made as "Config.ZKS.bak.tmp" and renamed over the old backup) and renames the new one over
//   it, so at every moment a whole file and a whole backup are in place; two instances take turns through a lock
//   on the folder;
// - a damaged or unreadable file is renamed "Config.ZKS.corrupt" (kept for the player), and the backup read
//   instead.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
    // Makes the folders on demand. On failure the old file stays as it was and the error says why. With
    // `keepBackup` false the backup is left as it is (the current file is not one to fall back on).
    bool Replace(const std::vector<uint8_t>& bytes, std::string& error, bool keepBackup = true) const;
    // Renames the main file "Config.ZKS.corrupt", replacing an older one.
    bool SetAside(std::string& error) const;

    // The largest file read, in bytes; anything larger is not a profile.
    static constexpr int64_t kLargestFile = 64 * 1024 * 1024;

  private:
    // The "Misc" folder in its disk spelling ("Misc" when there is none yet).
    std::string MiscFolder() const;
    bool Read(const std::string& suffix, std::vector<uint8_t>& bytes, std::string& error) const;

    std::string m_folder;
};

// Where the profile lives: "$XDG_DATA_HOME/morvane", else "$HOME/.local/share/morvane" (an installed game folder
// may be read-only, and several game folders share the player's progress); without either, the game folder.
std::string DefaultProfileFolder(const std::string& gameFolder);
