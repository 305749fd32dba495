// qxClassicMenu: items, highlight, keys and mouse, the slide-in animation and the off-screen drawing.
#include "frontend/menus/qxClassicMenu.h"

#include "base/qxFormat.h"
#include "base/qxRandom.h"
#include "core/qxAudioDevice.h"
#include "core/qxDepthStencil.h"
#include "core/qxEngine.h"
#include "core/qxFont.h"
#include "core/qxInputDevice.h"
#include "core/qxSpriteBatch.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "ui/qxMenuShared.h"
#include "ui/qxUI.h"

#include <algorithm>
#include <cmath>

namespace
{
// Input codes of the keys the menus take.
constexpr int32_t kKeyUp = 200;
constexpr int32_t kKeyDown = 208;
constexpr int32_t kKeyEnter = 28;
constexpr int32_t kKeyPadEnter = 156;
constexpr int32_t kMouseLeft = 255;
// Key repeat: the first repeat after 0.25 s, then every 0.05 s.
constexpr float kRepeatDelay = 0.25f;
constexpr float kRepeatInterval = 0.05f;
// The item pictures' place, and the captions' column: x = 60 + 10 per item + the slide, rows 45 apart.
constexpr float kImageX = 486.0f;
constexpr float kImageY = 175.0f;
constexpr float kCaptionX = 60.0f;
constexpr float kCaptionStepX = 10.0f;
constexpr float kRowHeight = 45.0f;
// The caption's slide-in: 400 menu units per second until -30, where "MenuBar.WAV" marks the arrival.
constexpr float kSlideSpeed = 400.0f;
constexpr float kSlideArrived = -30.0f;

// A fraction of 1 lands exactly on the target; callers cap it at 1 so that a long frame cannot
// overshoot. Toward(1.0, 1.15, 0.5) gives 1.075.
float Toward(float value, float target, float fraction)
{
    return value + (target - value) * fraction;
}
} // namespace

void qxClassicMenuEffect::Restart()
{
    // A draw of 250 puts the band at -1050; at the 25 units per second of Update it then needs 42
    // seconds to reach x = 0.
    position = -static_cast<float>(RandomInt15() % 1000) - 800.0f;
}

// A negative item count becomes 0 before the cast, which would otherwise turn it into a huge size.
// Captions, pictures and the target come only with Activate.
qxClassicMenu::qxClassicMenu(qxEngine& engine, qxMenuShared& shared, qxClassicMenuEffect& effect, const qxString& name,
                             int32_t kind, int32_t itemCount, float top, qxFont* font)
    : m_engine(engine), m_shared(shared), m_effect(effect), m_font(font), m_kind(kind),
      m_items(static_cast<size_t>(std::max(itemCount, 0))), m_top(top)
{
    SetName(name);
    // The effect is shared, so building a menu also moves the band of the menus that already use
    // it.
    m_effect.Restart();
}

qxClassicMenu::~qxClassicMenu()
{
    // A menu that goes while still holding the target hands it back: the pool outlives the menus.
    if (m_target != nullptr)
        m_shared.ReturnTarget(m_engine.GetVideoDevice(), m_target, m_depth, m_targetSize);
}

// An index out of range counts as disabled, so Input may pass whatever SetCurrentItem has stored.
bool qxClassicMenu::IsItemEnabled(int32_t index) const
{
    return index >= 0 && index < GetItemCount() && m_items[static_cast<size_t>(index)].enabled;
}

// Disabling the current item leaves m_current alone; the next Input moves it on.
void qxClassicMenu::SetItemEnabled(int32_t index, bool on)
{
    if (index >= 0 && index < GetItemCount())
        m_items[static_cast<size_t>(index)].enabled = on;
}

float qxClassicMenu::GetItemSlide(int32_t index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<size_t>(index)].slide : 0.0f;
}

// The result can still be null, so GetItemRect and DrawContents both test it.
qxFont* qxClassicMenu::CaptionFont() const
{
    return m_font != nullptr ? m_font : m_engine.GetHUDFont();
}

// Mouse test and drawing share this rectangle, so a caption can be hit where it is seen, even
// while it slides. The swelling is left out. With m_top 100, item 2 at rest has its corner at (80,
// 190). Without a font the rectangle has no width or height.
qxIntRect qxClassicMenu::GetItemRect(int32_t index) const
{
    if (index < 0 || index >= GetItemCount())
        return {};
    const Item& item = m_items[static_cast<size_t>(index)];
    qxFont* const font = CaptionFont();
    const float x = kCaptionX + kCaptionStepX * static_cast<float>(index) + item.slide;
    const float y = m_top + kRowHeight * static_cast<float>(index);
    const int32_t width = font != nullptr ? static_cast<int32_t>(font->GetTextWidth(item.caption)) : 0;
    const int32_t height = font != nullptr ? font->GetSize() : 0;
    const int32_t left = static_cast<int32_t>(x);
    const int32_t top = static_cast<int32_t>(y);
    return {left, top, left + width, top + height};
}

