// An engine on the headless devices for tests: a clock moved by hand, sleeps recorded instead of slept, a
// recording video device, a scripted input device, a fixed-advance HUD font and a recording 2-D drawer, all
// writing into one journal so a test can check the order of a frame's calls.
#pragma once

#include "audio/qxVolumeGroup.h"
#include "base/qxClockSource.h"
#include "base/qxLog.h"
#include "base/tests/qxTestFolder.h"
#include "core/qxAudioDevice.h"
#include "core/qxEngine.h"
#include "core/qxFixedFont.h"
#include "core/qxGUIConsole.h"
#include "core/qxMLP.h"
#include "core/qxNullVideoDevice.h"
#include "core/qxRecordingSpriteBatch.h"
#include "core/qxScriptedInputDevice.h"
#include "core/qxTextureLoader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class qxManualClock final : public qxClockSource
{
  public:
    uint32_t Milliseconds() const override { return now; }
    int64_t Counter() const override { return 0; }
    double CounterFrequency() const override { return 0.0; }

    uint32_t now = 1000;
};

// A layer that writes its operations into the journal and can run a test's action inside one of them.
class qxTestLayer : public qxMLP
{
  public:
    qxTestLayer(const char* name, std::vector<std::string>& journal, float alpha = 1.0f, uint32_t flags = 0)
        : m_journal(journal)
    {
        SetName(name);
        SetAlpha(alpha);
        SetFlags(flags);
    }

    void Input() override { Note("Input", onInput); }
    void Update() override { Note("Update", onUpdate); }
    void Render() override { Note("Render", onRender); }
    void Activate() override { Note("Activate", onActivate); }
    void Deactivate() override { Note("Deactivate", onDeactivate); }
    void Release() override { Note("Release", onRelease); }

    // Each runs once, the next time its operation is called.
    std::function<void()> onInput, onUpdate, onRender, onActivate, onDeactivate, onRelease;

  private:
    void Note(const char* operation, std::function<void()>& action)
    {
        m_journal.push_back(NarrowString(GetName()) + " " + operation);
        if (action)
        {
            const std::function<void()> run = std::move(action);
            action = nullptr;
            run();
        }
    }

    std::vector<std::string>& m_journal;
};

// An audio device that only notes the engine's calls.
class qxJournalAudioDevice : public qxAudioDevice
{
  public:
    explicit qxJournalAudioDevice(std::vector<std::string>& journal) : m_journal(journal) {}
    ~qxJournalAudioDevice() override { m_journal.push_back("audio deleted"); }

    bool Init(const qxAudioSettings*, void*) override { return true; }
    void Update(float) override { m_journal.push_back("audio Update"); }
    void SetMaxVoices(int32_t) override {}
    qxSoundInstance* CreateVoice(qxSoundRequest&) override { return nullptr; }
    void ReleaseVoice(qxSoundInstance*) override {}
    void PlayOneShot3D(qxSoundRequest&, const qxVector3&, float, float, float, qxSoundHandle*) override {}
    void PlayOneShot(qxSoundRequest&, float, qxSoundHandle*) override {}
    void DetachHandle(qxSoundHandle*) override { m_journal.push_back("audio DetachHandle"); }
    void SetActive(float) override {}
    void SetTimeScale(float) override {}
    void SetListenerPosition(const qxVector3&) override {}
    void SetListenerOrientation(const qxQuaternion&) override {}
    void SetListenerVelocity(const qxVector3&) override {}
    void BeforeRender() override { m_journal.push_back("audio BeforeRender"); }
    void AfterPresent() override { m_journal.push_back("audio AfterPresent"); }
    bool ResolveSound(const qxString&, qxSoundRequest&) override { return false; }
    qxSoundInstance* CreateSound(const qxString&, bool, bool, bool) override { return nullptr; }
    void PlaySound(const qxString& name, float volume, qxSoundHandle*) override
    {
        m_journal.push_back("audio PlaySound " + NarrowString(name) + " " + std::to_string(volume));
    }
    void PlaySound3D(const qxString&, const qxVector3&, float, float, float, qxSoundHandle*) override {}
    qxVolumeGroups& Volumes() override { return m_volumes; }

  private:
    std::vector<std::string>& m_journal;
    qxVolumeGroups m_volumes;
};

