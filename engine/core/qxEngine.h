// qxEngine: the program's engine object (the program owns it and hands it to whoever needs it). It is itself a layer
// (named "qxEngine") that owns the engine's console commands; it holds the devices, the window, the graphical console,
// the HUD font, the frame timer, the layer stack and the languages, and RunFrame is one frame of the program.
#pragma once

#include "base/qxString.h"
#include "base/qxTimer.h"
#include "core/ResourceFactory.h"
#include "core/qxAudioDevice.h"
#include "core/qxFont.h"
#include "core/qxLanguageList.h"
#include "core/qxMLP.h"
#include "core/qxSpriteBatch.h"
#include "core/qxVideoDevice.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class qxConsoleCommand;
class qxGUIConsole;
class qxEngineHook;
class qxInputDevice;
class qxWindow;

// Engine flags.
enum : uint32_t
{
    qxEngineRunning = 1,
    qxEngineLayerStack = 2,
    qxOverlayFps = 4,
    qxOverlayPrimitives = 8,
    qxOverlayVertices = 16,
    qxOverlayDrawCalls = 32,
    qxOverlayConstants = 64,
    qxOverlayConstantsSkipped = 128,
    qxOverlayTextureBinds = 256,
    // Where the last frame's time went, in milliseconds: simulation, scene walk, draws and present.
    qxOverlayFrameTimes = 512,
    qxOverlayAll = 0x3FC,
};

// The last frame's time by section, in seconds. The scene walk is what the layers report of their update (the
// visible objects collected and streamed); the simulation is the rest of the input and update passes.
struct qxFrameTimes
{
    float simulation = 0.0f;
    float sceneWalk = 0.0f;
    float draws = 0.0f;
    float present = 0.0f;
};

class qxEngine : public qxMLP
{
  public:
    // Named "qxEngine", sleep time -1, the start directory remembered. The desktop's accessibility settings
    // are left alone.
    qxEngine();
    ~qxEngine() override;

    // Before the window exists: log level, languages, defaults, search folders.
    void Startup(int32_t messageLevel);
    // After the window exists: the language, the devices (the engine owns the video and audio devices until
    // Shutdown; the input device stays its maker's), the consoles and the engine's commands.
    void Init(std::unique_ptr<qxVideoDevice> video, std::unique_ptr<qxAudioDevice> audio, qxInputDevice* input,
              const qxString& language);
    // Makes the 2-D drawer and resets the timer, once before the first frame.
    void Start();
    // The 2-D drawer, made now if Start has not made it yet (the intro movies draw before Start).
    qxSpriteBatch* CreateSpriteBatch();
    // One frame: timing, sleeps, the input step, updates, rendering, overlays, then the queued commands.
    void RunFrame();
    // One engine input step with the given step (the game's fixed-step loop calls it too).
    void ProcessInput(float step);
    void Shutdown();

    bool LoadLanguage(int32_t index);
    // Matches the bare name ("English") against the language files' names.
    bool SelectLanguage(const qxString& name);
    void RestoreCurrentDirectory();
    // Restarts the frame timer, so the time a video mode switch took does not enter the next frame's step.
    void ResetTimer() { m_timer.Reset(); }

    // Switches to the layer without stacking the old one.
    void SetMLP(qxMLP* layer, bool activate);
    // Pushes the current layer (even none) on the stack; the new layer starts transparent.
    void PushMLP(qxMLP* layer, bool activate);
    // Pushes the current layer (even none); the new layer starts transparent (fade in) or opaque, and is
    // always activated.
    void PushMLPFade(qxMLP* layer, bool fadeIn);
    // "Shot0001.TGA" ... "Shot0999.TGA", then "Shot1000.TGA" and on without padding.
    static qxString ScreenshotName(int32_t number);
    // "MLPStack has %d entries", then each entry and the current layer.
    void PrintMLPStack() const;

