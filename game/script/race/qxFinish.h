// qxFinish: the race controller of the mission scripts. It keeps one entry per racing car, counts laps when
// cars cross its line (reported by the gate that fires it), keeps the race time, orders the cars by progress
// every frame, eliminates wrecked cars and cars out of checkpoint time, gives the cars behind a catch-up boost,
// keeps the race's track and lap records in the profile, draws the race display and the results, and once the
// player confirms the results opens the high-score screen or fires its targets (won) or its lose list (lost).
// In a network game the host relays each crossing to the peers; every machine counts laps and draws its own.
#pragma once

#include "base/qxString.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxCamera;
class qxCar;
class qxFont;
struct qxGetTriggerTarget;
struct qxRenderPayload;
struct qxScriptStage;
struct qxStepPayload;
struct qxTriggerFinish;
struct qxRaceClock;
struct qxRaceOut;
class qxHighScoreView;
class qxMeshInstance;
class qxSpriteBatch;
class qxTexture;
class qxColor;
class qxRaceBook;

// One sample of a car's progress, for the time gaps between cars.
struct qxRaceProgress
{
    float time = 0.0f;
    int32_t checkpoints = 0;
    float distance = 0.0f;
};

struct qxRaceEntry
{
    int32_t car = 0;
    int32_t laps = 0;
    // Race time at the last crossing.
    float lastStamp = 0.0f;
    std::vector<float> lapTimes;
    int32_t checkpointsPassed = 0;
    // To the nearest pending gate.
    float distance = 0.0f;
    // 0-based; -1 while unassigned during the ordering; the finishing order once finished.
    int32_t position = -1;
    uint8_t finished = 0;
    uint8_t outOfTime = 0;
    uint8_t wrecked = 0;
    // The car left the race with its player, who left the game: nobody waits for it.
    uint8_t left = 0;
    // A human player's car (its no-lock flag was clear at the reset).
    uint8_t player = 0;
    std::vector<qxRaceProgress> trail;
    // The car's name as last seen, for the results once the car has gone.
    qxString name;

    bool IsRacing() const { return finished == 0 && outOfTime == 0 && wrecked == 0 && left == 0; }
    float Total() const;
    // The best lap; 0 without laps.
    float BestLap() const;
};

// "m:ss.hh" for a time in seconds (negative and non-finite count as 0): rounded to hundredths first, so that a
// time just under a minute never shows 60 seconds.
qxString FormatRaceTime(float seconds);

class qxFinish : public qxTrigger
{
    QX_DECLARE_CLASS(qxFinish)
    QX_DECLARE_MESSAGE_MAP(qxFinish, qxTrigger)

  public:
    static constexpr int32_t kOverlayPass = 31;
    // Race time after a reset: a three-second lead-in before the start.
    static constexpr float kLeadIn = -3.0f;
    // Language texts.
    static constexpr int32_t kFinalLapText = 60051;
    static constexpr int32_t kLapRecordText = 60052;
    // The world camera's finish view, and the free camera it never leaves.
    static constexpr int32_t kFinishView = 9;
    static constexpr int32_t kFreeCamera = 16;

    explicit qxFinish(qxScriptServices* services = nullptr);
    ~qxFinish() override;

    virtual void Trigger(int32_t sender);
    virtual void Reset();
    // A car crossed the line; the sender is the object that fired the finish.
    virtual void Crossing(int32_t car, int32_t sender);
    virtual void Update(float dt);
    // Enter, Space or keypad Enter, or the high-score screen closed: once the result is decided, acts once.
    virtual void Continue(bool pressed);
    virtual void Render(int32_t pass);
    virtual void EnterHighScores();
    void OnDestroy() override;

    const std::vector<qxRaceEntry>& GetEntries() const { return entries; }
    qxHighScoreView* GetHighScoreScreen() const { return m_highScores.get(); }
    // The entry of the local player's car; null when it has none.
    const qxRaceEntry* FindLocalEntry() const;
    // The time since the player was at the other car's progress; false without a matching sample.
    static bool TrailGap(const qxRaceEntry& behind, const qxRaceEntry& ahead, float& gap);
    // The language key of the local player's standing on the results: out of time, wrecked, last, or the place.
    int32_t StandingText(const qxRaceEntry& local) const;

