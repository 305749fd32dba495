// The profile: reading it at start-up (with the damaged-file and backup rules), saving, the two video modes and
// the queries of the mission list and the Rush end.
#include "frontend/profile/qxProfile.h"

#include "audio/qxVolumeGroup.h"
#include "base/qxFileSystem.h"
#include "base/qxLog.h"
#include "core/qxVideoDevice.h"
#include "frontend/profile/qxProfileFile.h"
#include "frontend/select/qxMissionList.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace
{

// The file's name in the game folder and the pack, which are read when the profile folder has no file.
constexpr const char16_t* kGameFolderFile = u"Misc\\Config.ZKS";
constexpr int32_t kMenuWidth = 800;
constexpr int32_t kMenuHeight = 600;

void SetGroupVolume(qxVolumeGroup* group, float volume)
{
    if (group != nullptr)
        group->SetVolume(volume);
}

bool ReadGameFolderFile(std::vector<uint8_t>& bytes)
{
    // A missing file and one of a refused size both give false, and LoadOrDefaults then falls
    // through to the defaults. True says only that bytes were read; TryLoad still judges them.
    if (!FileExists(kGameFolderFile))
        return false;
    const std::unique_ptr<qxStream> stream = OpenFile(kGameFolderFile);
    const int32_t size = stream->GetSize();
    // Tested before the cast below: a size of -1 turned into size_t would ask for an enormous
    // buffer.
    if (size < 0 || size > qxProfileStorage::kLargestFile)
        return false;
    bytes.assign(static_cast<size_t>(size), 0);
    // Read may deliver less than was asked for, so the buffer is cut to the count it returns and
    // no zero padding reaches the parser.
    bytes.resize(static_cast<size_t>(stream->Read(bytes.data(), size)));
    return true;
}

} // namespace

// Causes with a sentence of their own are picked by the switch, and any other number falls back to
// the system's text. ENOSPC, for example, gives "Your progress and settings were not saved: the
// disk is full", followed by the folder in brackets.
std::string SaveFailureWords(int cause, const std::string& folder)
{
    const char* why = nullptr;
    switch (cause)
    {
    case EROFS:
        why = "the disk it is kept on is read-only";
        break;
    case EACCES:
    case EPERM:
        why = "the game is not allowed to write into its folder";
        break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        why = "the disk is full";
        break;
    case EISDIR:
        why = "a folder stands where the game writes its file";
        break;
    case EWOULDBLOCK:
        why = "another program keeps its folder locked";
        break;
    default:
        break;
    }
    // The null pointer marks a cause without a sentence and is tested before it could be turned
    // into a std::string, which must not be built from null.
    const std::string reason = why != nullptr ? why : std::string("the system says: ") + std::strerror(cause);
    return "Your progress and settings were not saved: " + reason + " (" + folder +
           "/Misc). The game keeps them "
           "while it runs and tries again at the next save.";
}

qxProfile::qxProfile() = default;

qxString qxProfile::Text(int32_t key) const
{
    return m_services.text ? m_services.text(key) : qxString();
}

void qxProfile::SetDefaults()
{
    settings.SetDefaults();
    // Replaces just the record part of the profile; settings, controls, services and storage are
    // separate members and stay. It has to come before the lines below, which fill fields of the
    // fresh record. Without it a second call would add another keyboard set to the list.
    static_cast<qxProfileRecord&>(*this) = qxProfileRecord();
    controllerSets.push_back(DefaultKeyboardSet());
    playerName = Text(kDefaultPlayerNameText);
    lastCarFlag = 1;
    serverName = Text(kDefaultServerNameText);
    reservedSetting = 4;
    connectionChoice = 1;
}

// Parses into locals first, so a failed read leaves the profile as it was and the caller can go on
// to the next source. The bytes are not changed, which lets LoadOrDefaults keep them as the known
// disk content.
bool qxProfile::TryLoad(const std::vector<uint8_t>& bytes, const std::string& source)
{
    qxSettingValues values;
    qxProfileRecord record;
    std::string reason;
    if (!ReadProfileFile(bytes, values, record, reason))
    {
        LogPrint("qxProfile: %s is damaged: %s", source.c_str(), reason.c_str());
        return false;
    }
    static_cast<qxProfileRecord&>(*this) = std::move(record);
    settings.Apply(values);
    return true;
}