    // The smoothed, time-scaled step of this frame, in seconds; every layer reads it here.
    float GetFrameStep() const { return m_frameStep; }
    float GetRawStep() const { return m_rawStep; }
    int32_t GetFrameCounter() const { return m_frameCounter; }
    float GetTimeScale() const { return m_timeScale; }
    void SetTimeScale(float scale) { m_timeScale = scale; }
    float GetSleepTime() const { return m_sleepTime; }
    void SetSleepTime(float seconds) { m_sleepTime = seconds; }
    int32_t GetFramesAveraged() const { return m_framesAveraged; }
    void SetFramesAveraged(int32_t frames) { m_framesAveraged = frames; }
    float GetFps() const { return m_fps; }
    const qxFrameTimes& GetFrameTimes() const { return m_frameTimes; }
    // A layer's update brackets its scene walk with these; the time counts toward this frame's scene walk.
    void BeginSceneWalk() { m_walkTimer.Reset(); }
    void EndSceneWalk() { m_walkTime += m_walkTimer.Delta(); }
    uint32_t GetEngineFlags() const { return m_engineFlags; }
    void SetEngineFlags(uint32_t flags) { m_engineFlags = flags; }
    bool IsRunning() const { return (m_engineFlags & qxEngineRunning) != 0; }
    void Stop() { m_engineFlags &= ~qxEngineRunning; }

    qxMLP* GetCurrentMLP() const { return m_current; }
    qxMLP* GetPreviousMLP() const { return m_previous; }
    const std::vector<qxMLP*>& GetMLPStack() const { return m_stack; }

    qxVideoDevice* GetVideoDevice() const { return m_video.get(); }
    qxAudioDevice* GetAudioDevice() const { return m_audio.get(); }
    qxInputDevice* GetInputDevice() const { return m_input; }
    qxSpriteBatch* GetSpriteBatch() const { return m_spriteBatch.get(); }
    qxGUIConsole* GetConsole() const { return m_console.get(); }
    qxWindow* GetWindow() const { return m_window; }
    void SetWindow(qxWindow* window) { m_window = window; }
    // The engine owns the HUD font until Shutdown; a new one replaces the old.
    qxFont* GetHUDFont() const { return m_hudFont.get(); }
    void SetHUDFont(std::unique_ptr<qxFont> font);
    qxLanguageList& GetLanguages() { return m_languages; }
    // The run's resource factories: start-up adds their folders, the program its loaders; the devices the
    // engine is given resolve through them.
    qxResourceFactories& GetResources() { return m_resources; }
    // The directory the program started in, as the system's bytes.
    const std::string& GetStartDirectory() const { return m_startDirectory; }

    // Plays a sound of the engine's own (the console's) at the engine volume group's volume.
    void PlayEngineSound(const qxString& name);

    // A notice to the player, over whatever is on screen (menus or game) for kNoticeSeconds of real time, in a
    // band across the top: what went wrong that the player must know of now (progress that could not be saved),
    // wherever the player is. A new one takes the old one's place; the log has it too.
    void ShowNotice(const qxString& text);
    // The notice shown now; empty when none is.
    const qxString& GetNotice() const { return m_notice; }
    static constexpr float kNoticeSeconds = 10.0f;
    static constexpr float kNoticeLongestFrame = 0.1f;