void qxClassicMenu::PlayMenuSound(const qxString& name) const
{
    qxUI(&m_engine).PlayMenuSound(name);
}

int32_t qxClassicMenu::NextEnabled(int32_t from, int32_t direction) const
{
    // The search ends on the starting item itself, so a sole enabled item finds itself again. With
    // no items the loop never runs, which also avoids a division by zero.
    const int32_t count = GetItemCount();
    for (int32_t step = 1; step <= count; ++step)
    {
        // The remainder of a negative number is negative in C++, hence the added count: from 0
        // upwards in 5 items, -1 becomes 4.
        const int32_t index = ((from + direction * step) % count + count) % count;
        if (m_items[static_cast<size_t>(index)].enabled)
            return index;
    }
    return from;
}

// The index is stored unchecked; DrawContents skips entries out of range. The new entry starts
// invisible and gains its weight in Update.
void qxClassicMenu::Highlight(int32_t index, bool silent)
{
    m_current = index;
    m_highlights.push_back({index, 0.0f});
    if (!silent)
        PlayMenuSound(u"MenuOver.WAV");
}

void qxClassicMenu::Activate()
{
    qxVideoDevice* const video = m_engine.GetVideoDevice();
    if (video != nullptr)
    {
        m_effectTexture.reset(video->GetTexture(u"MenuEffect.QXT"));
        if (!m_backgroundName.IsEmpty())
            m_background.reset(video->GetTexture(m_backgroundName));
    }
    // Only the first use takes a target; further activations just raise the count, and each needs
    // its own Release before the target goes back.
    if (m_useCount == 0 && m_target == nullptr)
        m_shared.TakeTarget(video, m_target, m_depth, m_targetSize);
    ++m_useCount;
    qxLanguageList& languages = m_engine.GetLanguages();
    for (int32_t i = 0; i < GetItemCount(); ++i)
    {
        Item& item = m_items[static_cast<size_t>(i)];
        // Each kind has a block of ten texts, so an eleventh item would run into the next kind's.
        // Item 3 of kind 1 reads text 713 and picture menuimage_2_4.QXT.
        item.caption = languages.GetText(700 + 10 * m_kind + i);
        if (video != nullptr)
            item.image.reset(video->GetTexture(FormatString("menuimage_%d_%d.QXT", m_kind + 1, i + 1)));
        item.scale = 1.0f;
        item.glow = 0.0f;
        // Later items start further out and so arrive one after another: item 0 starts at -200 and
        // reaches -30 after 0.425 s, item 1 starts at -280 and takes 0.625 s.
        item.slide = -200.0f - 80.0f * std::pow(static_cast<float>(i), 0.9f);
    }
    // The fade starts again with every visit; the items' enabled flags stay as the front end set them.
    m_fadeIn = 0.0f;
    m_highlights.clear();
    m_highlights.push_back({0, 0.0f});
}

// Only the textures go here; the target stays until Release. DrawContents passes over missing
// textures, so an update after this still draws the captions.
void qxClassicMenu::Deactivate()
{
    PlayMenuSound(u"Menu.WAV");
    m_effectTexture.reset();
    m_background.reset();
    for (Item& item : m_items)
        item.image.reset();
}

void qxClassicMenu::Release()
{
    // A surplus call is ignored, as the count must not fall below zero.
    if (m_useCount == 0)
        return;
    if (--m_useCount == 0 && m_target != nullptr)
    {
        m_shared.ReturnTarget(m_engine.GetVideoDevice(), m_target, m_depth, m_targetSize);
        // Cleared so that the destructor does not hand the same target back a second time.
        m_target = nullptr;
        m_depth = nullptr;
    }
}

