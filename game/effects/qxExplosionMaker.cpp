// The explosion kinds: loading the flip-books and sound families; the flashes and their group.
#include "effects/qxExplosionMaker.h"

#include "base/qxFileSystem.h"
#include "base/qxLog.h"
#include "base/qxRandom.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxVideoDevice.h"
#include "effects/qxParticleRenderer.h"
#include "render/qxShader.h"

#include <algorithm>

namespace
{

// The kinds' sound families, in the order of their ids.
constexpr const char16_t* kSoundPatterns[qxExplosionMaker::kKindCount] = {
    u"Audio\\Explosion*.WAV", u"Audio\\Rocket_Explosion*.WAV", u"Audio\\Mine_Explosion*.WAV",
    u"Audio\\Missile_Explosion*.WAV", u"Audio\\Airstrike_Explosion*.WAV"};

// Listed names are built from the game folder's own entries; one that would climb out of the folder or start
// at the root is refused all the same, so a path can never leave the data.
bool IsInsideData(const qxString& path)
{
    // The empty test comes first because the later ones read path[0]. A colon in second place, as
    // in "C:\x", ties the path to a drive.
    if (path.IsEmpty() || path[0] == u'\\' || path[0] == u'/' || (path.Length() > 1 && path[1] == u':'))
        return false;
    int32_t start = 0;
    // Runs one step past the last character so that the final segment is tested too: in "a\.." the
    // segment starts at 2, ends at i = 4, and its two dots refuse the path. A name like "a..b"
    // passes, since only a whole segment of two dots counts.
    for (int32_t i = 0; i <= path.Length(); ++i)
    {
        if (i < path.Length() && path[i] != u'\\' && path[i] != u'/')
            continue;
        if (i - start == 2 && path[start] == u'.' && path[start + 1] == u'.')
            return false;
        start = i + 1;
    }
    return true;
}

// One flip-book per folder, its frames the folder's textures in name order; null for a folder without any.
std::shared_ptr<const qxExplosionAnimation> LoadAnimation(qxVideoDevice& video, const qxString& folder)
{
    std::vector<qxString> names;
    ListFiles(names, folder + qxString(u"\\*.QXT"), true, true);
    auto frames = std::make_shared<qxExplosionAnimation::Frames>();
    for (const qxString& name : names)
    {
        if (!IsInsideData(name))
            continue;
        std::unique_ptr<qxTexture> frame(video.GetTexture(name));
        // A texture that fails to load is left out and the later frames close up, so the flip-book
        // gets shorter but holds no null for Current to dereference.
        if (frame != nullptr)
            frames->push_back(std::move(frame));
    }
    if (frames->empty())
    {
        LogPrint("Explosions: %s holds no frames", folder);
        return nullptr;
    }
    return std::make_shared<qxExplosionAnimation>(std::move(frames), qxExplosionMaker::kOffsetX,
                                                  qxExplosionMaker::kOffsetY);
}

} // namespace

qxExplosionAnimation::qxExplosionAnimation(std::shared_ptr<const Frames> frames, float offsetX, float offsetY)
    : qxTexture(qxTexture2D), m_frames(std::move(frames)), m_offsetX(offsetX), m_offsetY(offsetY)
{
}

std::unique_ptr<qxExplosionAnimation> qxExplosionAnimation::CloneAnimation() const
{
    // Only the frame list and the offsets are handed over; time, frame and done flag take their
    // initial values, so each flash plays at its own pace over shared textures.
    auto copy = std::make_unique<qxExplosionAnimation>(m_frames, m_offsetX, m_offsetY);
    copy->SetName(GetName());
    return copy;
}

// The frame is derived from the total time, so a long step skips frames instead of slowing
// playback. With 10 frames at 20 a second, 0.45 s gives frame 9; at exactly 0.5 s the value 10 is
// held at frame 9 and not yet done; the next step forward sets done.
void qxExplosionAnimation::Advance(float dt)
{
    m_time += dt;
    const float frame = m_time * kFrameRate;
    const int32_t count = GetFrameCount();
    if (frame < static_cast<float>(count))
    {
        m_frame = static_cast<int32_t>(frame);
        return;
    }
    m_frame = count - 1;
    if (frame > static_cast<float>(count))
        m_done = true;
}

qxTexture* qxExplosionAnimation::GetCurrentFrame()
{
    return (*m_frames)[static_cast<size_t>(m_frame)]->GetCurrentFrame();
}

void qxExplosionFlash::Reset()
{
    qxParticle::Reset();
    Clear();
    AddSprite(-50.0f, -50.0f, 100.0f, 100.0f);
    renderMode = qxParticleAdditive;
}

