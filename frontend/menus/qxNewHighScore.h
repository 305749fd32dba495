// qxNewHighScore: the high-score screen a race shows over the running game once the player has seen the
// results: the race's track records (list A) and lap records (list B) from the profile, as stored, with a close
// button. The race finish owns it, registers it as an entity (it then takes the frame's input, update and
// overlay pass), tells it which race to show, shows it, and polls until the player closes it.
#pragma once

#include "script/race/qxRaceRecords.h"
#include "ui/qxFocusStack.h"
#include "ui/qxNewButton.h"
#include "ui/qxNewPanel.h"
#include "ui/qxNewSprite.h"
#include "ui/qxNewTable.h"

#include <cstdint>

class qxEngine;
class qxProfile;
struct qxItemPayload;
struct qxRenderPayload;
struct qxStepPayload;

class qxNewHighScore : public qxNewPanel, public qxHighScoreView
{
    QX_DECLARE_CLASS(qxNewHighScore)
    QX_DECLARE_MESSAGE_MAP(qxNewHighScore, qxNewPanel)

  public:
    // The pass the screen draws in, on an 800 x 600 layout.
    static constexpr int32_t kRenderPass = 31;
    // Language texts: the close button; the player, car, track-time and lap-time column heads.
    static constexpr int32_t kCloseText = 50000;
    static constexpr int32_t kPlayerColumnText = 60200;
    static constexpr int32_t kCarColumnText = 60201;
    static constexpr int32_t kTrackColumnText = 60202;
    static constexpr int32_t kLapColumnText = 60203;

    // The engine may be null (tests without one): nothing is then drawn or loaded.
    qxNewHighScore(qxEngine* engine, qxProfile& profile);
    ~qxNewHighScore() override;

    qxMessageReceiver& GetReceiver() override { return *this; }
    void SetTable(int32_t raceIndex, const qxString& playerName) override;
    bool Show() override;
    bool IsShown() const override { return m_shown != 0; }
    bool TakeClosed() override;

    int32_t GetTableIndex() const { return m_tableIndex; }
    const qxNewTable& GetTrackTable() const { return m_tableA; }
    const qxNewTable& GetLapTable() const { return m_tableB; }
    const qxNewButton& GetCloseButton() const { return m_close; }
    bool IsClosed() const { return m_closed != 0; }

  private:
    void OnItemClicked(const qxItemPayload& item, const qxMessageContext& context);
    void OnUserInput();
    void OnUpdate(const qxStepPayload& step, const qxMessageContext& context);
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    // Places the table and its columns and fills one row per record line.
    void Fill(qxNewTable& table, const qxPoint& at, const qxPoint& size, int32_t timeColumnText,
              const std::vector<qxRaceTime>& lines);
    qxString Text(int32_t key) const;

    qxEngine* const m_engine;
    qxProfile& m_profile;
    qxNewSprite m_backgroundImage;
    qxNewSprite m_cursor;
    qxNewButton m_close;
    qxNewTable m_tableA{4};
    qxNewTable m_tableB{4};
    qxFocusStack m_focus;
    qxString m_playerName;
    int32_t m_tableIndex = -1;
    uint8_t m_shown = 0;
    uint8_t m_closed = 0;
};