void qxClassicMenu::Input()
{
    qxInputDevice* const input = m_engine.GetInputDevice();
    if (input == nullptr || m_items.empty())
        return;
    // The current item may have been disabled since the last frame. This correction makes no sound
    // and starts no cross-fade.
    if (!IsItemEnabled(m_current))
        m_current = NextEnabled(m_current, 1);
    if (input->IsRepeating(kKeyUp, kRepeatDelay, kRepeatInterval))
        Highlight(NextEnabled(m_current, -1), false);
    if (input->IsRepeating(kKeyDown, kRepeatDelay, kRepeatInterval))
        Highlight(NextEnabled(m_current, 1), false);
    if (input->WasPressed(kKeyEnter) || input->WasPressed(kKeyPadEnter))
    {
        Select();
        // Leaving here keeps a click in the same frame from selecting a second time.
        return;
    }
    const qxVector3& motion = input->GetMouseMotion();
    // A click shorter than a frame is pressed without being down any more.
    const bool clicked = input->WasPressed(kMouseLeft);
    // A resting mouse must not pull the highlight back from the item chosen with the keys.
    if (motion.x == 0.0f && motion.y == 0.0f && !input->IsDown(kMouseLeft) && !clicked)
        return;
    const qxIntPoint& cursor = input->GetCursorPosition();
    for (int32_t i = 0; i < GetItemCount(); ++i)
    {
        if (!IsItemEnabled(i) || !GetItemRect(i).Contains(cursor))
            continue;
        // Highlighting the same item again would replay the sound and restart its picture's fade
        // with every mouse movement.
        if (i != m_current)
            Highlight(i, false);
        if (clicked)
            Select();
        return;
    }
}

void qxClassicMenu::UpdateItems(float step)
{
    for (int32_t i = 0; i < GetItemCount(); ++i)
    {
        Item& item = m_items[static_cast<size_t>(i)];
        if (item.slide <= kSlideArrived)
        {
            // A long frame (the first after loading) must not throw the caption past its place.
            item.slide = std::min(0.0f, item.slide + kSlideSpeed * step);
            // True once per visit: past -30 the other branch takes over and only eases the slide
            // towards 0. With a step of 0.05 s, -40 becomes -20 and the sound plays.
            if (item.slide > kSlideArrived)
                PlayMenuSound(u"MenuBar.WAV");
        }
        else
        {
            const float move = item.slide * std::min(1.0f, 5.0f * step);
            item.slide -= std::clamp(move, -kSlideSpeed * step, kSlideSpeed * step);
        }
        if (i == m_current && item.slide > kSlideArrived)
        {
            item.scale = Toward(item.scale, 1.15f, std::min(1.0f, 10.0f * step));
            // The value runs on to 2, but DrawContents folds it at 1, so the glow swells once and
            // dies away while the item stays current.
            item.glow = Toward(item.glow, 2.0f, std::min(1.0f, 5.0f * step));
        }
        else
        {
            item.scale = Toward(item.scale, 1.0f, std::min(1.0f, 10.0f * step));
            // 1.6 and 0.4 look equally bright, so folding here causes no jump; without it the
            // fading glow would pass through its peak again.
            if (item.glow > 1.0f)
                item.glow = 2.0f - item.glow;
            item.glow -= item.glow * std::min(1.0f, 5.0f * step);
        }
    }
}

