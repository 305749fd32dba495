// The game session: its camera and player, the on-screen message, the mission voice, the mission helper
// points and the mini-map projection.
#include "session/qxGame.h"

#include "audio/qxSoundInstance.h"
#include "audio/qxVolumeGroup.h"
#include "base/qxFileSystem.h"
#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "characters/qxPlayer.h"
#include "core/qxAudioDevice.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxFont.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxSpriteBatch.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "effects/qxGameMessages.h"
#include "render/qxShader.h"
#include "render/qxShaderParams.h"
#include "script/actions/qxCutSceneBars.h"
#include "session/qxGameFonts.h"
#include "session/qxGameWorld.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxWorld.h"
#include "world/qxWorldGeometry.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{

// The 2-D drawer's screen; the mini-map sits in its lower right corner.
constexpr float kScreenWidth = 800.0f;
constexpr float kScreenHeight = 600.0f;
constexpr float kRadarLimit = 58.0f;

qxPoint ImageSize(const qxTexture* texture)
{
    if (texture == nullptr)
        return {0.0f, 0.0f};
    const qxIntPoint size = texture->GetImageSize();
    return {static_cast<float>(size.x), static_cast<float>(size.y)};
}

} // namespace

qxGame::qxGame(qxGameWorld& world) : m_world(world)
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);

    qxEntityManager& scene = m_world.GetEntityManager();
    if (qxEntityCamera* const old = m_world.GetCamera())
    {
        if (m_world.GetWorld().GetCurrentCamera() == old)
            m_world.GetWorld().SetCurrentCamera(nullptr);
        m_world.SetCamera(nullptr);
        old->Destroy();
    }
    // The scene owns its entities: the camera is ended with Destroy, by the next session or the program.
    qxEntityCameraServices services;
    services.video = &m_world.GetWorld().GetDevice();
    services.audio = m_world.GetEngine().GetAudioDevice();
    services.input = m_world.GetEngine().GetInputDevice();
    services.testMode = m_world.HasTestSwitch();
    auto owned = std::make_unique<qxEntityCamera>(services);
    qxEntityCamera* const camera = owned.get();
    camera->mainCamera = 1;
    camera->SetCollisionScene(&m_world.GetWorld().GetPhysicsWorld(), m_world.GetWorld().GetWorldGeometry());
    const qxIntPoint size = m_world.GetWorld().GetDevice().GetBackBufferSize();
    camera->SetViewportRect(0, 0, size.x, size.y);
    m_world.SetCamera(camera);
    // A refused camera is gone: the world keeps no pointer to it.
    if (scene.Add(std::move(owned)) == nullptr)
        m_world.SetCamera(nullptr);
    m_world.GetWorld().SetCurrentCamera(m_world.GetCamera());

    LoadMapPictures();
    MakeLocalPlayer();
}

void qxGame::MakeLocalPlayer()
{
    // The scene owns it: the player ends itself on the next game reset.
    qxPlayer* const player = m_world.GetEntityManager().Add(std::make_unique<qxPlayer>());
    m_localPlayer = player != nullptr ? player->GetHandle() : 0;
}

qxPlayer* qxGame::GetLocalPlayer() const
{
    if (m_localPlayer == 0)
        return nullptr;
    return m_world.GetEntityManager().Find<qxPlayer>(m_localPlayer);
}

void qxGame::SetLocalPlayer(const qxPlayer* player)
{
    m_localPlayer = player != nullptr ? player->GetHandle() : 0;
}

qxGame::~qxGame()
{
    StopVoice();
    if (qxAudioDevice* const audio = m_world.GetEngine().GetAudioDevice())
        audio->DetachHandle(this);
    if (m_world.GetGame() == this)
        m_world.SetGame(nullptr);
}

