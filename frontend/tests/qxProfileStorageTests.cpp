// Progress on disk: saves replace the file whole with a backup, a save killed or failing mid-write leaves the old
// progress, and a damaged or missing file gives way to the backup.
#include "frontend/profile/qxProfileStorage.h"

#include "base/qxDiskSource.h"
#include "frontend/tests/qxProfileFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

class ProfileStorage : public qxProfileTest
{
  protected:
    // Runs the action in a child process with the file-size limit given; the child's wait status.
    int RunInChild(rlim_t fileSizeLimit, bool ignoreSizeSignal, const std::function<int()>& action)
    {
        const pid_t child = fork();
        if (child == 0)
        {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            const rlimit size{fileSizeLimit, fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &size);
            if (ignoreSizeSignal)
                std::signal(SIGXFSZ, SIG_IGN);
            _exit(action());
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }

    // Runs the action in a child process that the kernel kills (SIGSYS) at its first call of the system call: a
    // save ended exactly there.
    int RunKilledAtCall(long call, const std::function<void()>& action)
    {
        const pid_t child = fork();
        if (child == 0)
        {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            sock_filter program[] = {
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call), 0, 1),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            };
            const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
            if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
                _exit(2);
            action();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }

    // The profile's start-up in the test's folder, as a later run makes it.
    void LoadFromTheFolder(qxProfile& loaded)
    {
        loaded.SetFolder(folder.Path().string());
        loaded.LoadOrDefaults();
    }

    // A profile's worth of race results well beyond the size limits below.
    void AddManyRaces()
    {
        for (int32_t i = 0; i < 4000; ++i)
            profile.raceResults.push_back({FormatString("Race%d", i), i % 2});
    }
};

TEST_F(ProfileStorage, ASaveReplacesTheFileAndKeepsThePreviousOneAsBackup)
{
    StartUp();
    EXPECT_EQ(profile.GetWriteCount(), 1);
    const std::vector<uint8_t> first = FileBytes();
    EXPECT_EQ(first, DefaultProfileBytes());
    EXPECT_FALSE(Exists("Misc/Config.ZKS.bak"));

    profile.money = 500;
    ASSERT_TRUE(profile.Save());
    EXPECT_EQ(FileBytes(), profile.Serialize());
    EXPECT_EQ(FileBytes("Misc/Config.ZKS.bak"), first);
    EXPECT_FALSE(Exists("Misc/Config.ZKS.tmp"));
}

