// qxNewCarSPSection: the single-player car section of the select menu: the car choice with its preview, the
// player's name, the car flag and the start button, the player's money, rank and races, and the chosen car's
// figures. It slides in from the right when the select menu shows it.
#pragma once

#include "frontend/select/qxCarSection.h"

#include "ui/qxNewGroupLabel.h"

#include <array>
#include <memory>

class qxNewCarSPSection : public qxCarSection
{
    QX_DECLARE_CLASS(qxNewCarSPSection)
    QX_DECLARE_MESSAGE_MAP(qxNewCarSPSection, qxCarSection)

  public:
    // The panel's size and where it rests and enters (virtual pixels).
    static constexpr float kWidth = 500.0f;
    static constexpr float kHeight = 550.0f;
    static constexpr float kRestX = 300.0f;
    static constexpr float kEntryX = 800.0f;
    // The preview rectangle's full size.
    static constexpr float kPreviewWidth = 420.0f;
    static constexpr float kPreviewHeight = 180.0f;
    // Language texts of Draw.
    static constexpr int32_t kTitleText = 50050;
    static constexpr int32_t kMoneyText = 50051;
    static constexpr int32_t kRankLabelText = 50052;
    static constexpr int32_t kRacesWonText = 50053;
    static constexpr int32_t kRacesLostText = 50054;
    static constexpr int32_t kFirstFigureText = 50060;
    static constexpr int32_t kFirstRankText = 50210;

    // The services' members may be null (see qxCarSectionServices). The select menu then selects the
    // profile's last car (SelectCarByName) and calls Activate.
    qxNewCarSPSection(const qxCarSectionServices& services, qxProfile& profile);
    ~qxNewCarSPSection() override;

    void Activate() override;
    void Update(float dt) override;
    using qxCarSection::Update;
    void Draw() override;

    // The rank text's key for a respect value: 50210 + respect / 300 cut to 0..9.
    static int32_t RankText(int32_t respect);
    // The races in the profile's results that were won and lost, by the profile's one rule for a won race (the
    // rule the mission list greys won races by), so that the two never disagree.
    static void CountRaces(const qxProfile& profile, int32_t& won, int32_t& lost);
    // The five figure lines of the type as Draw shows them (texts 50060-50064 formatted).
    std::array<qxString, 5> FigureLines(const qxCarType& type) const;

  protected:
    // The lobby's section: the same car page on a panel of that height, not single player.
    qxNewCarSPSection(const qxCarSectionServices& services, qxProfile& profile, bool singlePlayer, float height);

  private:
    std::array<std::unique_ptr<qxNewGroupLabel>, 4> m_headings;
};
