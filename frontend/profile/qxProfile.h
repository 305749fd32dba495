// qxProfile: everything the game remembers between runs. The player's progress, the controller bindings and the
// multiplayer choices (the saved record), with the video and audio settings and the control actions beside
// them, are kept in one file, "Misc\Config.ZKS", in the profile folder. A settings change arms a short
// countdown after which the main loop saves; progress changes save at once; the program saves once more at
// shutdown.
//
// One profile exists for the run; the front end owns it and hands it to whoever needs it.
#pragma once

#include "frontend/profile/qxControls.h"
#include "frontend/profile/qxProfileRecord.h"
#include "frontend/profile/qxProfileStorage.h"
#include "frontend/profile/qxSettings.h"
#include "frontend/select/qxMissionEntry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class qxInputDevice;
class qxVideoDevice;
class qxVolumeGroup;
class qxWindow;

// What the profile acts on; any of them may be absent (tests, shutdown), and its effects are then skipped.
struct qxProfileServices
{
    qxVideoDevice* video = nullptr;
    qxInputDevice* input = nullptr;
    // The game window the menu mode resets the device on.
    qxWindow* window = nullptr;
    // The volume groups of the game's effects, the menu sounds, the engine and console sounds, and music.
    qxVolumeGroup* gameEffects = nullptr;
    qxVolumeGroup* menuSounds = nullptr;
    qxVolumeGroup* engineSounds = nullptr;
    qxVolumeGroup* music = nullptr;
    // Language texts by key (the default player and server names, the keyboard's entry in the controller list).
    std::function<qxString(int32_t key)> text;
    // Restarts the frame timer after a video mode switch.
    std::function<void()> resetTimer;
    // Puts words in front of the player, wherever the player is (a save that failed).
    std::function<void(const qxString& text)> notify;
};

// What a player is told when a save failed for that reason (the system's error number, EWOULDBLOCK for a lock
// another program kept) in the profile folder: what was not saved, why, where, and what becomes of it.
std::string SaveFailureWords(int cause, const std::string& folder);

class qxProfile : public qxProfileRecord
{
  public:
    // Language keys of the texts the profile uses.
    static constexpr int32_t kDefaultPlayerNameText = 50310;
    static constexpr int32_t kDefaultServerNameText = 50311;
    static constexpr int32_t kKeyboardText = 170;
    // The countdown a settings change arms, in seconds.
    static constexpr float kAutosaveDelay = 0.1f;

    // Empty texts and lists, numbers 0, no folder: nothing is read or written until SetFolder.
    qxProfile();
    qxProfile(const qxProfile&) = delete;
    qxProfile& operator=(const qxProfile&) = delete;

    void SetServices(const qxProfileServices& services) { m_services = services; }
    const qxProfileServices& GetServices() const { return m_services; }
    // The folder the file lives in (it holds "Misc\Config.ZKS"), as an absolute path.
    void SetFolder(const std::string& folder) { m_storage = qxProfileStorage(folder); }
    const qxProfileStorage& GetStorage() const { return m_storage; }

    // Once, at start-up, after the video device exists: builds the video-mode list, then reads the file or,
    // when there is none, sets the defaults. A damaged or unreadable file is set aside as "Config.ZKS.corrupt"
    // and the backup "Config.ZKS.bak" is tried before the defaults; a backup that exists but could not be used
    // is not replaced by saves in this run. Arms the autosave, so what was read is written back shortly.
    void LoadOrDefaults();
    // The defaults of every setting, a keyboard set, and a new player's progress.
    void SetDefaults();
    // Writes the whole file, keeping the previous one as "Config.ZKS.bak"; a failure leaves the old file in
    // place, says why on the console and on the screen (notify), and the next save tries again. A backup that
    // could not be made is named on the console, once for each reason.
    bool Save();
    // Saves only when the file would differ from what is known to be on disk (the start-up controller choice).
    bool SaveIfChanged();
    // The file's bytes as Save would write them now.
    std::vector<uint8_t> Serialize() const;
    // Files written by this profile.
    int32_t GetWriteCount() const { return m_writes; }

    void ArmAutosave() { autosaveCountdown = kAutosaveDelay; }
    // A language text through the services; empty without them.
    qxString Text(int32_t key) const;

    // The menus run at 800 x 600 with the game's effects silent; the game at the chosen mode, after a save.
    void ApplyMenuVideoMode();
    void ApplyGameVideoMode();

    // A race of that mission (a script path or its key, see IsResultOfMission) was won.
    bool HasWonRace(const qxString& name) const;
    // After a reward: the first mission, in contact and mission order up to the contact level, that the old
    // counters did not unlock and the new ones do (won races passed over) becomes the selected one. False when
    // there is none or the mission table is not built.
    bool FindNewlyUnlockedMission(int32_t oldRespect, int32_t oldMoney, int32_t oldMissionCounter, int32_t newRespect,
                                  int32_t newMoney, int32_t newMissionCounter);
    // A linked script that lets the game start from it was loaded: the profile is written. The path is not kept.
    void SavePlayedScript(const qxString& path);

    // Not saved: the autosave countdown (seconds; the main loop saves when it crosses zero) and the contacts'
    // missions as the mission list built them.
    float autosaveCountdown = 0.0f;
    std::vector<std::vector<qxMissionEntry>> missionTable;

    qxSettings settings{*this};
    qxControls controls{*this};

  private:
    // True when the bytes were a sound file, now applied.
    bool TryLoad(const std::vector<uint8_t>& bytes, const std::string& source);
    // The main file failed (`what` says how): it is set aside and the backup read, else the defaults set.
    void LoadBackupInstead(const std::string& path, const char* what);
    // Reads the backup in the main file's place (`why`, when given, says what became of the main file for the
    // line); false when there is none or it cannot be used, and then no save of this run replaces a backup that
    // exists.
    bool LoadBackup(const std::string& path, const char* why);

    // Whether a save keeps the file it replaces as the backup.
    enum class BackupRule
    {
        Keep,
        // The file in place is damaged or unreadable: not until a save has replaced it.
        LeaveUntilSaved,
        // The backup could not be read and the defaults were set: never in this run.
        Leave,
    };

    qxProfileServices m_services;
    qxProfileStorage m_storage;
    // The bytes of the file in the profile folder as last read or written; empty when unknown.
    std::vector<uint8_t> m_onDisk;
    // Why the last save made no backup; empty when it made one (or had none to make).
    std::string m_backupFault;
    int32_t m_writes = 0;
    BackupRule m_backupRule = BackupRule::Keep;
};