// Stands in for the renderer's .QXT loader: every file decodes as an 8 x 8 texture.
class qxFixtureQxtLoader : public qxTextureLoader
{
  public:
    qxFixtureQxtLoader()
    {
        extensions.Resize(1);
        extensions[0] = u".QXT";
    }
    qxTexture* Load(const qxString&, qxVideoDevice& device) override
    {
        qxTextureDesc desc;
        desc.imageWidth = desc.surfaceWidth = 8;
        desc.imageHeight = desc.surfaceHeight = 8;
        return device.CreateTexture(desc);
    }
};

// The recording device with a hook that runs while the screen is read back (the time a screenshot takes).
class qxHookedVideoDevice : public qxNullVideoDevice
{
  public:
    using qxNullVideoDevice::qxNullVideoDevice;
    ~qxHookedVideoDevice() override
    {
        if (onDelete)
            onDelete();
    }
    bool ReadFrontBuffer(std::vector<uint32_t>& pixels) override
    {
        if (onReadBack)
            onReadBack();
        return qxNullVideoDevice::ReadFrontBuffer(pixels);
    }
    qxShader* LoadShader(const qxString& name) override
    {
        return onLoadShader ? onLoadShader(name) : qxNullVideoDevice::LoadShader(name);
    }
    void DrawIndexed(qxRange indices, qxRange vertices, int32_t primitiveType) override
    {
        if (onDrawIndexed)
            onDrawIndexed();
        qxNullVideoDevice::DrawIndexed(indices, vertices, primitiveType);
    }
    std::function<void()> onReadBack;
    std::function<void()> onDelete;
    // The test's materials (unset: none, so nothing draws); a note of each indexed draw, with its shader bound.
    std::function<qxShader*(const qxString& name)> onLoadShader;
    std::function<void()> onDrawIndexed;
};

class qxEngineTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The game folder holds the console's texture and a loader reads it, so opening the console logs
        // nothing.
        folder.Write("Console.QXT", "QX2");
        MountGameFolder();
        engine.GetResources().textures.ClearDecoders();
        engine.GetResources().textures.AddDecoder(std::make_unique<qxFixtureQxtLoader>());
        video = new qxHookedVideoDevice(640, 480);
        video->SetJournal(&journal);
        input.SetJournal(&journal);
        engine.SetClock(clock);
        engine.SetSleeper([this](float seconds) { sleeps.push_back(seconds); });
        engine.SetConsoleFileName(u"");
        // The console would otherwise start with whatever the test program printed before (its static
        // initialisers may print): each test's console holds only what its own engine printed.
        qxLog::Get()->ForgetEarlyLines();
        engine.Startup(0);
        engine.Init(std::unique_ptr<qxVideoDevice>(video), MakeAudioDevice(), &input, u"English");
        engine.SetHUDFont(std::make_unique<qxFixedFont>(8.0f, 12));
        engine.Start();
        batch = static_cast<qxRecordingSpriteBatch*>(engine.GetSpriteBatch());
        batch->SetJournal(&journal);
    }

    // The engine's audio device: one that notes the engine's calls, unless a test needs sounds that play.
    virtual std::unique_ptr<qxAudioDevice> MakeAudioDevice() { return std::make_unique<qxJournalAudioDevice>(journal); }

    void TearDown() override
    {
        engine.Shutdown();
        engine.GetResources().textures.ClearDecoders();
    }

    // Advances the clock, runs one frame and returns the frame's journal.
    std::vector<std::string> Frame(uint32_t milliseconds = 20)
    {
        journal.clear();
        clock.now += milliseconds;
        engine.RunFrame();
        return journal;
    }

    // Types the line on the console (opened for it when closed) and presses Enter; the command runs at the
    // end of the frame.
    void Type(const qxString& line)
    {
        qxGUIConsole* const console = engine.GetConsole();
        if (!console->IsOpen())
            console->Activate();
        console->GetEditLine().text = line;
        input.QueueTap(qxKeyEnter);
        Frame();
    }

    std::vector<std::string> Journal(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& line : journal)
        {
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        }
        return found;
    }

    qxTestFolder folder;
    qxManualClock clock;
    std::vector<std::string> journal;
    std::vector<float> sleeps;
    qxScriptedInputDevice input;
    qxHookedVideoDevice* video = nullptr;
    qxRecordingSpriteBatch* batch = nullptr;
    qxEngine engine;
};