void qxGame::LoadMapPictures()
{
    qxVideoDevice* const video = &m_world.GetWorld().GetDevice();
    auto* const drawer = dynamic_cast<qxShaderParams*>(m_world.GetEngine().GetSpriteBatch());
    const auto shader = [video, drawer](const char16_t* name) {
        std::unique_ptr<qxShader> loaded(video->LoadShader(name));
        if (loaded != nullptr && drawer != nullptr)
            loaded->SetParent(drawer);
        return loaded;
    };
    mapMask.reset(video->GetTexture(u"MapMask.QXT"));
    mapMaskShader = shader(u"qxSprite_MapMask.QXS");
    map.reset(video->GetTexture(u"Map.QXT"));
    mapShader = shader(u"qxSprite_Map.QXS");
    mapBorder.reset(video->GetTexture(u"MapBorder.QXT"));
    mapDot.reset(video->GetTexture(u"MapDot.QXT"));
}

void qxGame::Begin()
{
    m_messages.clear();
    m_echoedMessage = qxString();
}

void qxGame::ShowMessage(int32_t kind, const qxString& text)
{
    // Said in the log too: what a mission told its player, read after the screen has moved on. Once for each new
    // text: a mission may show the same message at every step, and each showing would be a line.
    if (text != m_echoedMessage)
    {
        LogInfo("qxGame: the message \"%s\"", text);
        m_echoedMessage = text;
    }
    m_messages.clear();
    m_messages.push_back({kind, text});
    m_messageTimer = kMessageSeconds;
}

void qxGame::StopVoice()
{
    qxSoundInstance* const voice = instance;
    if (voice == nullptr)
        return;
    instance = nullptr;
    voice->StopAndRewind();
    if (qxAudioDevice* const audio = m_world.GetEngine().GetAudioDevice())
        audio->ReleaseVoice(voice);
}

void qxGame::ShowMissionMessage(int32_t kind, int32_t key)
{
    qxAudioDevice* const audio = m_world.GetEngine().GetAudioDevice();
    ShowMissionMessage(kind, key, audio != nullptr ? audio->Volumes().effects.GetVolume() : 1.0f);
}

void qxGame::ShowMissionMessage(int32_t kind, int32_t key, float volume)
{
    ShowMessage(kind, m_world.GetEngine().GetLanguages().GetText(key));
    qxAudioDevice* const audio = m_world.GetEngine().GetAudioDevice();
    if (audio == nullptr)
        return;
    const qxString voice = FormatString("Audio\\%d.WAV", key);
    if (FileExists(voice))
    {
        StopVoice();
        audio->PlaySound(voice, volume, this);
    }
    else
    {
        audio->PlaySound(u"MessageBeep.WAV", volume, this);
    }
}

int32_t qxGame::FindMissionHelper(const qxString& prefix, int32_t start, qxString& rest, qxVector3& pointA,
                                  qxVector3& pointB, qxVector3& direction) const
{
    qxString upper = prefix;
    upper.ToUpper();
    const auto& spots = m_world.GetWorld().GetSpots();
    for (int32_t i = std::max(start, 0); i < static_cast<int32_t>(spots.size()); ++i)
    {
        const auto& spot = spots[static_cast<size_t>(i)];
        if (!spot.name.StartsWith(upper))
            continue;
        rest = spot.name.SubstringFrom(upper.Length());
        pointA = spot.position;
        pointB = spot.second;
        direction = pointA - pointB;
        // Two equal points have no direction: they face along z rather than giving NaN.
        if (direction.LengthSq() > 0.0f)
            direction.Normalize();
        else
            direction = {0.0f, 0.0f, 1.0f};
        return i + 1;
    }
    if (start == 0)
    {
        LogWarning("Cannot find missionhelper %s. Crash might result.", upper);
        rest = upper;
        pointA = {0.0f, 0.0f, 0.0f};
        pointB = {0.0f, 0.0f, 0.0f};
        direction = {0.0f, 0.0f, 1.0f};
    }
    return -1;
}

void qxGame::OnGameReset(const qxGameReset& reset, const qxMessageContext&)
{
    const uint8_t reason = reset.reason;
    m_messages.clear();
    m_echoedMessage = qxString();
    m_humanPlayers.clear();
    if (reason == 0)
    {
        Destroy();
        return;
    }
    MakeLocalPlayer();
}

