// qxEngine: start-up, the frame, the input step, screenshots, the layer stack and shutdown.
#include "core/qxEngine.h"

#include "base/qxFileSystem.h"
#include "base/qxFileWriter.h"
#include "base/qxLog.h"
#include "base/qxRTFConsole.h"
#include "base/qxRandom.h"
#include "base/qxTgaImage.h"
#include "core/ResourceFactory.h"
#include "core/qxAudioDevice.h"
#include "core/qxConsoleCommand.h"
#include "core/qxFont.h"
#include "core/qxGUIConsole.h"
#include "core/qxInputDevice.h"
#include "core/qxRecordingSpriteBatch.h"
#include "core/qxVideoDevice.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits.h>
#include <sched.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

constexpr float kBackgroundSleep = 0.05f;
constexpr float kNoLayerSleep = 0.1f;

void SystemSleep(float seconds)
{
    if (!(seconds > 0.0f))
    {
        sched_yield();
        return;
    }
    // Whole milliseconds, as the frame has always slept.
    const int32_t ms = TruncateToInt(seconds * 1000.0f);
    if (ms <= 0)
    {
        sched_yield();
        return;
    }
    timespec request{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&request, &request) != 0 && errno == EINTR)
    {
    }
}

void AddSearchFolderOnce(ResourceFactory& factory, const qxString& folder)
{
    const std::vector<qxString>& folders = factory.GetSearchFolders();
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
        factory.AddSearchFolder(folder);
}

} // namespace

qxEngine::qxEngine() : m_sleeper(SystemSleep)
{
    SetName(u"qxEngine");
    // Kept as the bytes the system gave, so a name in any encoding finds its way back; a path longer than
    // the engine keeps is not remembered.
    char buffer[1024];
    if (getcwd(buffer, sizeof(buffer)) != nullptr)
        m_startDirectory = buffer;
}

qxEngine::~qxEngine()
{
    // The engine's commands go before the layer base lets go of them.
    m_commands.clear();
    m_spriteBatch.reset();
}

void qxEngine::Startup(int32_t messageLevel)
{
    qxLog::Get()->SetLevel(messageLevel);
    m_languages.Scan();
    LoadLanguage(0);

    m_current = nullptr;
    m_window = nullptr;
    m_hudFont.reset();
    m_frameStep = m_rawStep = 0.0f;
    m_frameCounter = 0;
    m_timeScale = 1.0f;
    m_engineFlags |= qxEngineRunning;
    m_history.fill(0.0f);
    m_historyIndex = 0;
    m_framesAveraged = 1;

    AddSearchFolderOnce(m_resources.textures, u"Textures");
    AddSearchFolderOnce(m_resources.textures, u"Menu");
    AddSearchFolderOnce(m_resources.shaders, u"Shaders");
    AddSearchFolderOnce(m_resources.sounds, u"Audio");
    AddSearchFolderOnce(m_resources.models, u"Models");

    m_engineFlags |= qxEngineLayerStack;
    m_fpsTime = 0.0f;
    m_fpsFrames = 0;
    m_fps = 0.0f;
}

void qxEngine::Init(std::unique_ptr<qxVideoDevice> video, std::unique_ptr<qxAudioDevice> audio, qxInputDevice* input,
                    const qxString& language)
{
    SelectLanguage(language);
    m_video = std::move(video);
    m_audio = std::move(audio);
    m_input = input;
    if (m_video != nullptr)
        m_video->SetResources(&m_resources);
    if (m_audio != nullptr)
        m_audio->SetSoundFactory(&m_resources.sounds);

    // Both outputs get what was printed before them (the pack and the language file are read first).
    m_console = std::make_unique<qxGUIConsole>(*this);
    qxLog::Get()->AddOutput(m_console.get());
    if (!m_consoleFileName.IsEmpty())
        qxLog::Get()->AddOutput(new qxRTFConsole(m_consoleFileName));
    qxLog::Get()->ForgetEarlyLines();

    m_engineFlags &= ~qxOverlayAll;
    RegisterCommands();
}

void qxEngine::Start()
{
    CreateSpriteBatch();
    m_timer.Reset();
}

qxSpriteBatch* qxEngine::CreateSpriteBatch()
{
    if (m_spriteBatch == nullptr)
    {
        const qxSpriteBatchFactory factory =
            m_spriteBatchFactory != nullptr ? m_spriteBatchFactory : &qxRecordingSpriteBatch::Create;
        m_spriteBatch.reset(factory(m_video.get()));
    }
    return m_spriteBatch.get();
}