void qxProfile::LoadOrDefaults()
{
    settings.BuildVideoModeList(m_services.video);
    // Both are cleared before any reading, since the steps below set them only in some cases.
    m_onDisk.clear();
    m_backupRule = BackupRule::Keep;
    const std::string path = m_storage.MainPath();
    std::vector<uint8_t> bytes;
    std::string error;
    // ReadMain has three outcomes: true with bytes, false with an error for a file that cannot be
    // read, and false with an empty error for a file that is not there. Each has its own branch.
    if (m_storage.ReadMain(bytes, error))
    {
        if (TryLoad(bytes, path))
            m_onDisk = std::move(bytes);
        else
            LoadBackupInstead(path, "the damaged file");
    }
    else if (!error.empty())
    {
        LogPrint("qxProfile: %s", error.c_str());
        LoadBackupInstead(path, "the file that cannot be read");
    }
    else if (!LoadBackup(path, "is missing") && (!ReadGameFolderFile(bytes) || !TryLoad(bytes, "Misc\\Config.ZKS")))
    {
        SetDefaults();
    }
    // What was read goes back to the disk shortly, in the newest version.
    ArmAutosave();
}

void qxProfile::LoadBackupInstead(const std::string& path, const char* what)
{
    // Kept for the player, and out of the way of the next save; the backup has the progress before it.
    std::string error;
    // Goes first, because a later save would otherwise replace the file that is to be kept.
    if (m_storage.SetAside(error))
    {
        LogPrint("qxProfile: %s is kept as %s.corrupt", what, path.c_str());
    }
    else
    {
        LogPrint("qxProfile: %s", error.c_str());
        // The file still in place is no backup of anything.
        m_backupRule = BackupRule::LeaveUntilSaved;
    }
    // The null reason picks the shorter log line, as the main file's trouble has been logged by
    // now. The game folder's file is not tried on this path.
    if (!LoadBackup(path, nullptr))
        SetDefaults();
}

// With no backup at all, both the error and the bytes stay empty, so the result is false and the
// backup rule is left alone.
bool qxProfile::LoadBackup(const std::string& path, const char* why)
{
    std::string error;
    std::vector<uint8_t> bytes;
    if (m_storage.ReadBackup(bytes, error))
    {
        if (TryLoad(bytes, path + ".bak"))
        {
            if (why != nullptr)
                LogPrint("qxProfile: %s %s; the progress was read from %s.bak", path.c_str(), why, path.c_str());
            else
                LogPrint("qxProfile: the progress was read from %s.bak", path.c_str());
            return true;
        }
    }
    else if (!error.empty())
    {
        LogPrint("qxProfile: %s", error.c_str());
    }
    // A backup that exists but could not be used may still hold the player's progress: a new player's saves in
    // this run never take its place.
    if (!error.empty() || !bytes.empty())
        m_backupRule = BackupRule::Leave;
    return false;
}

std::vector<uint8_t> qxProfile::Serialize() const
{
    return WriteProfileFile(settings.GetValues(), *this);
}

// The order matters: the backup fault is logged whether or not the save worked, and the state
// describing the disk changes only after a successful replace.
bool qxProfile::Save()
{
    const std::vector<uint8_t> bytes = Serialize();
    qxProfileSaveFault fault;
    // The last argument asks for the replaced file to be kept as the backup; it is false under
    // both LeaveUntilSaved and Leave.
    const bool saved = m_storage.Replace(bytes, fault, m_backupRule == BackupRule::Keep);
    // Named once for each reason: a save comes with every change of progress and settings.
    if (fault.backupError != m_backupFault)
    {
        if (!fault.backupError.empty())
            LogPrint("qxProfile: %s", fault.backupError.c_str());
        m_backupFault = fault.backupError;
    }
    // A failed save leaves m_onDisk, the write count and the backup rule untouched, so the next
    // attempt starts from the same state.
    if (!saved)
    {
        LogPrint("qxProfile: could not save %s: %s", m_storage.MainPath().c_str(), fault.error.c_str());
        // The log is not where the player is: the progress of the session would be lost without a word.
        if (m_services.notify)
            m_services.notify(FromUtf8(SaveFailureWords(fault.cause, m_storage.GetFolder()).c_str()));
        return false;
    }
    m_onDisk = bytes;
    ++m_writes;
    // The file now in place is the one just written, so the next save may keep it as the backup.
    // Leave is not lifted here.
    if (m_backupRule == BackupRule::LeaveUntilSaved)
        m_backupRule = BackupRule::Keep;
    return true;
}

