// qxNewCarSPSection: the single-player section's layout, its entry slide and what it draws.
#include "frontend/select/qxNewCarSPSection.h"

#include "frontend/profile/qxProfile.h"
#include "vehicles/qxCarType.h"

#include "base/qxFormat.h"
#include "base/qxMath.h"
#include "core/qxEngine.h"
#include "core/qxFont.h"
#include "core/qxSpriteBatch.h"
#include "core/qxTexture.h"
#include "ui/qxUI.h"

#include <algorithm>
#include <cmath>

namespace
{
// The page headings' images, in the order the section shows them.
constexpr const char16_t* kHeadingImages[] = {u"MS_Main3.qxt", u"MS_Main1.qxt", u"MS_Main2.qxt", u"MS_Main4.qxt"};
// Where each heading's group starts (panel y): the title, the name row, the preview, the start row.
constexpr float kHeadingBottoms[] = {60.0f, 100.0f, 205.0f, 470.0f};
// The panel stops sliding here (the Lerp aims 2 pixels further so that it arrives in finite time).
constexpr float kSlideAim = 298.0f;
// The preview rectangle starts to grow once the panel is this close to rest.
constexpr float kGrowFrom = 305.0f;
// Within this of its full size the growing rectangle is snapped to it: the Lerp alone never gets there.
constexpr float kSnap = 0.5f;
// Respect per rank step, and the last rank step.
constexpr int32_t kRespectPerRank = 300;
constexpr int32_t kLastRank = 9;
// The draw flags of the section's texts (shadowed).
constexpr uint8_t kTextFlags = 9;
} // namespace

qxNewCarSPSection::qxNewCarSPSection(const qxCarSectionServices& services, qxProfile& profile)
    : qxNewCarSPSection(services, profile, true, kHeight)
{
}

qxNewCarSPSection::qxNewCarSPSection(const qxCarSectionServices& services, qxProfile& profile, bool singlePlayer,
                                     float height)
    : qxCarSection(services, profile, singlePlayer, {kPreviewWidth, kPreviewHeight})
{
    SetSize({kWidth, height});
    SetPosition({kEntryX, 0.0f});
    m_start.SetPosition({360.0f, 480.0f});
    m_start.SetSize({100.0f, 30.0f});
    m_carFlagButton.SetPosition({200.0f, 480.0f});
    m_carFlagButton.SetSize({150.0f, 40.0f});
    m_previous.SetPosition({180.0f, 400.0f});
    m_previous.SetSize({30.0f, 30.0f});
    m_next.SetPosition({340.0f, 400.0f});
    m_next.SetSize({30.0f, 30.0f});
    // A 400-pixel field after the label's 120 pixels would pass the panel's right edge: it starts at 90, under
    // the end of the label's box (the label's text is short), and ends at the edge.
    m_nameField.SetPosition({90.0f, 105.0f});
    m_nameField.SetSize({400.0f, 30.0f});
    m_carNamePosition = {225.0f, 405.0f};

    // Each heading stands at the left edge with its bottom on the top of its group: the section's title band,
    // the name, the car and its figures, and the start.
    qxVideoDevice* const video = UI().Video();
    for (size_t i = 0; i < m_headings.size(); ++i)
    {
        auto heading = std::make_unique<qxNewGroupLabel>(qxString());
        heading->Background().LoadTexture(video, kHeadingImages[i]);
        const qxTexture* const image = heading->Background().GetTexture();
        const qxPoint size = image != nullptr ? qxPoint{static_cast<float>(image->GetImageWidth()),
                                                        static_cast<float>(image->GetImageHeight())}
                                              : qxPoint{0.0f, 0.0f};
        heading->SetPosition({0.0f, std::max(0.0f, kHeadingBottoms[i] - size.y)});
        heading->SetSize(size);
        AddChild(heading.get());
        heading->SetOwner(this);
        m_headings[i] = std::move(heading);
    }
    m_headings[1]->Watch(&m_nameField);
    for (qxNewWidget* widget : {static_cast<qxNewWidget*>(&m_previous), static_cast<qxNewWidget*>(&m_next),
                                static_cast<qxNewWidget*>(&m_carFlagButton)})
        m_headings[2]->Watch(widget);
    m_headings[3]->Watch(&m_start);
}

qxNewCarSPSection::~qxNewCarSPSection() = default;

void qxNewCarSPSection::Activate()
{
    SetPosition({kEntryX, 0.0f});
    m_previewSize = {0.0f, 0.0f};
}