    // Laps per car
    int32_t lapCount = 1;
    // Fired when the player continues after a lost race
    std::vector<int32_t> alternateTargets;
    // Fired for every completed lap that is not a car's last
    std::vector<int32_t> targetTriggers;
    // Triggers asked for the racing cars
    std::vector<int32_t> subjectTriggers;
    // Shown turning on the results of a won race
    qxString bonusModel;
    // The language text under the bonus model
    int32_t bonusTextKey = 0;

    // Not saved: the race.
    std::vector<qxRaceEntry> entries;
    float raceTime = 0.0f;
    int32_t finishedCount = 0;
    int32_t lapCar = 0;
    uint8_t timeOutArmed = 0;
    uint8_t running = 0;
    uint8_t playerDone = 0;
    // 0 undecided, 1 won, -1 lost.
    int32_t result = 0;
    // Set once the player has continued: the targets fire once.
    uint8_t continued = 0;
    qxString message;
    float messageFade = 0.0f;
    float spectateDelay = 5.0f;
    int32_t spectatedEntry = -1;
    float bonusAngle = 0.0f;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&);
    void OnReset();
    void OnCrossing(const qxTriggerFinish& crossing, const qxMessageContext&);
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnInput();
    void OnUpdate(const qxStepPayload& step, const qxMessageContext&);
    void OnRender(const qxRenderPayload& render, const qxMessageContext&);
    void OnEnterHighScores();
    void OnRaceClock(const qxRaceClock& clock, const qxMessageContext& context);
    void OnRaceOut(const qxRaceOut& out, const qxMessageContext& context);

    qxCar* FindCar(int32_t handle) const;
    qxRaceEntry* FindEntry(int32_t car);
    bool HoldsConnection() const;
    // Hosting: the race's eliminations and clock are this machine's to decide and tell the peers.
    bool IsHosting() const;
    // A network client: it takes the host's word for the clock and the eliminations.
    bool IsPureClient() const;
    void SendClock();
    // Host: tells the peers that the car is out of the race.
    void SendOut(const qxRaceEntry& entry, int32_t reason);
    // The car of a racing entry is gone (its player left the game): out of the race, never waited for.
    void Leave(qxRaceEntry& entry);
    // One log line per entry, as the results show them: every machine of a network game logs the host's.
    void LogResults() const;
    void ShowMessage(int32_t key);
    void PlayEffect(const char16_t* name) const;
    // The sender's gate skips its own sound for this pass; the sender must be a gate.
    void SilenceSender(int32_t sender) const;
    // Driver gone, controls released, brake on, no priority, input off.
    void StopCar(qxCar& car, bool detachDriver) const;
    void RaceOverCheck();
    void TrackRecords(qxRaceEntry& entry, qxCar& car, bool& playSound, int32_t sender);
    void LapRecords(qxRaceEntry& entry, qxCar& car, bool& playSound, int32_t sender);
    void Eliminate(qxRaceEntry& entry, qxCar& car, bool outOfTime);
    void OrderPositions();
    void Spectate(float dt, bool pressed);
    void RegisterHighScores();
    // The rows of the standings and of the results table are 10 units apart: they take the small font.
    void RenderRace(qxSpriteBatch& batch, qxFont& font, qxFont& rows, const qxRaceEntry& local);
    void RenderResults(qxSpriteBatch& batch, qxFont& font, qxFont& rows, const qxRaceEntry& local);
    // The bonus model of a won race, turning over the results in a view of its own.
    void RenderBonus(const qxScriptStage& stage);
    qxString Text(int32_t key) const;
    static void DrawCentred(qxSpriteBatch& batch, qxFont& font, const qxString& text, float y, const qxColor& colour);
    static void DrawAt(qxSpriteBatch& batch, qxFont& font, const qxString& text, float x, float y,
                       const qxColor& colour, bool centred);

    std::unique_ptr<qxHighScoreView> m_highScores;
    // The race's index in the profile's records; -1 without a record book.
    int32_t m_raceIndex = -1;
    // Host: seconds until the next qxRaceClock.
    float m_clockCountdown = 0.0f;
    bool m_resultsLogged = false;
    // Races begun on this object (every reset begins one).
    uint32_t m_races = 0;
    bool m_screenRegistered = false;
    std::unique_ptr<qxTexture> m_racePanel;
    std::unique_ptr<qxTexture> m_resultsTop;
    std::unique_ptr<qxTexture> m_resultsBottom;
    bool m_texturesMade = false;
    std::unique_ptr<qxMeshInstance> m_bonusMesh;
    // FOV 20 degrees at 4:3, looking down -z from the origin.
    std::unique_ptr<qxCamera> m_bonusCamera;
};