// The texture is a bare pointer to the copy the flash owns, so the two are set together. Reset has
// added its default sprite, which must go before the real one is added. For size 100 and the
// maker's offsets the sprite's corner is x = -50 + 7.8125 = -42.1875, y = -50 - 17.96875 =
// -67.96875.
void qxExplosionFlash::Show(const qxExplosionAnimation& shown, float size)
{
    Reset();
    animation = shown.CloneAnimation();
    texture = animation.get();
    sprites.clear();
    AddSprite(-size / 2.0f + animation->GetOffsetX() * size, -size / 2.0f + animation->GetOffsetY() * size, size, size);
    UpdateRadius();
    renderMode = qxParticleAdditive;
}

void qxExplosionFlash::Clear()
{
    // Dropped before the copy is freed, so the texture pointer is not left dangling.
    texture = nullptr;
    animation.reset();
}

qxExplosionMaker::qxExplosionMaker(qxParticleRenderer* renderer) : m_renderer(renderer)
{
    QX_REGISTER_MESSAGE(qxRender, OnRender);
}

qxExplosionMaker::~qxExplosionMaker() = default;

void qxExplosionMaker::LoadKinds(qxVideoDevice& video)
{
    // A run adds kKindCount entries even when no folder was found, so a filled table is enough to
    // tell that loading has happened.
    if (!m_kinds.empty())
        return;
    // "Explosion*." names entries without an extension: the folders.
    std::vector<qxString> folders;
    ListFiles(folders, u"Textures\\FX\\Explosion*.", true, false);
    std::vector<std::shared_ptr<const qxExplosionAnimation>> animations;
    for (const qxString& folder : folders)
    {
        if (!IsInsideData(folder))
            continue;
        if (auto animation = LoadAnimation(video, folder))
            animations.push_back(std::move(animation));
    }
    if (animations.empty())
        LogPrint("Explosions: no flash animations under Textures\\FX\\Explosion*");

    for (int32_t id = 0; id < kKindCount; ++id)
    {
        qxExplosionKind& kind = m_kinds.emplace_back();
        kind.id = id;
        kind.animations = animations;
        ListFiles(kind.sounds, kSoundPatterns[id], false, true);
        if (kind.sounds.empty())
            kind.sounds.emplace_back(kSoundPatterns[id]);
        // NewFlash picks at random, so a flash may last longer or shorter than this. A first
        // animation of 16 frames gives 0.8 s.
        kind.duration = animations.empty() ? 0.0f : animations.front()->GetDuration();
    }
}

const qxExplosionKind* qxExplosionMaker::FindKind(int32_t id) const
{
    if (m_kinds.empty())
        return nullptr;
    for (const qxExplosionKind& kind : m_kinds)
    {
        if (kind.id == id)
            return &kind;
    }
    return &m_kinds.front();
}

qxExplosionFlash* qxExplosionMaker::NewFlash(const qxExplosionKind& kind)
{
    if (kind.animations.empty())
        return nullptr;
    const size_t chosen = static_cast<size_t>(RandomInt15()) % kind.animations.size();
    // The downcast relies on CreateParticle making qxExplosionFlash objects.
    auto* const flash = static_cast<qxExplosionFlash*>(NewParticle(kAlwaysNew));
    flash->Show(*kind.animations[chosen], kind.flashSize);
    return flash;
}

std::unique_ptr<qxParticle> qxExplosionMaker::CreateParticle()
{
    auto flash = std::make_unique<qxExplosionFlash>();
    flash->Reset();
    return flash;
}

void qxExplosionMaker::Update(float dt)
{
    qxParticleGroup::Update(dt);
    // The callback's result decides whether a flash lives on: true keeps it, false ends it. One
    // that was never given an animation ends at once.
    AgeAndRelease([dt](qxParticle& particle) {
        auto& flash = static_cast<qxExplosionFlash&>(particle);
        if (flash.animation == nullptr)
            return false;
        flash.animation->Advance(dt);
        if (!flash.animation->IsDone())
            return true;
        flash.Clear();
        return false;
    });
}

void qxExplosionMaker::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    if (m_renderer == nullptr || render.camera == nullptr || GetLive().empty())
        return;
    qxShader* const additive = m_renderer->GetShader(qxParticleAdditive);
    // Flashes are additive, so the group is drawn only in passes where the additive shader takes
    // part for this style.
    if (additive == nullptr ||
        (additive->GetPassMask(static_cast<uint32_t>(render.styleId)) & static_cast<uint32_t>(render.passMask)) == 0)
        return;
    m_renderer->Gather(*render.camera, GetLive());
    m_renderer->Draw(render);
}
