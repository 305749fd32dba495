// qxNewCarSPSection: the single-player section's layout, its entry slide and what it draws.
#include "frontend/qxNewCarSPSection.h"

#include "frontend/qxProfile.h"
#include "vehicles/qxCarType.h"

#include "base/qxFormat.h"
#include "base/qxMath.h"
#include "core/qxEngine.h"
#include "core/qxSpriteBatch.h"
#include "core/qxTexture.h"
#include "qxUI.h"

#include <algorithm>
#include <cmath>

namespace
{
// The page headings' images, in the order the section shows them.
constexpr const char16_t* kHeadingImages[] = {u"MS_Main3.qxt", u"MS_Main1.qxt", u"MS_Main2.qxt", u"MS_Main4.qxt"};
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
    : qxCarSection(services, profile, true, {kPreviewWidth, kPreviewHeight})
{
    SetSize({kWidth, kHeight});
    SetPosition({kEntryX, 0.0f});
    m_start.SetPosition({360.0f, 480.0f});
    m_start.SetSize({100.0f, 30.0f});
    m_carFlagButton.SetPosition({200.0f, 480.0f});
    m_carFlagButton.SetSize({150.0f, 40.0f});
    m_previous.SetPosition({180.0f, 400.0f});
    m_previous.SetSize({30.0f, 30.0f});
    m_next.SetPosition({340.0f, 400.0f});
    m_next.SetSize({30.0f, 30.0f});
    m_nameField.SetPosition({130.0f, 105.0f});
    m_nameField.SetSize({400.0f, 30.0f});
    m_carNamePosition = {225.0f, 405.0f};

    qxVideoDevice* const video = UI().Video();
    float y = 0.0f;
    for (size_t i = 0; i < m_headings.size(); ++i)
    {
        auto heading = std::make_unique<qxNewGroupLabel>(qxString());
        heading->Background().LoadTexture(video, kHeadingImages[i]);
        const qxTexture* const image = heading->Background().GetTexture();
        const qxPoint size = image != nullptr ? qxPoint{static_cast<float>(image->GetWidth()),
                                                        static_cast<float>(image->GetHeight())}
                                              : qxPoint{0.0f, 0.0f};
        heading->SetPosition({0.0f, y});
        heading->SetSize(size);
        y += size.y;
        AddChild(heading.get());
        heading->SetOwner(this);
        m_headings[i] = std::move(heading);
    }
    // The car heading pulses while the car widgets hold the focus.
    for (qxNewWidget* widget : {static_cast<qxNewWidget*>(&m_previous), static_cast<qxNewWidget*>(&m_next),
                                static_cast<qxNewWidget*>(&m_carFlagButton)})
        m_headings[2]->Watch(widget);
    m_headings[1]->Watch(&m_nameField);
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
    m_previewPosition = {absolute.x + 230.0f - m_previewSize.x / 2.0f, absolute.y + 300.0f - m_previewSize.y / 2.0f};
    m_preview->SetScreenPosition(m_previewPosition.x, m_previewPosition.y);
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
        ++(result.result != 0 ? won : lost);
}

std::array<qxString, 5> qxNewCarSPSection::FigureLines(const qxCarType& type) const
{
    const qxCarSettings& s = type.settings;
    return {FormatString("%s", Text(kFirstFigureText)), FormatString("%s", Text(kFirstFigureText + 1)),
            FormatString("%s", Text(kFirstFigureText + 2)), FormatString("%s", Text(kFirstFigureText + 3)),
            FormatString("%d", s.carClass)};
}

void qxNewCarSPSection::Draw()
{
    qxCarSection::Draw();
}