    // What the platform and the renderer install, and tests replace.
    // The clock the frame timer reads (the system clocks by default); must outlive the engine.
    void SetClock(const qxClockSource& clock)
    {
        m_timer = qxTimer(clock);
        m_sectionTimer = qxTimer(clock);
        m_walkTimer = qxTimer(clock);
    }
    // Sleeps that many seconds; 0 yields the processor once.
    void SetSleeper(std::function<void(float seconds)> sleeper) { m_sleeper = std::move(sleeper); }
    // Whether the game window has the input focus (true while none is installed).
    void SetForegroundQuery(std::function<bool()> query) { m_foreground = std::move(query); }
    // Makes the 2-D drawer at Start (a recording one when no renderer installed its factory).
    void SetSpriteBatchFactory(qxSpriteBatchFactory factory) { m_spriteBatchFactory = factory; }
    // The effective volume of the engine's volume group (1 until audio installs it).
    void SetEngineVolume(std::function<float()> volume) { m_engineVolume = std::move(volume); }
    // Told right after each frame is presented, with the layer that frame drew (null with none); it may not
    // switch layers. Something outside the process (a benchmark) learns so when the menu is on screen.
    void SetPresentListener(std::function<void(const qxMLP*)> listener) { m_presentListener = std::move(listener); }
    // The RTF log file Init creates; empty for none.
    void SetConsoleFileName(const qxString& name) { m_consoleFileName = name; }
    // The optional hook told when a game's zone starts; none unless one is installed, and it must outlive
    // the engine or be taken away first.
    qxEngineHook* GetHook() const { return m_hook; }
    void SetHook(qxEngineHook* hook) { m_hook = hook; }

  private:
    void Sleep(float seconds);
    // Releases and removes stacked layers: all of them, or only those without qxMLPKeepCovered; null
    // entries are removed without a call.
    void ReleaseStacked(bool keepFlagged, size_t end);
    void RenderLayers(qxMLP* frameLayer, bool hadLayer);
    void DrawOverlays();
    // The notice's band and words, wrapped to the screen's width.
    void DrawNotice();
    void TakeScreenshot();
    void ExecuteCommands();
    void RegisterCommands();

    // Every call into the audio device is in qxEngineAudio.cpp.
    void AudioUpdate(float step);
    void AudioBeforeRender();
    void AudioAfterPresent();
    void DeleteAudioDevice();

    std::array<float, 10> m_history{};
    int32_t m_historyIndex = 0;
    int32_t m_framesAveraged = 1;
    float m_sleepTime = -1.0f;
    uint32_t m_engineFlags = 0;
    float m_fpsTime = 0.0f;
    int32_t m_fpsFrames = 0;
    float m_fps = 0.0f;
    // Before the devices, which resolve through it as long as they live.
    qxResourceFactories m_resources;
    std::vector<qxMLP*> m_stack; // bottom first; entries may be null
    qxMLP* m_previous = nullptr;
    qxMLP* m_current = nullptr;
    // Whether the log has named the current layer since it took over.
    bool m_currentAnnounced = false;
    std::unique_ptr<qxVideoDevice> m_video;
    std::unique_ptr<qxSpriteBatch> m_spriteBatch;
    qxInputDevice* m_input = nullptr;
    std::unique_ptr<qxAudioDevice> m_audio;
    qxWindow* m_window = nullptr;
    std::unique_ptr<qxGUIConsole> m_console;
    std::unique_ptr<qxFont> m_hudFont;
    float m_rawStep = 0.0f;
    float m_frameStep = 0.0f;
    int32_t m_frameCounter = 0;
    qxTimer m_timer;
    qxTimer m_sectionTimer;
    qxTimer m_walkTimer;
    float m_walkTime = 0.0f; // this frame's so far
    qxFrameTimes m_frameTimes;
    float m_timeScale = 1.0f;
    std::string m_startDirectory;
    qxLanguageList m_languages;

    std::vector<std::unique_ptr<qxConsoleCommand>> m_commands;
    std::function<void(float)> m_sleeper;
    std::function<bool()> m_foreground;
    std::function<float()> m_engineVolume;
    std::function<void(const qxMLP*)> m_presentListener;
    qxSpriteBatchFactory m_spriteBatchFactory = nullptr;
    qxString m_consoleFileName = u"Console.RTF";
    qxString m_notice;
    // Seconds of real time the notice stays.
    float m_noticeLeft = 0.0f;
    qxEngineHook* m_hook = nullptr;
};

// An outside party told when a game's zone starts: called with (0, 10.0), then given the zone's name. What it
// does with them is its own affair; nothing it returns is used.
class qxEngineHook
{
  public:
    virtual ~qxEngineHook() = default;
    virtual void Call(int32_t code, float value) = 0;
    virtual void SetText(const qxString& text) = 0;
};