bool qxProfile::SaveIfChanged()
{
    // Compares the complete serialized bytes, so a change to any saved field counts. An empty
    // m_onDisk means the disk content is unknown and forces a save.
    if (!m_onDisk.empty() && Serialize() == m_onDisk)
        return true;
    return Save();
}

void qxProfile::ApplyMenuVideoMode()
{
    SetGroupVolume(m_services.gameEffects, 0.0f);
    SetGroupVolume(m_services.menuSounds, settings.effectsVolume.current);
    if (m_services.video != nullptr)
    {
        std::vector<qxTexture*> noExtraWindows;
        m_services.video->Init(m_services.window, {kMenuWidth, kMenuHeight}, noExtraWindows);
    }
    if (m_services.resetTimer)
        m_services.resetTimer();
}

void qxProfile::ApplyGameVideoMode()
{
    Save();
    // Only the menu sounds change here; the game's effects keep the volume they have, which is 0
    // after ApplyMenuVideoMode.
    SetGroupVolume(m_services.menuSounds, 0.0f);
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    // The device keeps its window; the bit depth is the device's own.
    if (m_services.video != nullptr && ParseVideoMode(settings.GetVideoModeText(), width, height, depth))
    {
        std::vector<qxTexture*> noExtraWindows;
        m_services.video->Init(nullptr, {width, height}, noExtraWindows);
    }
    if (m_services.resetTimer)
        m_services.resetTimer();
}

bool qxProfile::HasWonRace(const qxString& name) const
{
    // One win among the results is enough. Later losses are added as further entries and do not
    // undo it.
    return std::any_of(raceResults.begin(), raceResults.end(), [&name](const qxRaceResult& race) {
        return IsWonResult(race.result) && IsResultOfMission(race.name, name);
    });
}

bool qxProfile::FindNewlyUnlockedMission(int32_t oldRespect, int32_t oldMoney, int32_t oldMissionCounter,
                                         int32_t newRespect, int32_t newMoney, int32_t newMissionCounter)
{
    // The level is the highest open contact, hence the + 1: level 2 searches contacts 0, 1 and 2.
    // A negative level counts as 0, and a table that is not built gives 0 contacts and so no
    // search.
    const size_t contacts = std::min(missionTable.size(), static_cast<size_t>(std::max(contactLevel, 0)) + 1);
    for (size_t contact = 0; contact < contacts; ++contact)
    {
        const std::vector<qxMissionEntry>& missions = missionTable[contact];
        for (size_t k = 0; k < missions.size(); ++k)
        {
            const qxMissionEntry& mission = missions[k];
            if (mission.race != 0 && HasWonRace(MissionResultKey(mission.scriptPath)))
                continue;
            const int32_t index = static_cast<int32_t>(k);
            // One unmet requirement locks a mission, while all three must be met to open it. Take
            // index 2 needing respect 10 and money 500: going from 8, 600, 2 to 12, 600, 3
            // (respect, money, counter) selects it, because 8 was below 10. Starting from respect
            // 10 it was open already and is passed over.
            const bool lockedBefore =
                oldRespect < mission.requiredRespect || oldMoney < mission.requiredMoney || oldMissionCounter < index;
            const bool openNow = newRespect >= mission.requiredRespect && newMoney >= mission.requiredMoney &&
                                 newMissionCounter >= index;
            if (lockedBefore && openNow)
            {
                // The selection is written only on a hit. BookRewards relies on this: after false
                // it applies its own choice to the old selection.
                selectedContact = static_cast<int32_t>(contact);
                selectedMission = index;
                return true;
            }
        }
    }
    return false;
}

void qxProfile::SavePlayedScript(const qxString& /*path*/)
{
    Save();
}