void qxNewCarSPSection::Update(float dt)
{
    qxPoint position = GetPosition();
    if (position.x > kSlideAim)
    {
        position.x = std::max(kRestX, Lerp(position.x, kSlideAim, std::clamp(10.0f * dt, 0.0f, 1.0f)));
        SetPosition(position);
    }
    if (position.x < kGrowFrom && m_previewSize.x < kPreviewWidth)
    {
        const float t = std::clamp(8.0f * dt, 0.0f, 1.0f);
        m_previewSize.x = Lerp(m_previewSize.x, kPreviewWidth, t);
        m_previewSize.y = Lerp(m_previewSize.y, kPreviewHeight, t);
        if (kPreviewWidth - m_previewSize.x < kSnap)
            m_previewSize = {kPreviewWidth, kPreviewHeight};
    }
    const qxPoint absolute = GetAbsolutePosition();
    m_previewPosition = {absolute.x + m_previewCentre.x - m_previewSize.x / 2.0f,
                         absolute.y + m_previewCentre.y - m_previewSize.y / 2.0f};
    m_preview->SetScreenPosition(m_previewPosition.x, m_previewPosition.y);
    PlacePaintRow();
}

int32_t qxNewCarSPSection::RankText(int32_t respect)
{
    return kFirstRankText + std::clamp(respect / kRespectPerRank, 0, kLastRank);
}

void qxNewCarSPSection::CountRaces(const qxProfile& profile, int32_t& won, int32_t& lost)
{
    won = 0;
    lost = 0;
    for (const qxRaceResult& result : profile.raceResults)
        ++(IsWonResult(result.result) ? won : lost);
}

std::array<qxString, 5> qxNewCarSPSection::FigureLines(const qxCarType& type) const
{
    const qxCarSettings& s = type.settings;
    const auto line = [this](int32_t n, const auto& value) {
        return FormatStringW(Text(kFirstFigureText + n).c_str(), value);
    };
    return {line(0, s.time0To100), line(1, s.time0To160), line(2, s.topSpeed), line(3, static_cast<int32_t>(s.weight)),
            line(4, s.carClass)};
}

void qxNewCarSPSection::Draw()
{
    if (!m_visible)
        return;
    // The preview's own target first: it leaves the viewport on the whole screen, so the parent's clip comes
    // back before anything is drawn.
    m_preview->Render();
    EndClip();
    qxCarSection::Draw();

    const qxUI ui = UI();
    const qxPoint origin = GetClippedPosition();
    const auto text = [&](const qxString& words, float x, float y) {
        qxNewText line(words);
        line.flags = kTextFlags;
        line.Draw(ui, {origin.x + x, origin.y + y});
    };
    int32_t won = 0;
    int32_t lost = 0;
    CountRaces(m_profile, won, lost);
    text(Text(kTitleText), 160.0f, 80.0f);
    text(FormatStringW(Text(kMoneyText).c_str(), m_profile.money), 10.0f, 130.0f);
    text(Text(kRankLabelText) + u" " + FormatStringW(Text(RankText(m_profile.respect)).c_str(), m_profile.respect),
         10.0f, 145.0f);
    text(FormatStringW(Text(kRacesWonText).c_str(), won), 280.0f, 130.0f);
    text(FormatStringW(Text(kRacesLostText).c_str(), lost), 280.0f, 145.0f);
    text(m_nameLabel.text, 10.0f, 105.0f);
    text(m_carName.text, m_carNamePosition.x, m_carNamePosition.y);
    if (const qxCarType* const type = m_preview->GetShownType())
    {
        const std::array<qxString, 5> lines = FigureLines(*type);
        // A line for the font's height with its glow, at least 15 pixels.
        const qxFont* const font = ui.DefaultFont();
        const float step = std::max(15.0f, font != nullptr ? static_cast<float>(font->GetSize()) + 4.0f : 0.0f);
        for (size_t i = 0; i < lines.size(); ++i)
            text(lines[i], 10.0f, 430.0f + step * static_cast<float>(i));
    }

    qxSpriteBatch* const batch = ui.Batch();
    qxTexture* const target = m_preview->GetTexture();
    if (batch != nullptr && target != nullptr && m_previewSize.x > 0.0f && m_previewSize.y > 0.0f)
    {
        // The rectangle is kept in screen pixels; the viewport is the parent's clip.
        const qxPoint absolute = GetAbsolutePosition();
        const qxPoint shift{absolute.x - origin.x, absolute.y - origin.y};
        const qxRect source(0.0f, 0.0f, static_cast<float>(target->GetImageWidth()),
                            static_cast<float>(target->GetImageHeight()));
        const qxRect destination(m_previewPosition.x - shift.x, m_previewPosition.y - shift.y,
                                 m_previewPosition.x - shift.x + m_previewSize.x,
                                 m_previewPosition.y - shift.y + m_previewSize.y);
        batch->DrawSpriteStretched(target, source, destination, {1.0f, 1.0f, 1.0f, 1.0f}, batch->GetAlphaShader());
    }
    DrawPaintRow();
}