void qxGame::OnUpdate(const qxStepPayload& step, const qxMessageContext&)
{
    if (m_messages.empty())
        return;
    m_messageTimer -= step.seconds;
    if (m_messageTimer <= 0.0f)
        m_messages.erase(m_messages.begin());
}

void qxGame::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    if (render.pass != kMessagePass || m_messages.empty() || hudFlag == 0)
        return;
    // The bars' subtitle shows the message whole in their own band, which would cut this copy's lower lines off.
    if (const auto* const bars = m_world.GetEntityManager().Find<qxCutSceneBars>(m_subtitleBars);
        bars != nullptr && bars->barsOn != 0)
        return;
    qxSpriteBatch* const batch = m_world.GetEngine().GetSpriteBatch();
    // The cut-scene subtitle's font, so that the message reads the same with bars and without.
    qxFont* const font = m_world.GetFont(qxGameFont::Digits22);
    if (batch == nullptr || font == nullptr)
        return;
    const auto width = [font](const qxString& part) { return font->GetTextWidth(part); };
    const std::vector<qxString> lines = qxCutSceneBars::WrapSubtitle(m_messages.front().text, width, kMessageWidth);
    batch->SetVirtualResolution(kScreenWidth, kScreenHeight);
    float y = kMessageLastLineY - kMessageLineHeight * static_cast<float>(lines.empty() ? 0 : lines.size() - 1);
    for (const qxString& line : lines)
    {
        batch->DrawText(line, font, {(kScreenWidth - width(line)) / 2.0f, y}, qxColor(1.0f, 1.0f, 1.0f, 1.0f),
                        batch->GetAlphaShader(), true);
        y += kMessageLineHeight;
    }
    batch->ResetVirtualResolution();
}

qxPoint ProjectToRadar(const qxGame& game, const qxVector3& point)
{
    const qxPoint mask = ImageSize(game.mapMask.get());
    const qxPoint centre(kScreenWidth - mask.x / 2.0f, kScreenHeight - mask.y / 2.0f);
    qxGameWorld& world = game.GetGameWorld();
    const qxBox& bounds = world.GetWorld().GetBounds();
    const qxEntityCamera* const camera = world.GetCamera();
    if (camera == nullptr || !(bounds.halfExtents.x > 0.0f) || !(bounds.halfExtents.z > 0.0f))
        return centre;
    const qxPoint image = ImageSize(game.map.get());
    const qxVector3& eye = camera->frustum.position;
    qxPoint offset((point.x - eye.x) / bounds.halfExtents.x, -(point.z - eye.z) / bounds.halfExtents.z);
    offset.x *= image.x / 2.0f;
    offset.y *= image.y / 2.0f;

    // The camera's viewing direction in the world is the third column of its view rotation.
    const qxMatrix& view = camera->GetView();
    qxVector3 heading(view.m[0][2], 0.0f, view.m[2][2]);
    float x = offset.x;
    float y = offset.y;
    if (heading.LengthSq() > 0.0f)
    {
        heading.Normalize();
        // The heading on the map is (hx, hy); this rotation takes it to (0, -1), up on the screen.
        const float hx = heading.x;
        const float hy = -heading.z;
        x = offset.x * -hy + offset.y * hx;
        y = offset.x * -hx + offset.y * -hy;
    }
    return {centre.x + std::clamp(x, -kRadarLimit, kRadarLimit), centre.y + std::clamp(y, -kRadarLimit, kRadarLimit)};
}

bool qxGame::IsNearHumanPlayer(const qxVector3& point, float distance) const
{
    if (m_humanPlayers.empty())
        return true;
    return std::any_of(m_humanPlayers.begin(), m_humanPlayers.end(), [&](const qxHumanPlayerRecord& player) {
        return (player.position - point).LengthSq() < distance * distance;
    });
}