void qxEngine::Shutdown()
{
    if (m_console != nullptr)
    {
        qxLog::Get()->RemoveOutput(m_console.get());
        m_console.reset();
    }
    m_hudFont.reset();
    DeleteAudioDevice();
    // The 2-D drawer holds buffers of the video device: it goes first, never after the device, and never from
    // a static destructor at exit.
    m_spriteBatch.reset();
    m_video.reset();
    // The window belongs to the window layer, which closes it; the engine only forgets it.
    m_window = nullptr;
}

void qxEngine::SetHUDFont(std::unique_ptr<qxFont> font)
{
    m_hudFont = std::move(font);
}

bool qxEngine::LoadLanguage(int32_t index)
{
    return m_languages.Load(index);
}

bool qxEngine::SelectLanguage(const qxString& name)
{
    return m_languages.Select(name);
}

void qxEngine::RestoreCurrentDirectory()
{
    if (!m_startDirectory.empty() && chdir(m_startDirectory.c_str()) != 0)
        LogWarning("qxEngine: Cannot return to %s", FromUtf8(m_startDirectory.c_str()));
}

void qxEngine::Sleep(float seconds)
{
    if (m_sleeper)
        m_sleeper(seconds);
}

void qxEngine::SetMLP(qxMLP* layer, bool activate)
{
    m_previous = m_current;
    if (m_current != nullptr)
        m_current->Deactivate();
    if (layer != nullptr)
    {
        layer->SetSecondsActive(0.0f);
        if (activate)
            layer->Activate();
    }
    m_current = layer;
    m_currentAnnounced = false;
}

void qxEngine::PushMLP(qxMLP* layer, bool activate)
{
    m_stack.push_back(m_current);
    if (layer != nullptr)
        layer->SetAlpha(0.0f);
    SetMLP(layer, activate);
}

void qxEngine::PushMLPFade(qxMLP* layer, bool fadeIn)
{
    m_stack.push_back(m_current);
    if (layer != nullptr)
        layer->SetAlpha(fadeIn ? 0.0f : 1.0f);
    SetMLP(layer, true);
}

void qxEngine::PrintMLPStack() const
{
    const int32_t size = static_cast<int32_t>(m_stack.size());
    LogPrint("MLPStack has %d entries", size + 1);
    const auto print = [](int32_t index, const qxMLP* layer) {
        if (layer != nullptr)
            LogPrint("%d. %s", index, layer->GetName());
        else
            LogPrint("%d. null", index);
    };
    for (int32_t i = 0; i < size; ++i)
        print(i, m_stack[static_cast<size_t>(i)]);
    print(size, m_current);
}

void qxEngine::ReleaseStacked(bool keepFlagged, size_t end)
{
    // By index against the live size: a layer's Release may itself change the stack.
    size_t i = 0;
    while (i < std::min(end, m_stack.size()))
    {
        qxMLP* const layer = m_stack[i];
        if (keepFlagged && layer != nullptr && (layer->GetFlags() & qxMLPKeepCovered) != 0)
        {
            ++i;
            continue;
        }
        m_stack.erase(m_stack.begin() + static_cast<std::ptrdiff_t>(i));
        if (end != SIZE_MAX)
            --end;
        if (layer != nullptr)
            layer->Release();
    }
}