TEST_F(ProfileStorage, ASaveKilledWhileWritingLeavesTheOldProgressReadable)
{
    StartUp();
    profile.money = 700;
    ASSERT_TRUE(profile.Save());
    const std::vector<uint8_t> old = FileBytes();

    // The file-size limit kills the child with SIGXFSZ partway through writing the new file.
    const int status = RunInChild(4096, false, [this] {
        AddManyRaces();
        profile.money = 1;
        profile.Save();
        return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    EXPECT_EQ(FileBytes("Misc/Config.ZKS.tmp").size(), 4096u);
    EXPECT_EQ(FileBytes(), old);

    qxProfile next;
    next.SetFolder(folder.Path().string());
    next.LoadOrDefaults();
    EXPECT_EQ(next.money, 700);
}

TEST_F(ProfileStorage, ASaveKilledAtAnyStepOfTheBackupLeavesTheFileAndAWholeBackup)
{
    StartUp();
    // Each call the backup's making uses, the first of its kind in a save, ends the save there.
    for (const long call :
         {static_cast<long>(SYS_unlinkat), static_cast<long>(SYS_linkat), static_cast<long>(SYS_renameat)})
    {
        std::filesystem::remove_all(folder.Path() / "Misc");
        profile.money = 100;
        ASSERT_TRUE(profile.Save());
        profile.money = 200;
        ASSERT_TRUE(profile.Save());
        const std::vector<uint8_t> old = FileBytes();
        const std::vector<uint8_t> backup = FileBytes("Misc/Config.ZKS.bak");

        const int status = RunKilledAtCall(call, [this] {
            profile.money = 300;
            profile.Save();
        });
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << "call " << call << ", status " << status;
        EXPECT_EQ(FileBytes(), old) << call;
        ASSERT_TRUE(Exists("Misc/Config.ZKS.bak")) << call;
        const std::vector<uint8_t> kept = FileBytes("Misc/Config.ZKS.bak");
        EXPECT_TRUE(kept == backup || kept == old) << call;

        // A main file lost now is read from the backup, and the next save leaves nothing of the killed one.
        std::filesystem::remove(folder.Path() / "Misc/Config.ZKS");
        qxProfile next;
        LoadFromTheFolder(next);
        EXPECT_EQ(next.money, kept == old ? 200 : 100) << call;
        ASSERT_TRUE(next.Save());
        ASSERT_TRUE(next.Save());
        EXPECT_FALSE(Exists("Misc/Config.ZKS.tmp")) << call;
        EXPECT_FALSE(Exists("Misc/Config.ZKS.bak.tmp")) << call;
    }
}

TEST_F(ProfileStorage, AFailedWriteIsReportedKeepsTheOldFileAndTheNextSaveTriesAgain)
{
    StartUp();
    const std::vector<uint8_t> old = FileBytes();

    // A full disk: the write fails (EFBIG) instead of killing the process.
    const int status = RunInChild(4096, true, [this] {
        qxLogCapture log;
        AddManyRaces();
        const bool saved = profile.Save();
        return !saved && log.Count("qxProfile: could not save") == 1 ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(FileBytes(), old);
    EXPECT_FALSE(Exists("Misc/Config.ZKS.tmp"));

    // A folder where the temporary file goes: the save fails in this process too, and succeeds once it is gone.
    std::filesystem::create_directory(folder.Path() / "Misc/Config.ZKS.tmp");
    profile.money = 42;
    {
        qxLogCapture log;
        EXPECT_FALSE(profile.Save());
        EXPECT_EQ(log.Count("qxProfile: could not save"), 1);
    }
    EXPECT_EQ(FileBytes(), old);
    std::filesystem::remove(folder.Path() / "Misc/Config.ZKS.tmp");
    EXPECT_TRUE(profile.Save());
    EXPECT_EQ(FileBytes(), profile.Serialize());
}

TEST_F(ProfileStorage, AFailedSaveIsToldToThePlayerInWordsOfWhatWasNotSavedAndWhy)
{
    std::vector<std::string> notices;
    qxProfileServices services = Services();
    services.notify = [&notices](const qxString& text) { notices.push_back(ToUtf8(text)); };
    profile.SetServices(services);
    StartUp();
    EXPECT_TRUE(notices.empty());

    // A folder where the new file is written: the save fails, the player is told so, and once the folder is gone
    // the next save succeeds, telling nothing.
    std::filesystem::create_directory(folder.Path() / "Misc/Config.ZKS.tmp");
    profile.money = 42;
    EXPECT_FALSE(profile.Save());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Your progress and settings were not saved: a folder stands where the game writes its "
                          "file (" +
                              folder.Path().string() +
                              "/Misc). The game keeps them while it runs and tries again at the next save.");
    std::filesystem::remove(folder.Path() / "Misc/Config.ZKS.tmp");
    EXPECT_TRUE(profile.Save());
    EXPECT_EQ(notices.size(), 1u);

    // What each failure says to the player.
    struct Case
    {
        int cause;
        const char* why;
    };
    const Case cases[] = {
        {EROFS, "the disk it is kept on is read-only"},
        {EACCES, "the game is not allowed to write into its folder"},
        {EPERM, "the game is not allowed to write into its folder"},
        {ENOSPC, "the disk is full"},
        {EDQUOT, "the disk is full"},
        {EFBIG, "the disk is full"},
        {EISDIR, "a folder stands where the game writes its file"},
        {EWOULDBLOCK, "another program keeps its folder locked"},
        {EIO, "the system says: Input/output error"},
    };
    for (const Case& c : cases)
    {
        const std::string words = SaveFailureWords(c.cause, "/home/p/.local/share/morvane");
        EXPECT_EQ(words, std::string("Your progress and settings were not saved: ") + c.why +
                             " (/home/p/.local/share/morvane/Misc). The game keeps them while it runs and tries again "
                             "at the next save.")
            << c.cause;
    }
}

TEST_F(ProfileStorage, ABackupThatCannotBeMadeIsNamedOnceAndTheSaveGoesOn)
{
    StartUp();
    profile.money = 100;
    ASSERT_TRUE(profile.Save());
    // A folder where the backup is made first: no backup can be made, and every later save keeps the old one.
    std::filesystem::create_directory(folder.Path() / "Misc/Config.ZKS.bak.tmp");
    const std::vector<uint8_t> backup = FileBytes("Misc/Config.ZKS.bak");
    {
        qxLogCapture log;
        for (const int32_t money : {200, 300})
        {
            profile.money = money;
            ASSERT_TRUE(profile.Save()) << "the progress is saved all the same";
            EXPECT_EQ(FileBytes(), profile.Serialize());
        }
        EXPECT_EQ(log.Count("qxProfile: " + (folder.Path() / "Misc").string() +
                            "/Config.ZKS.bak was not made: cannot remove Config.ZKS.bak.tmp: Is a directory"),
                  1)
            << "named at the first save, not again for the same reason";
        EXPECT_EQ(FileBytes("Misc/Config.ZKS.bak"), backup);
    }
    // Once it can be made again it is; the next fault is named again.
    std::filesystem::remove(folder.Path() / "Misc/Config.ZKS.bak.tmp");
    const std::vector<uint8_t> before = FileBytes();
    profile.money = 400;
    ASSERT_TRUE(profile.Save());
    EXPECT_EQ(FileBytes("Misc/Config.ZKS.bak"), before);
    std::filesystem::create_directory(folder.Path() / "Misc/Config.ZKS.bak.tmp");
    qxLogCapture log;
    profile.money = 500;
    ASSERT_TRUE(profile.Save());
    EXPECT_EQ(log.Count("Config.ZKS.bak was not made"), 1);
}

TEST_F(ProfileStorage, ALockHeldByAnotherProgramIsWaitedForABoundedWhileAndNamed)
{
    std::vector<std::string> notices;
    qxProfileServices services = Services();
    services.notify = [&notices](const qxString& text) { notices.push_back(ToUtf8(text)); };
    profile.SetServices(services);
    StartUp();
    const std::vector<uint8_t> old = FileBytes();
    const std::string misc = (folder.Path() / "Misc").string();
    // Another program's lock on the folder (a lock of another open file description, as another process's).
    const int held = open(misc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    {
        qxLogCapture log;
        profile.money = 77;
        EXPECT_FALSE(profile.Save()) << "the save gives up instead of waiting for as long as the lock is kept";
        EXPECT_EQ(log.Count("qxProfile: another program holds " + misc + " locked; the save waits for it up to 2 s"),
                  1);
        EXPECT_EQ(log.Count("qxProfile: could not save " + misc + "/Config.ZKS: another program kept " + misc +
                            " locked for 2 s"),
                  1);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("another program keeps its folder locked"), std::string::npos);
        EXPECT_EQ(FileBytes(), old);
    }
    // Let go of while the save waits (as it says that it waits), the lock is taken and the save goes through.
    class ReleaseOnWait : public qxLogOutput
    {
      public:
        explicit ReleaseOnWait(int lock) : m_lock(lock) {}
        void Write(int32_t, const qxString& text) override
        {
            if (ToUtf8(text).find("the save waits") != std::string::npos)
                flock(m_lock, LOCK_UN);
        }

      private:
        const int m_lock;
    };
    ReleaseOnWait release(held);
    qxLog::Get()->AddOutput(&release);
    const bool saved = profile.Save();
    qxLog::Get()->RemoveOutput(&release);
    close(held);
    EXPECT_TRUE(saved);
    EXPECT_EQ(FileBytes(), profile.Serialize());
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(ProfileStorage, ADamagedFileIsSetAsideAndTheBackupIsRead)
{
    StartUp();
    profile.money = 300;
    ASSERT_TRUE(profile.Save());
    profile.money = 400;
    ASSERT_TRUE(profile.Save());
    std::vector<uint8_t> damaged = FileBytes();
    damaged.resize(damaged.size() - 3);
    WriteFile(damaged);

    qxLogCapture log;
    qxProfile next;
    next.SetFolder(folder.Path().string());
    next.LoadOrDefaults();
    EXPECT_EQ(next.money, 300);
    EXPECT_EQ(log.Count("is damaged: the file ends inside the connection choice"), 1);
    EXPECT_EQ(log.Count(".bak"), 1);
    EXPECT_EQ(FileBytes("Misc/Config.ZKS.corrupt"), damaged);
    EXPECT_FALSE(Exists("Misc/Config.ZKS"));
    // Reading only arms the autosave; the next save makes the file again and keeps the backup it was read from.
    EXPECT_EQ(next.GetWriteCount(), 0);
    EXPECT_EQ(next.autosaveCountdown, qxProfile::kAutosaveDelay);
    ASSERT_TRUE(next.Save());
    EXPECT_EQ(next.Serialize(), FileBytes());

    // Both damaged: the defaults, and the damaged file kept.
    WriteFile({'Q', 'X', '2'});
    WriteFile({'n', 'o'}, "Misc/Config.ZKS.bak");
    qxProfile fresh;
    fresh.SetFolder(folder.Path().string());
    fresh.LoadOrDefaults();
    EXPECT_EQ(fresh.money, 0);
    EXPECT_EQ(fresh.reservedSetting, 4);
    EXPECT_EQ(FileBytes("Misc/Config.ZKS.corrupt"), (std::vector<uint8_t>{'Q', 'X', '2'}));
}

TEST_F(ProfileStorage, AFileThatCannotBeReadIsSetAsideAndTheBackupIsNeverReplacedByDefaults)
{
    StartUp();
    profile.money = 300;
    ASSERT_TRUE(profile.Save());
    profile.money = 400;
    ASSERT_TRUE(profile.Save());
    const std::vector<uint8_t> backup = FileBytes("Misc/Config.ZKS.bak");
    // Too large to be a profile: it cannot be read, as with an I/O error.
    const auto makeTooLarge = [this](const char* name) {
        std::filesystem::resize_file(folder.Path() / name, qxProfileStorage::kLargestFile + 1);
    };
    makeTooLarge("Misc/Config.ZKS");
    {
        qxLogCapture log;
        qxProfile next;
        next.SetFolder(folder.Path().string());
        next.LoadOrDefaults();
        EXPECT_EQ(next.money, 300);
        EXPECT_EQ(log.Count("is not a file of at most 64 MB"), 1);
        EXPECT_EQ(log.Count("the progress was read from"), 1);
        EXPECT_EQ(std::filesystem::file_size(folder.Path() / "Misc/Config.ZKS.corrupt"),
                  static_cast<uintmax_t>(qxProfileStorage::kLargestFile + 1));
        // The backup it was read from stays until a readable file has taken the main file's place.
        ASSERT_TRUE(next.Save());
        EXPECT_EQ(FileBytes("Misc/Config.ZKS.bak"), backup);
        next.money = 350;
        ASSERT_TRUE(next.Save());
        EXPECT_EQ(FileBytes("Misc/Config.ZKS.bak"), backup);
        ASSERT_TRUE(next.Save());
        EXPECT_EQ(next.money, 350);
    }

    // Neither can be read: the defaults, and no save of this run replaces the backup that may still be good.
    makeTooLarge("Misc/Config.ZKS");
    makeTooLarge("Misc/Config.ZKS.bak");
    qxProfile fresh;
    fresh.SetFolder(folder.Path().string());
    fresh.LoadOrDefaults();
    EXPECT_EQ(fresh.money, 0);
    for (int32_t save = 0; save < 3; ++save)
        ASSERT_TRUE(fresh.Save());
    EXPECT_EQ(FileBytes(), fresh.Serialize());
    EXPECT_EQ(std::filesystem::file_size(folder.Path() / "Misc/Config.ZKS.bak"),
              static_cast<uintmax_t>(qxProfileStorage::kLargestFile + 1));
}

TEST_F(ProfileStorage, AMissingFileBesideItsBackupIsReadFromTheBackupWhichNoSaveLoses)
{
    StartUp();
    profile.money = 77;
    ASSERT_TRUE(profile.Save());
    ASSERT_TRUE(profile.Save());
    const std::vector<uint8_t> backup = FileBytes("Misc/Config.ZKS.bak");
    // Killed after a damaged file was set aside, or deleted by the player: only the backup is left.
    const auto loseMainFile = [this] { std::filesystem::remove(folder.Path() / "Misc/Config.ZKS"); };
    loseMainFile();
    {
        qxLogCapture log;
        qxProfile next;
        LoadFromTheFolder(next);
        EXPECT_EQ(next.money, 77);
        EXPECT_EQ(log.Count("Config.ZKS is missing; the progress was read from"), 1);
        // The first save makes the main file and leaves the backup; the second keeps the first as the backup.
        ASSERT_TRUE(next.Save());
        EXPECT_EQ(FileBytes("Misc/Config.ZKS.bak"), backup);
        ASSERT_TRUE(next.Save());
    }
    loseMainFile();
    qxProfile again;
    LoadFromTheFolder(again);
    EXPECT_EQ(again.money, 77);

    // A backup that cannot be used may still be the player's: the defaults, and no save replaces it.
    loseMainFile();
    WriteFile({'Q', 'X', '2'}, "Misc/Config.ZKS.bak");
    qxProfile fresh;
    LoadFromTheFolder(fresh);
    EXPECT_EQ(fresh.money, 0);
    for (int32_t save = 0; save < 3; ++save)
        ASSERT_TRUE(fresh.Save());
    EXPECT_EQ(FileBytes("Misc/Config.ZKS.bak"), (std::vector<uint8_t>{'Q', 'X', '2'}));
}

TEST_F(ProfileStorage, AFirstVersionFileStaysAsTheBackupOfItsUpgrade)
{
    WriteFile(FirstVersionProfileBytes());
    // The start-up choice writes the upgrade at once: the file differs from what the newest version writes.
    StartUp();
    EXPECT_EQ(profile.playerName, qxString(u"Ann"));
    EXPECT_EQ(profile.GetWriteCount(), 1);
    EXPECT_EQ(FileBytes("Misc/Config.ZKS.bak"), FirstVersionProfileBytes());
    EXPECT_EQ(FileBytes(), profile.Serialize());
    EXPECT_EQ(FileBytes()[3], 0x02);
}

TEST_F(ProfileStorage, TheFileIsFoundAndReplacedInAnyLetterCase)
{
    WriteFile(PlayedProfileBytes(), "misc/CONFIG.zks");
    StartUp();
    EXPECT_EQ(profile.money, 12000);
    profile.money = 1;
    ASSERT_TRUE(profile.Save());
    EXPECT_EQ(FileBytes("misc/CONFIG.zks"), profile.Serialize());
    EXPECT_FALSE(Exists("Misc"));
}

TEST_F(ProfileStorage, AFileOfTheGameFolderIsTakenOverIntoTheProfileFolder)
{
    WriteFile(PlayedProfileBytes());
    AddFileSource(std::make_unique<qxDiskSource>());
    profile.SetFolder((folder.Path() / "player").string());
    StartUp();
    EXPECT_EQ(profile.money, 12000);
    profile.money = 2;
    ASSERT_TRUE(profile.Save());
    EXPECT_EQ(FileBytes("player/Misc/Config.ZKS"), profile.Serialize());
    EXPECT_EQ(FileBytes(), PlayedProfileBytes());
}

TEST(ProfileFolder, ThePlayersDataFolderComesFirst)
{
    struct Case
    {
        const char* data;
        const char* home;
        const char* folder;
    };
    const Case cases[] = {
        {"/data", "/home/p", "/data/morvane"},
        {"relative", "/home/p", "/home/p/.local/share/morvane"},
        {nullptr, "/home/p", "/home/p/.local/share/morvane"},
        {nullptr, nullptr, "/games/morvane"},
    };
    const std::string savedData = std::getenv("XDG_DATA_HOME") != nullptr ? std::getenv("XDG_DATA_HOME") : "";
    const std::string savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    const auto set = [](const char* name, const char* value) {
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    for (const Case& c : cases)
    {
        set("XDG_DATA_HOME", c.data);
        set("HOME", c.home);
        EXPECT_EQ(DefaultProfileFolder("/games/morvane"), c.folder);
    }
    set("XDG_DATA_HOME", savedData.empty() ? nullptr : savedData.c_str());
    set("HOME", savedHome.empty() ? nullptr : savedHome.c_str());
}

} // namespace