void qxClassicMenu::Update()
{
    const float step = m_engine.GetFrameStep();
    m_fadeIn = std::min(1.0f, m_fadeIn + step);
    SetAlpha(m_fadeIn);
    // Only the current layer moves the shared band, or two menus updated in one frame would move
    // it twice.
    if (m_engine.GetCurrentMLP() == this)
    {
        m_effect.position += 25.0f * step;
        if (m_effect.position > 1000.0f)
            m_effect.Restart();
    }
    if (!m_highlights.empty())
    {
        Highlighted& last = m_highlights.back();
        last.weight = Toward(last.weight, 1.0f, std::min(1.0f, 3.0f * step));
        // The newest picture now hides the older ones almost fully, so they can go. Until then the
        // oldest is dropped whenever more than five are waiting.
        if (last.weight > 0.99f)
            m_highlights.erase(m_highlights.begin(), m_highlights.end() - 1);
        else if (m_highlights.size() > 5)
            m_highlights.erase(m_highlights.begin());
    }
    UpdateItems(step);

    qxVideoDevice* const video = m_engine.GetVideoDevice();
    // Without a target the animation and its sounds still advance; only the drawing is left out.
    if (video == nullptr || m_target == nullptr)
        return;
    video->SetRenderTarget(m_target);
    video->SetDepthStencil(m_depth);
    video->BeginScene();
    video->Clear(qxClearTarget | qxClearDepth | qxClearStencil, qxColor(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    DrawContents();
    video->EndScene();
    // The target must be unbound before Render reads it as a texture.
    video->SetRenderTarget(nullptr);
    video->SetDepthStencil(nullptr);
}

void qxClassicMenu::DrawContents()
{
    qxSpriteBatch* const batch = m_engine.GetSpriteBatch();
    qxVideoDevice* const video = m_engine.GetVideoDevice();
    if (batch == nullptr || video == nullptr)
        return;
    const auto whole = [](const qxTexture& texture) {
        return qxRect(0.0f, 0.0f, static_cast<float>(texture.GetImageWidth()),
                      static_cast<float>(texture.GetImageHeight()));
    };
    if (m_background != nullptr)
    {
        const qxIntPoint screen = video->GetBackBufferSize();
        batch->DrawSpriteStretched(m_background.get(), whole(*m_background),
                                   {0.0f, 0.0f, static_cast<float>(screen.x), static_cast<float>(screen.y)},
                                   {1.0f, 1.0f, 1.0f, 1.0f}, batch->GetAlphaShader());
    }
    // Oldest first, so that the newest picture blends in over those it replaces.
    for (const Highlighted& entry : m_highlights)
    {
        if (entry.item < 0 || entry.item >= GetItemCount())
            continue;
        qxTexture* const image = m_items[static_cast<size_t>(entry.item)].image.get();
        if (image != nullptr)
            batch->DrawSprite(image, whole(*image), {kImageX, kImageY}, {1.0f, 1.0f, 1.0f, entry.weight},
                              batch->GetAlphaShader());
    }
    if (m_effectTexture != nullptr)
        batch->DrawSprite(m_effectTexture.get(), whole(*m_effectTexture), {m_effect.position, 0.0f},
                          {1.0f, 1.0f, 1.0f, 1.0f}, batch->GetAddShader());
    qxFont* const font = CaptionFont();
    if (font == nullptr)
        return;
    // The captions, then their glow as a second, additive pass over them.
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        for (int32_t i = 0; i < GetItemCount(); ++i)
        {
            const Item& item = m_items[static_cast<size_t>(i)];
            if (!item.enabled)
                continue;
            const qxIntRect rect = GetItemRect(i);
            const float width = static_cast<float>(rect.right - rect.left);
            const float height = static_cast<float>(rect.bottom - rect.top);
            // Scaled about the caption's centre: the scale moves the text's corner, the glyphs keep their size.
            const qxPoint position(static_cast<float>(rect.left) - width * (item.scale - 1.0f) * 0.5f,
                                   static_cast<float>(rect.top) - height * (item.scale - 1.0f) * 0.5f);
            if (pass == 0)
            {
                batch->DrawText(item.caption, font, position, {1.0f, 1.0f, 1.0f, 1.0f}, batch->GetAlphaShader(), true);
                continue;
            }
            // Brightness rises to 0.5 at glow 1 and falls back to 0 at 2: 0.6 and 1.4 both give
            // 0.3.
            const float glow = (item.glow > 1.0f ? 2.0f - item.glow : item.glow) * 0.5f;
            if (glow > 0.0f)
                batch->DrawText(item.caption, font, position, {1.0f, 1.0f, 1.0f, glow}, batch->GetAddShader(), false);
        }
    }
}

// Update must have filled the target before this puts it on the screen. The pointer is drawn last
// and directly, so it lies on top and takes no part in the fade.
void qxClassicMenu::Render()
{
    qxSpriteBatch* const batch = m_engine.GetSpriteBatch();
    qxVideoDevice* const video = m_engine.GetVideoDevice();
    qxInputDevice* const input = m_engine.GetInputDevice();
    if (batch == nullptr || video == nullptr)
        return;
    if (m_target != nullptr)
    {
        const qxIntPoint screen = video->GetBackBufferSize();
        batch->DrawSpriteStretched(m_target,
                                   {0.0f, 0.0f, static_cast<float>(m_targetSize.x), static_cast<float>(m_targetSize.y)},
                                   {0.0f, 0.0f, static_cast<float>(screen.x), static_cast<float>(screen.y)},
                                   {1.0f, 1.0f, 1.0f, m_fadeIn}, batch->GetAlphaShader());
    }
    qxTexture* const pointer = m_shared.GetCursor(video);
    if (pointer != nullptr && input != nullptr)
    {
        const qxIntPoint& cursor = input->GetCursorPosition();
        batch->DrawSprite(
            pointer,
            {0.0f, 0.0f, static_cast<float>(pointer->GetImageWidth()), static_cast<float>(pointer->GetImageHeight())},
            {static_cast<float>(cursor.x), static_cast<float>(cursor.y)}, {1.0f, 1.0f, 1.0f, 1.0f},
            batch->GetAlphaShader());
    }
}