void qxEngine::RunFrame()
{
    const bool layerStack = (m_engineFlags & qxEngineLayerStack) != 0;
    qxMLP* frameLayer = nullptr;
    bool hadLayer = false;
    bool repeat = false;
    float updateTime = 0.0f;
    m_walkTime = 0.0f;
    do
    {
        repeat = false;

        const float delta = m_timer.Delta();
        m_history[static_cast<size_t>(m_historyIndex)] = delta;
        m_historyIndex = (m_historyIndex + 1) % 10;
        const int32_t frames = std::clamp(m_framesAveraged, 1, 10);
        float sum = 0.0f;
        float weights = 0.0f;
        float weight = 1.0f;
        for (int32_t k = 0; k < frames; ++k)
        {
            sum += weight * m_history[static_cast<size_t>((m_historyIndex - 1 - k + 20) % 10)];
            weights += weight;
            weight *= 0.5f;
        }
        m_frameStep = m_timeScale * sum / weights;
        m_rawStep = m_timeScale * delta;

        if (m_frameStep < 0.1f && m_foreground && !m_foreground())
            Sleep(kBackgroundSleep);
        if (m_sleepTime >= 0.0f)
            Sleep(m_sleepTime);

        hadLayer = m_current != nullptr;
        if (!hadLayer)
        {
            if (m_console != nullptr)
                m_console->WriteDirect(u"qxEngine: No MLP loaded!");
            Sleep(kNoLayerSleep);
        }
        else
        {
            // Said once when a layer takes over; how long it has run is its own counter, not a line a frame.
            if (!m_currentAnnounced)
            {
                LogInfo("qxEngine: Using %s", m_current->GetName());
                m_currentAnnounced = true;
            }
            m_current->AddSecondsActive(m_frameStep);
        }
        AddSecondsActive(m_frameStep);

        // The sleeps above are not the frame's work.
        m_sectionTimer.Reset();
        frameLayer = m_current;
        if (m_current == nullptr || (m_current->GetFlags() & qxMLPPollsInput) == 0)
            ProcessInput(m_frameStep);

        // A switch during input: an opaque newcomer releases every stacked layer, kept ones included.
        if (layerStack && m_current != frameLayer)
        {
            if (m_current != nullptr && m_current->GetAlpha() >= 1.0f)
                ReleaseStacked(false, SIZE_MAX);
            frameLayer = m_current;
            repeat = true;
        }

        if (hadLayer)
        {
            if (layerStack)
            {
                for (size_t i = 0; i < m_stack.size(); ++i)
                {
                    if (m_stack[i] != nullptr && (m_stack[i]->GetFlags() & qxMLPUpdateStacked) != 0)
                        m_stack[i]->Update();
                }
            }
            if (frameLayer != nullptr)
                frameLayer->Update();
        }

        // A switch during update: an opaque newcomer releases only the stacked layers not kept.
        if (layerStack && m_current != frameLayer)
        {
            if (m_current != nullptr && m_current->GetAlpha() >= 1.0f)
                ReleaseStacked(true, SIZE_MAX);
            frameLayer = m_current;
            repeat = true;
        }

        if (m_console != nullptr)
            m_console->Update(m_frameStep);
        // Real time, whatever the time scale: a notice is read by the player, not by the game. A frame that
        // stalled (a load, a busy machine) counts for no more than a tenth of a second of it.
        if (!m_notice.IsEmpty() && (m_noticeLeft -= std::min(m_rawStep, kNoticeLongestFrame)) <= 0.0f)
            m_notice = qxString();
        AudioUpdate(m_frameStep);
        updateTime += m_sectionTimer.Delta();
    } while (repeat);

    m_sectionTimer.Reset();
    if (m_video != nullptr)
        m_video->BeginScene();
    AudioBeforeRender();
    RenderLayers(frameLayer, hadLayer);
    DrawNotice();
    if (m_console != nullptr)
        m_console->Render();

    m_fpsTime += m_rawStep;
    ++m_fpsFrames;
    if (m_fpsTime >= 1.0f)
    {
        m_fps = static_cast<float>(m_fpsFrames) / m_fpsTime;
        m_fpsFrames = 0;
        m_fpsTime -= 1.0f;
    }
    DrawOverlays();
    const float draws = m_sectionTimer.Delta();

    if (m_video != nullptr)
    {
        m_video->EndScene();
        m_video->Present();
    }
    m_frameTimes.present = m_sectionTimer.Delta();
    m_frameTimes.draws = draws;
    m_frameTimes.sceneWalk = std::min(m_walkTime, updateTime);
    if (m_presentListener)
        m_presentListener(hadLayer ? frameLayer : nullptr);
    m_frameTimes.simulation = updateTime - m_frameTimes.sceneWalk;
    AudioAfterPresent();
    ++m_frameCounter;
    // One value drawn and dropped keeps the random sequence where every later user expects it.
    RandomInt15();

    ExecuteCommands();
}

void qxEngine::RenderLayers(qxMLP* frameLayer, bool hadLayer)
{
    if (!hadLayer || frameLayer == nullptr)
    {
        if (m_video != nullptr)
            m_video->Clear(qxClearTarget | qxClearDepth | qxClearStencil, qxColor(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
        return;
    }
    if ((m_engineFlags & qxEngineLayerStack) == 0)
    {
        frameLayer->Render();
        return;
    }
    if (frameLayer->GetAlpha() >= 1.0f)
    {
        ReleaseStacked(true, SIZE_MAX);
        frameLayer->Render();
        return;
    }
    // Under a translucent layer: everything from the topmost opaque stacked layer up is visible.
    size_t opaque = 0;
    for (size_t i = m_stack.size(); i-- > 0;)
    {
        if (m_stack[i] != nullptr && m_stack[i]->GetAlpha() >= 1.0f)
        {
            opaque = i;
            break;
        }
    }
    ReleaseStacked(true, opaque);
    for (size_t i = 0; i < m_stack.size(); ++i)
    {
        if (m_stack[i] != nullptr)
            m_stack[i]->Render();
    }
    frameLayer->Render();
}

void qxEngine::DrawOverlays()
{
    if (m_spriteBatch == nullptr || m_hudFont == nullptr || (m_engineFlags & qxOverlayAll) == 0)
        return;
    qxFrameStats stats;
    if (m_video != nullptr)
        stats = m_video->GetStats();
    const int32_t values[] = {0,
                              stats.primitives,
                              stats.vertices,
                              stats.drawCalls,
                              stats.constantsUploaded,
                              stats.constantsSkipped + stats.constantsSkippedOther,
                              stats.textureBinds};
    // The lines share the font's texture and shader: together they are one draw.
    const qxSpriteGroup group(m_spriteBatch.get());
    for (int32_t i = 0; i < 7; ++i)
    {
        if ((m_engineFlags & (qxOverlayFps << i)) == 0)
            continue;
        const qxString text = i == 0 ? FormatString("%.4f", m_fps) : FormatString("%d", values[i]);
        m_spriteBatch->DrawTextAligned(text, m_hudFont.get(), 0, {-180.0f, 20.0f + 20.0f * static_cast<float>(i)}, 0x21,
                                       qxColor(1.0f, 1.0f, 1.0f, 1.0f), m_spriteBatch->GetAlphaShader(), true);
    }
    if ((m_engineFlags & qxOverlayFrameTimes) == 0)
        return;
    // The last whole frame's, as its present ends after this one is drawn.
    const std::pair<const char*, float> sections[] = {{"sim", m_frameTimes.simulation},
                                                      {"walk", m_frameTimes.sceneWalk},
                                                      {"draw", m_frameTimes.draws},
                                                      {"present", m_frameTimes.present}};
    float y = 160.0f;
    for (const auto& [name, seconds] : sections)
    {
        m_spriteBatch->DrawTextAligned(FormatString("%s %.2f ms", qxString(name), seconds * 1000.0f), m_hudFont.get(),
                                       0, {-180.0f, y}, 0x21, qxColor(1.0f, 1.0f, 1.0f, 1.0f),
                                       m_spriteBatch->GetAlphaShader(), true);
        y += 20.0f;
    }
}

void qxEngine::ShowNotice(const qxString& text)
{
    LogInfo("qxEngine: the notice \"%s\"", text);
    m_notice = text;
    m_noticeLeft = kNoticeSeconds;
}

void qxEngine::DrawNotice()
{
    if (m_notice.IsEmpty() || m_spriteBatch == nullptr || m_hudFont == nullptr || m_video == nullptr)
        return;
    qxFont* const font = m_hudFont.get();
    const float width = static_cast<float>(m_video->GetViewportWidth());
    const float margin = 20.0f;
    // Whole words to a row where they fit; a word wider than the screen is cut where it must be.
    std::vector<qxStringRange> rows;
    int32_t start = 0;
    while (start < m_notice.Length())
    {
        const int32_t rest = m_notice.Length() - start;
        int32_t end = font->GetIndexAtX(m_notice, width - 2.0f * margin, {start, rest});
        end = std::clamp(end, start + 1, m_notice.Length());
        if (end < m_notice.Length())
        {
            int32_t space = end;
            while (space > start && m_notice[space] != u' ')
                --space;
            if (space > start)
                end = space;
        }
        rows.push_back({start, end - start});
        start = end;
        while (start < m_notice.Length() && m_notice[start] == u' ')
            ++start;
    }
    const float rowHeight = static_cast<float>(font->GetSize()) + 6.0f;
    const float top = 8.0f;
    const qxRect band(0.0f, top, width, top + 12.0f + rowHeight * static_cast<float>(rows.size()));
    // A dark red band: the words read over a menu's picture or the city alike.
    m_spriteBatch->FillRect(band, qxColor(0.45f, 0.04f, 0.04f, 0.9f), m_spriteBatch->GetSolidShader());
    const qxSpriteGroup group(m_spriteBatch.get());
    float y = top + 6.0f;
    for (const qxStringRange& row : rows)
    {
        const qxString text = m_notice.Substring(row);
        const float x = std::max(margin, (width - font->GetTextWidth(text)) / 2.0f);
        m_spriteBatch->DrawText(text, font, {x, y}, qxColor(1.0f, 1.0f, 1.0f, 1.0f), m_spriteBatch->GetAlphaShader(),
                                true);
        y += rowHeight;
    }
}

void qxEngine::ProcessInput(float step)
{
    const float savedStep = m_frameStep;
    m_frameStep = step;
    if (m_input != nullptr)
    {
        m_input->Update(step);
        if (m_input->WasPressed(qxKeySysRq))
            TakeScreenshot();
        if (m_console != nullptr && m_console->IsOpen())
        {
            if (m_input->WasPressed(qxKeyGrave) || m_input->WasPressed(qxKeyEscape))
                m_console->Deactivate();
            else
                m_console->HandleKeys(step);
        }
        else if (m_console != nullptr && m_input->WasPressed(qxKeyGrave))
        {
            m_console->Activate();
        }
        else if (m_current != nullptr)
        {
            m_current->Input();
        }
    }
    m_frameStep = savedStep;
}

qxString qxEngine::ScreenshotName(int32_t number)
{
    const char* const padding = number <= 9 ? "000" : number < 100 ? "00" : number < 1000 ? "0" : "";
    return FormatString("Shot%s%d.TGA", padding, number);
}

void qxEngine::TakeScreenshot()
{
    std::vector<uint32_t> pixels;
    if (m_video != nullptr && m_video->ReadFrontBuffer(pixels))
    {
        const int32_t width = m_video->GetViewportWidth();
        const int32_t height = m_video->GetViewportHeight();
        // The header promises width x height pixels; a read-back of another size would not fill the file.
        if (width > 0 && height > 0 && width <= INT16_MAX && height <= INT16_MAX &&
            pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height))
        {
            qxString name;
            for (int32_t i = 1; i < INT32_MAX; ++i)
            {
                name = ScreenshotName(i);
                if (!FileExists(name))
                    break;
            }
            qxFileWriter writer(name);
            WriteTgaImage(writer, width, height, pixels);
        }
    }
    // The time spent here must not enter the next frame's step.
    m_timer.Reset();
}

void qxEngine::ExecuteCommands()
{
    if (m_console == nullptr)
        return;
    // One entry off the front at a time: a command may run frames of its own (the mission editor does),
    // which drain this same queue.
    qxString entry;
    while (m_console != nullptr && m_console->PopCommand(entry))
    {
        const int32_t blank = entry.FindChar(u' ');
        const qxString name = entry.Substring({0, blank});
        const qxString argument = blank + 1 < entry.Length() ? entry.SubstringFrom(blank + 1) : qxString();

        // Each layer hears a command once: the layers stacked when it arrived, in order, then the current one. A
        // layer handed back while it was still stacked is heard as the current one, and a command that pushes a
        // layer must not reach the layer it just stacked a second time.
        const std::vector<qxMLP*> stacked = m_stack;
        bool stackedAccepted = false;
        for (auto it = stacked.begin(); it != stacked.end(); ++it)
        {
            qxMLP* const layer = *it;
            const bool heardAlready = std::find(stacked.begin(), it, layer) != it;
            // A command before this one may have released it from the stack.
            const bool released = std::find(m_stack.begin(), m_stack.end(), layer) == m_stack.end();
            if (layer == nullptr || layer == m_current || heardAlready || released)
                continue;
            if (layer->ExecuteCommand(name, argument))
                stackedAccepted = true;
        }
        if (m_current != nullptr && m_current->ExecuteCommand(name, argument))
            continue;
        if (stackedAccepted)
            continue;
        if (ExecuteCommand(name, argument))
            continue;
        if (m_console != nullptr && m_console->ExecuteCommand(name, argument))
            continue;
        if (m_console != nullptr)
            m_console->WriteDirect(u"Command not recognized");
    }
}
