// qxFinish: its saved fields, in file order, ahead of the qxTrigger part; the race's laps, positions,
// eliminations, boosts, records, continue and display.
#include "script/race/qxFinish.h"

#include "audio/qxVolumeGroup.h"
#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "characters/qxDriver.h"
#include "characters/qxDriverDefinition.h"
#include "characters/qxPlayer.h"
#include "characters/qxRaceDriver.h"
#include "core/qxAudioDevice.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxFont.h"
#include "core/qxInputDevice.h"
#include "core/qxLanguage.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxSpriteBatch.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "render/qxCamera.h"
#include "render/qxMeshInstance.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"
#include "script/race/qxCheckpoint.h"
#include "script/race/qxRaceMessages.h"
#include "script/race/qxRaceRecords.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxWorld.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace
{
// The DirectInput code of Space (Enter and keypad Enter have names of their own).
constexpr int32_t kKeySpace = 57;
// Language texts of the display.
constexpr int32_t kLapLabelText = 60005;
constexpr int32_t kPlaceTexts = 60010;
// The place texts run 60010 (first) to 60012; later places share the last of them, so that a place never
// reads as one of the three elimination texts that follow.
constexpr int32_t kPlaceTextCount = 3;
// StandingText picks this and the two below it ahead of a place text, so each replaces the place
// in the results heading.
constexpr int32_t kLastText = 60013;
constexpr int32_t kOutOfTimeText = 60014;
constexpr int32_t kWreckedText = 60015;
constexpr int32_t kResultText = 60020;
constexpr int32_t kWaitingText = 60021;
constexpr int32_t kTopSpeedText = 60022;
constexpr int32_t kBestLapText = 60023;
constexpr int32_t kTotalText = 60024;
// These four fill the total column of the results table for cars without a finishing time. The
// estimate text is a format that takes the time.
constexpr int32_t kTableOutOfTimeText = 60030;
constexpr int32_t kTableWreckedText = 60031;
constexpr int32_t kEstimateText = 60032;
constexpr int32_t kTableLeftText = 60033;
// The position is added to this key: the leader uses 60042 and fourth place 60045, so there must
// be a text for every position a race can have.
constexpr int32_t kOrdinalTexts = 60042;
// Progress samples closer than this (units) at the same checkpoint count are one sample.
constexpr float kTrailSpacing = 10.0f;
// The distance of a car that has no pending gate.
constexpr float kNoGateDistanceSquared = 1e11f;
// A line of text takes this many times its font's size (ascent, descent and glow); rows never come closer than
// kRowStep.
constexpr float kLineSpacing = 1.25f;
constexpr float kRowStep = 10.0f;
// The host tells its peers its race time this often (seconds).
constexpr float kClockInterval = 1.0f;
// The catch-up boost's scale: 2^(p-1) x dt / 960 per update.
constexpr float kBoostScale = 1.0f / 960.0f;
// The bonus model: its view, where it turns in it, and the model passes it is drawn in.
constexpr float kBonusFov = 20.0f * std::numbers::pi_v<float> / 180.0f;
constexpr qxVector3 kBonusPlace{0.0f, 0.0f, -50.0f};
constexpr int32_t kBonusFirstPass = 1;
constexpr int32_t kBonusLastPass = 15;
// Positions in the drawing code are in this 800 by 600 layout, which Render sets on the batch
// before drawing and resets afterwards.
constexpr float kLayoutWidth = 800.0f;
constexpr float kLayoutHeight = 600.0f;
const qxColor kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// The step between two lines of the font: lines closer than that draw over each other.
float LineStep(const qxFont& font, float least)
{
    // A font of size 12 gives 15. A font of size 7 gives 8.75, rounded up to 9, and a least step
    // of 10 then wins.
    return std::max(least, std::ceil(static_cast<float>(font.GetSize()) * kLineSpacing));
}
const qxColor kGreen{0.2f, 1.0f, 0.2f, 1.0f};
const qxColor kRed{1.0f, 0.2f, 0.2f, 1.0f};

// Enter, Space or keypad Enter pressed in this frame.
bool ContinuePressed(const qxScriptStage* stage)
{
    qxInputDevice* const input = stage != nullptr ? stage->engine->GetInputDevice() : nullptr;
    return input != nullptr &&
           (input->WasPressed(qxKeyEnter) || input->WasPressed(kKeySpace) || input->WasPressed(qxKeyPadEnter));
}
// The cars are the game world's; in the game the race objects share its scene, a test may keep them apart.
qxEntityManager* CarScene(const qxScriptStage* stage, qxEntityManager* own)
{
    return stage != nullptr ? stage->scene : own;
}
} // namespace

// Each lap is the gap between two successive stamps, so the sum is also the time from the entry's
// starting stamp to its latest crossing, give or take float rounding.
float qxRaceEntry::Total() const
{
    float total = 0.0f;
    for (const float lap : lapTimes)
        total += lap;
    return total;
}

// Returns 0 for a car without a lap, which would read as a perfect time; the drawing code tests
// lapTimes before it shows this.
float qxRaceEntry::BestLap() const
{
    return lapTimes.empty() ? 0.0f : *std::min_element(lapTimes.begin(), lapTimes.end());
}

qxString FormatRaceTime(float seconds)
{
    // Whole hundredths first: splitting before rounding turned 59.996 into "0:60.00".
    double t = std::isfinite(seconds) && seconds > 0.0f ? static_cast<double>(seconds) : 0.0;
    // Ten thousand hours is far beyond any race and keeps the count inside an int64.
    t = std::min(t, 36e6);
    // 83.456 seconds become 8346 hundredths, which split into 1 minute and 23.46 seconds:
    // "1:23.46". 59.996 becomes 6000 and reads "1:00.00".
    const auto hundredths = static_cast<int64_t>(std::llround(t * 100.0));
    const auto minutes = static_cast<int32_t>(hundredths / 6000);
    const double rest = static_cast<double>(hundredths % 6000) / 100.0;
    // Seconds below ten get a literal zero in front: 65.5 reads "1:05.50".
    return FormatString(rest < 10.0 ? "%d:0%.2f" : "%d:%.2f", minutes, rest);
}

void qxFinish::Transfer(qxDumpFields& fields)
{
    fields.Int(lapCount);
    fields.RefList(alternateTargets);
    fields.RefList(targetTriggers);
    fields.RefList(subjectTriggers);
    // Where Has(34) is false the text key isn't touched; with a key of 0 RenderResults draws no
    // bonus line.
    if (fields.Has(34))
    {
        fields.String(bonusModel);
        fields.Int(bonusTextKey);
    }
    else
    {
        // Races of older files all showed this model.
        bonusModel = u"Models\\Bonus.QXM";
    }
    // A race of no laps could never finish.
    if (fields.IsReading() && lapCount < 1)
        lapCount = 1;
    qxTrigger::Transfer(fields);
}

qxFinish::qxFinish(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnGetTarget);
    QX_REGISTER_MESSAGE(qxTriggerReset::kMessageId, OnReset);
    QX_ON_MESSAGE(OnCrossing);
    QX_ON_MESSAGE(OnTrigger);
    QX_REGISTER_MESSAGE(qxUserInput, OnInput);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    QX_REGISTER_MESSAGE(qxEnterHighScores::kMessageId, OnEnterHighScores);
    QX_ON_MESSAGE(OnRaceClock);
    QX_ON_MESSAGE(OnRaceOut);
    // Without a race book there is no high-score screen, so m_highScores must be tested before
    // each use.
    if (qxRaceBook* const book = services != nullptr ? services->races : nullptr)
        m_highScores = book->MakeHighScoreScreen();
}

// The manager holds a pointer to the screen, which this object owns. It has to be taken out before
// the members are destroyed, or the manager would keep a dangling pointer.
qxFinish::~qxFinish()
{
    if (m_highScores != nullptr)
    {
        qxMessageReceiver& screen = m_highScores->GetReceiver();
        if (qxEntityManager* const manager = screen.GetManager())
            manager->RemoveObject(&screen);
    }
}

// Takes the screen out as soon as the object is destroyed in the game, which can be earlier than
// its memory is freed. The base class is called last, after this class has undone its own
// registration.
void qxFinish::OnDestroy()
{
    if (m_highScores != nullptr)
    {
        qxMessageReceiver& screen = m_highScores->GetReceiver();
        if (qxEntityManager* const manager = screen.GetManager())
            manager->RemoveObject(&screen);
        m_screenRegistered = false;
    }
    qxTrigger::OnDestroy();
}

qxCar* qxFinish::FindCar(int32_t handle) const
{
    qxEntityManager* const manager = CarScene(GetScriptStage(GetServices()), GetManager());
    return manager != nullptr ? manager->Find<qxCar>(handle) : nullptr;
}

// The pointer leads into the entries vector and goes stale when Reset rebuilds it. Code that fires
// targets must keep an index and check m_races, as Crossing does.
qxRaceEntry* qxFinish::FindEntry(int32_t car)
{
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const qxRaceEntry& e) { return e.car == car; });
    return found != entries.end() ? &*found : nullptr;
}

// Null when the local car isn't in the race or no longer exists; Render then draws neither the
// race display nor the results.
const qxRaceEntry* qxFinish::FindLocalEntry() const
{
    for (const qxRaceEntry& entry : entries)
    {
        if (const qxCar* const car = FindCar(entry.car); car != nullptr && car->IsLocalCar())
            return &entry;
    }
    return nullptr;
}

// True for hosts and clients alike, false for a lone machine. Eliminate uses it to choose between
// losing at once and waiting for the other players.
bool qxFinish::HoldsConnection() const
{
    const qxScriptNetwork* const network = GetNetwork();
    return network != nullptr && (network->HasClientRouter() || network->HasServerRouter());
}

bool qxFinish::IsHosting() const
{
    const qxScriptNetwork* const network = GetNetwork();
    return network != nullptr && network->HasServerRouter();
}

// A host may hold a client router too, so the missing server router is what marks a client. A lone
// machine isn't one, and decides its own eliminations.
bool qxFinish::IsPureClient() const
{
    const qxScriptNetwork* const network = GetNetwork();
    return network != nullptr && network->HasClientRouter() && !network->HasServerRouter();
}

// Sending restarts the countdown, so a clock sent for a crossing also puts off the periodic one.
// On other machines the countdown stays below zero and Update's calls end at the first test.
void qxFinish::SendClock()
{
    if (!IsHosting())
        return;
    const qxRaceClock clock(raceTime);
    GetNetwork()->SendToPeers(GetHandle(), qxRaceClock::kMessageId, &clock, qxRaceClock::kWireSize);
    m_clockCountdown = kClockInterval;
}

// Carries the entry's progress along with the reason, so that each peer freezes the car at the
// host's standing and orders it the same way.
void qxFinish::SendOut(const qxRaceEntry& entry, int32_t reason)
{
    if (!IsHosting())
        return;
    const qxRaceOut out(entry.car, reason, entry.checkpointsPassed, entry.distance);
    GetNetwork()->SendToPeers(GetHandle(), qxRaceOut::kMessageId, &out, qxRaceOut::kWireSize);
}

void qxFinish::Leave(qxRaceEntry& entry)
{
    if (!entry.IsRacing())
        return;
    // Set before RaceOverCheck, which would otherwise still count this car as racing and keep the
    // race open.
    entry.left = 1;
    LogInfo("qxFinish: car %d (%s) left the race with its player", entry.car, entry.name);
    SendOut(entry, qxRaceOut::kLeft);
    RaceOverCheck();
}

void qxFinish::LogResults() const
{
    std::vector<const qxRaceEntry*> order;
    for (const qxRaceEntry& entry : entries)
        order.push_back(&entry);
    // The cast sends unplaced entries to the end: a position of -1 becomes the largest unsigned
    // value. Being stable, the sort keeps entries with equal positions in entry order.
    std::stable_sort(order.begin(), order.end(), [](const qxRaceEntry* a, const qxRaceEntry* b) {
        return static_cast<uint32_t>(a->position) < static_cast<uint32_t>(b->position);
    });
    qxString line;
    for (const qxRaceEntry* entry : order)
    {
        qxString standing;
        // The order of these tests matters where several flags are set: a finishing time comes
        // before any reason for being out, and leaving comes before a time-out or a wreck.
        if (entry->finished != 0)
            standing = FormatRaceTime(entry->Total());
        else if (entry->left != 0)
            standing = u"left";
        else if (entry->outOfTime != 0)
            standing = u"out of time";
        else if (entry->wrecked != 0)
            standing = u"wrecked";
        else
            standing = u"racing";
        if (!line.IsEmpty())
            line += u", ";
        line += FormatString("%d. %s %s", entry->position + 1, entry->name, standing);
    }
    LogPrint("qxFinish: the race is %s: %s", result == 1 ? "won" : "lost", line);
}

void qxFinish::ShowMessage(int32_t key)
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    message = stage != nullptr ? stage->engine->GetLanguages().GetText(key) : qxString();
    // Update takes a third off per second, so a message lasts three seconds. A new one replaces
    // the old text and starts the fade over.
    messageFade = 1.0f;
}

void qxFinish::PlayEffect(const char16_t* name) const
{
    if (qxAudioDevice* const audio = GetScriptAudio(GetServices()))
        audio->PlaySound(name, audio->Volumes().effects.GetVolume(), nullptr);
}

// Works because a gate gives its own feedback after it has fired its targets: the flag cleared
// here during that firing is read by its PassFeedback right afterwards.
void qxFinish::SilenceSender(int32_t sender) const
{
    // The sender comes from a payload (from the network too): only a gate has the flag.
    qxEntityManager* const manager = GetManager();
    if (auto* const gate = manager != nullptr ? manager->Find<qxCheckpoint>(sender) : nullptr)
        gate->soundFlag = 0;
}

// Leaves the car braking fully with no driver, no input and no weight as a target. Destroying the
// driver may happen while Update still walks the cars, which is why that loop holds deletions.
void qxFinish::StopCar(qxCar& car, bool detachDriver) const
{
    if (qxDriver* const driver = car.GetDriver())
    {
        // The driver lets go of the car before it is destroyed. Crossing asks for this for cars
        // other than the local one; Eliminate doesn't.
        if (detachDriver)
            driver->SetCar(nullptr);
        driver->Destroy();
    }
    car.ReleaseControls();
    car.SetBrake(1.0f);
    car.SetTargetPriority(0.0f);
    car.SetInputEnabled(false);
}

void qxFinish::RegisterHighScores()
{
    if (m_highScores == nullptr || m_screenRegistered)
        return;
    qxEntityManager* const manager = GetManager();
    qxMessageReceiver& screen = m_highScores->GetReceiver();
    // A second registration would leave a second entry pointing at the screen, dangling once it goes.
    if (manager == nullptr || screen.GetManager() != nullptr)
        return;
    // The screen counts as registered if the manager accepted it, or if it has a manager now
    // whatever AddObject returned.
    m_screenRegistered = manager->AddObject(&screen) != 0 || screen.GetManager() != nullptr;
}

void qxFinish::Trigger(int32_t sender)
{
    qxEntityManager* const manager = GetManager();
    if (!IsEnabled() || manager == nullptr)
        return;
    qxGetTriggerTarget reported;
    manager->SendGetTriggerTarget(sender, &reported, 0);
    qxScriptNetwork* const network = GetNetwork();
    for (const int32_t car : reported.handles)
    {
        // The sender travels with the car, so that each machine can silence the right gate if the
        // finish plays a sound of its own.
        qxTriggerFinish crossing(car, sender);
        if (network != nullptr && network->HasServerRouter())
        {
            // The peers time the crossing by the host's clock.
            SendClock();
            // Sent ahead of the local crossing, whose lap targets may send messages of their own;
            // the peers get the crossing before those.
            network->SendToPeers(GetHandle(), qxTriggerFinish::kMessageId, &crossing, crossing.kWireSize);
        }
        Crossing(car, sender);
    }
}

// Starts a race from nothing: the entries are rebuilt from whatever the subject triggers report
// now, and every leftover of an earlier race on this object is cleared. It may run inside a firing
// started by Crossing, which notices through m_races.
void qxFinish::Reset()
{
    // The clock starts at the lead-in, and Crossing refuses cars while it is below zero.
    raceTime = kLeadIn;
    finishedCount = 0;
    entries.clear();
    ++m_races;
    if (qxEntityManager* const manager = GetManager())
    {
        for (const int32_t car : CollectReportedTargets(*manager, subjectTriggers))
        {
            qxRaceEntry entry;
            entry.car = car;
            const qxCar* const found = FindCar(car);
            // A reported handle that is no car still gets an entry, as a nameless computer racer;
            // the next Update marks it as having left.
            entry.player = found != nullptr && found->IsHumanPlayerCar() ? 1 : 0;
            if (found != nullptr)
                entry.name = found->GetPlayerName();
            entries.push_back(std::move(entry));
        }
    }
    running = 1;
    playerDone = 0;
    result = 0;
    continued = 0;
    m_resultsLogged = false;
    // At zero, the first Update of the race sends the host's clock straight away.
    m_clockCountdown = 0.0f;
    // A race restarted on the same object starts clean: an armed time-out would eliminate every car before its
    // first gate, and the last race's spectating and banner do not belong to this one.
    timeOutArmed = 0;
    spectateDelay = 5.0f;
    spectatedEntry = -1;
    message = qxString();
    messageFade = 0.0f;
    RegisterHighScores();
    qxRaceBook* const book = GetServices() != nullptr ? GetServices()->races : nullptr;
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    // An index of -1 means that no records are kept: both record methods return at once and
    // Continue doesn't open the high-score screen.
    m_raceIndex =
        book != nullptr ? book->FindOrAddRace(stage != nullptr ? stage->session->GetScriptName() : qxString()) : -1;
    if (m_highScores != nullptr)
        m_highScores->SetTable(m_raceIndex, u"Temp");
}

// Counts one lap for a car and settles what follows from it: the finish with its place, or the lap
// targets, and for the local car the records and sounds. It runs on the host through Trigger and
// on peers through OnCrossing, so both come to the same laps.
void qxFinish::Crossing(int32_t car, int32_t sender)
{
    qxRaceEntry* const found = FindEntry(car);
    qxCar* const racer = FindCar(car);
    // A crossing in the lead-in (a car standing in its first gate) would make a negative lap and record it; a
    // car out of the race counts no more laps.
    if (found == nullptr || racer == nullptr || raceTime < 0.0f || !found->IsRacing())
        return;
    // Kept as an index because the lap targets fired below can restart the race and replace the
    // entries.
    const int32_t index = static_cast<int32_t>(found - entries.data());
    bool playSound = true;
    {
        qxRaceEntry& entry = *found;
        // A car stamped at 30.0 that crosses at 62.5 gets a lap of 32.5, and 62.5 becomes the
        // start of its next one.
        entry.lapTimes.push_back(raceTime - entry.lastStamp);
        entry.lastStamp = raceTime;
        ++entry.laps;
    }
    const bool local = racer->IsLocalCar();
    qxEntityManager* const manager = GetManager();
    if (entries[static_cast<size_t>(index)].laps >= lapCount)
    {
        SilenceSender(sender);
        qxRaceEntry& entry = entries[static_cast<size_t>(index)];
        entry.finished = 1;
        // The first car home takes position 0, the next 1. OrderPositions hands out places from
        // finishedCount on, so a finished car's place no longer changes.
        entry.position = finishedCount++;
        racer->GetCheckpoints().ClearGates();
        StopCar(*racer, !local);
        if (local)
        {
            // Comes before LapRecords: a track record clears playSound, and the lap record of the
            // same crossing then stays quiet.
            TrackRecords(entry, *racer, playSound, sender);
            playerDone = 1;
            LogInfo("qxFinish: the local car finished the race in place %d after %.1f s", entry.position + 1, raceTime);
            const qxScriptStage* const stage = GetScriptStage(GetServices());
            // A free camera is left where the player put it; any other view changes to the finish
            // view.
            if (qxEntityCamera* const camera = stage != nullptr ? stage->session->GetCamera() : nullptr;
                camera != nullptr && camera->view != kFreeCamera)
                camera->view = kFinishView;
        }
        else
        {
            LogInfo("qxFinish: car %d finished the race in place %d after %.1f s", car, entry.position + 1, raceTime);
        }
        // Checked after the finished flag and the position are set, since both decide whether the
        // race is over and who won.
        RaceOverCheck();
    }
    else if (manager != nullptr)
    {
        // The lap targets may end this object: it stays allocated until the firing is over.
        manager->HoldDeletes();
        // OnGetTarget reports this car while the targets fire, and nobody once it is cleared.
        lapCar = car;
        // Reset raises m_races, so a different value after the firing shows that a new race has
        // begun.
        const uint32_t race = m_races;
        FireList(targetTriggers);
        lapCar = 0;
        manager->ReleaseDeletes();
        // The targets restarted the race: this crossing belonged to the one that is gone, with its entries.
        if (race != m_races)
            return;
    }
    if (local)
    {
        qxRaceEntry& entry = entries[static_cast<size_t>(index)];
        // In a race of 3 laps this holds when the second is complete. It can't hold for a car that
        // has just finished, as its laps have reached lapCount.
        if (entry.laps + 1 == lapCount)
        {
            ShowMessage(kFinalLapText);
            PlayEffect(u"FinalLap.WAV");
            playSound = false;
            SilenceSender(sender);
        }
        // Runs for the finishing lap too. With playSound cleared the time is still entered in the
        // list, just without a message or sound.
        LapRecords(entry, *racer, playSound, sender);
    }
}

void qxFinish::TrackRecords(qxRaceEntry& entry, qxCar& car, bool& playSound, int32_t sender)
{
    qxRaceBook* const book = GetServices() != nullptr ? GetServices()->races : nullptr;
    if (book == nullptr || m_raceIndex < 0)
        return;
    const qxRaceTime record{car.GetPlayerName(), Text(car.GetType().settings.displayNameKey), entry.Total()};
    std::vector<qxRaceTime> list = book->GetTimes(m_raceIndex, qxRaceList::Track);
    // A negative place means that the time didn't make the list, and the stored one is left as it
    // was. Place 0 is a new best and gets the sound.
    const int32_t place = InsertRaceTime(list, record, kTrackRecordLimit);
    if (place < 0)
        return;
    book->SetTimes(m_raceIndex, qxRaceList::Track, list);
    if (place == 0)
    {
        PlayEffect(u"TrackRecord.WAV");
        playSound = false;
        SilenceSender(sender);
    }
}

// Enters the lap just driven, the last in lapTimes. Crossing calls it for the local car alone, so
// each machine records its own player.
void qxFinish::LapRecords(qxRaceEntry& entry, qxCar& car, bool& playSound, int32_t sender)
{
    qxRaceBook* const book = GetServices() != nullptr ? GetServices()->races : nullptr;
    if (book == nullptr || m_raceIndex < 0 || entry.lapTimes.empty())
        return;
    const qxRaceTime record{car.GetPlayerName(), Text(car.GetType().settings.displayNameKey), entry.lapTimes.back()};
    std::vector<qxRaceTime> list = book->GetTimes(m_raceIndex, qxRaceList::Lap);
    // Noted before the insertion, which would make the list non-empty.
    const bool first = list.empty();
    const int32_t place = InsertRaceTime(list, record, kLapRecordLimit);
    if (place < 0)
        return;
    book->SetTimes(m_raceIndex, qxRaceList::Lap, list);
    if (place == 0 && playSound)
    {
        // Once the race is decided a lap record is heard but not announced in text, unless it is
        // the very first in the list.
        if (first || result == 0)
            ShowMessage(kLapRecordText);
        PlayEffect(u"LapRecord.WAV");
        SilenceSender(sender);
    }
}

// Decides the race once. It waits for players and not for computer cars: as soon as no player is
// racing the result is fixed, and the first test keeps it from changing later.
void qxFinish::RaceOverCheck()
{
    if (result != 0)
        return;
    for (const qxRaceEntry& entry : entries)
    {
        if (entry.player != 0 && entry.IsRacing())
            return;
    }
    result = -1;
    for (const qxRaceEntry& entry : entries)
    {
        // Winning takes a player who finished in place 0. The finished flag is needed because a
        // car still under way also holds position 0 while it leads. If a computer car came first
        // and a player second, the result stays -1.
        if (entry.position == 0 && entry.finished != 0 && entry.player != 0)
            result = 1;
    }
}

// Takes a car out of the race. Update calls it again in each frame in which the car is still
// wrecked or out of time, so it has to bear repetition.
void qxFinish::Eliminate(qxRaceEntry& entry, qxCar& car, bool outOfTime)
{
    // Sent before the flags below are set, while the car still counts as racing; a repeated call
    // finds it out already and sends nothing.
    if (entry.IsRacing())
        SendOut(entry, outOfTime ? qxRaceOut::kOutOfTime : qxRaceOut::kWrecked);
    StopCar(car, false);
    if (car.IsLocalCar())
    {
        if (playerDone == 0)
            LogInfo("qxFinish: the local car is out of the race: %s", outOfTime ? "out of time" : "wrecked");
        playerDone = 1;
        // A lone player who is out has lost, whatever the computer cars still do. In a network
        // race other players may yet win, so the result waits for them.
        if (!HoldsConnection())
        {
            if (result == 0)
                result = -1;
        }
        else
        {
            // The local car may have been the last player racing: without the check the race would never be
            // decided and the results could not be left.
            RaceOverCheck();
        }
    }
    else
    {
        RaceOverCheck();
    }
    // Set after the checks above, which therefore still count this car as racing. The host decides
    // when the next Update eliminates it again; a client gets the extra check in OnRaceOut.
    if (outOfTime)
        entry.outOfTime = 1;
    else
        entry.wrecked = 1;
}

// Needs every unfinished entry at position -1, as Update leaves them, and fills the places from
// finishedCount up, picking the best remaining entry each time. More checkpoints win, then the
// shorter distance to the next gate: 5 checkpoints at 80 units stand before 5 at 120, and both
// before 4 at 10.
void qxFinish::OrderPositions()
{
    const auto count = static_cast<int32_t>(entries.size());
    for (int32_t p = finishedCount; p < count; ++p)
    {
        qxRaceEntry* best = nullptr;
        for (qxRaceEntry& entry : entries)
        {
            if (entry.finished != 0 || entry.position != -1)
                continue;
            // Those who left the game stand behind everyone who stayed.
            if (best == nullptr || entry.left < best->left ||
                (entry.left == best->left &&
                 (entry.checkpointsPassed > best->checkpointsPassed ||
                  (entry.checkpointsPassed == best->checkpointsPassed && entry.distance < best->distance))))
                best = &entry;
        }
        if (best == nullptr)
            break;
        best->position = p;
        // The further ahead, the higher the priority: in a field of 4 the leader gets 1 and second
        // place 0.75. A car without health gets 0.
        if (qxCar* const car = FindCar(best->car))
            car->SetTargetPriority(car->GetHealth() != 0.0f ? 1.0f - static_cast<float>(p) / static_cast<float>(count)
                                                            : 0.0f);
    }
}

// Lets a player who is out or has finished watch those still racing in a network race. It stops
// once the race is decided, when the same keys serve Continue.
void qxFinish::Spectate(float dt, bool pressed)
{
    if (playerDone == 0 || result != 0 || !HoldsConnection())
        return;
    const auto count = static_cast<int32_t>(entries.size());
    // The first player entry still racing, searched from start in entry order with wrap-around.
    const auto racingFrom = [&](int32_t start) {
        // With 4 entries and a start at 3 the order is 3, 0, 1, 2.
        for (int32_t k = 0; k < count; ++k)
        {
            const int32_t i = (start + k) % count;
            const qxRaceEntry& entry = entries[static_cast<size_t>(i)];
            if (entry.player != 0 && entry.IsRacing())
                return i;
        }
        return -1;
    };
    int32_t chosen = -1;
    if (spectateDelay > 0.0f)
    {
        spectateDelay -= dt;
        // The first car is chosen in the update that takes the delay below zero, which leaves a
        // few seconds on the player's own car.
        if (spectateDelay < 0.0f)
            chosen = racingFrom(0);
    }
    else if (pressed && spectatedEntry >= 0 && spectatedEntry < count)
    {
        chosen = racingFrom(spectatedEntry);
    }
    if (chosen < 0)
        return;
    spectatedEntry = chosen;
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    qxEntityCamera* const camera = stage != nullptr ? stage->session->GetCamera() : nullptr;
    const qxCar* const car = FindCar(entries[static_cast<size_t>(chosen)].car);
    const qxPlayer* const owner = car != nullptr ? car->GetOwner() : nullptr;
    if (camera != nullptr && owner != nullptr)
    {
        // The camera follows the car's owner and not the car, so a car without one can't be
        // watched.
        camera->target = owner->GetHandle();
        if (camera->view != kFreeCamera)
            camera->view = 0;
    }
}

// Runs the race for one step. The order counts: progress and eliminations first, then the
// positions drawn from them, then the boosts, grudges and trails that use those positions.
void qxFinish::Update(float dt)
{
    // Messages and spectating go on without a running race, so they come before the test for one.
    if (messageFade > 0.0f)
        messageFade -= dt / 3.0f;
    Spectate(dt, ContinuePressed(GetScriptStage(GetServices())));
    qxEntityManager* const manager = GetManager();
    if (running == 0 || manager == nullptr)
        return;
    raceTime += dt;
    m_clockCountdown -= dt;
    if (m_clockCountdown <= 0.0f)
        SendClock();
    // A client takes no car out of the race itself: the host's word does it, so that the results agree.
    const bool decides = !IsPureClient();

    // The computer cars go as soon as a player puts a car in gear.
    bool started = false;
    for (const qxRaceEntry& entry : entries)
    {
        const qxCar* const car = entry.player != 0 ? FindCar(entry.car) : nullptr;
        // One player in gear is enough to release every computer driver.
        started = started || (car != nullptr && car->GetControls().gear != 0);
    }
    if (started)
    {
        for (const qxRaceEntry& entry : entries)
        {
            const qxCar* const car = entry.player == 0 ? FindCar(entry.car) : nullptr;
            if (auto* const driver = car != nullptr ? dynamic_cast<qxRaceDriver*>(car->GetDriver()) : nullptr)
                driver->reactionDelay = 0.0f;
        }
    }

    // Eliminations may destroy drivers: they stay allocated until this update is over.
    manager->HoldDeletes();
    for (qxRaceEntry& entry : entries)
    {
        if (entry.finished != 0)
            continue;
        // A car that is gone keeps its last progress, so the ordering still places it; a racing car that is gone
        // left with its player, and nobody waits for it.
        entry.position = -1;
        // The position was cleared just above, since OrderPositions passes over any entry that
        // still has one.
        qxCar* const car = FindCar(entry.car);
        if (car == nullptr)
        {
            Leave(entry);
            continue;
        }
        // Refreshed while the car exists, so the results can still name it after it has gone.
        entry.name = car->GetPlayerName();
        qxOrientation where;
        CarScene(GetScriptStage(GetServices()), manager)->SendOrientation(entry.car, &where, 0);
        // Starts at the distance for no gate, a root of about 316,000 units, so a car without a
        // pending gate ranks behind one that has a gate at the same checkpoint count.
        float nearest = kNoGateDistanceSquared;
        for (size_t g = 0; g < car->GetCheckpoints().GetGates().size(); ++g)
        {
            qxOrientation gate;
            if (manager->SendOrientation(car->GetCheckpoints().GetGates()[g], &gate, 0) == 0)
                continue;
            const qxVector3 offset = gate.position - where.position;
            nearest = std::min(nearest, offset.Dot(offset));
        }
        const float distance = std::sqrt(nearest);
        // A car out of the race keeps the standing it was taken out with (on every machine alike).
        if (entry.IsRacing())
        {
            entry.checkpointsPassed = car->GetCheckpoints().GetPassed();
            entry.distance = distance;
        }
        if (decides && car->GetHealth() == 0.0f)
            Eliminate(entry, *car, false);
        // A car whose clock never started (no gate armed yet) is not out of time: the first gate may be armed
        // only after a countdown.
        const bool clockRanOut = car->GetCheckpoints().GetTime() < 0.0f ||
                                 (car->GetCheckpoints().GetTime() == 0.0f && !car->GetCheckpoints().GetGates().empty());
        if (decides && clockRanOut)
        {
            // Computer cars may run out of time without harm until a player does; from then on,
            // each car whose clock has run out is eliminated for the rest of the race.
            if (entry.player != 0)
                timeOutArmed = 1;
            if (timeOutArmed != 0)
                Eliminate(entry, *car, true);
        }
        // Cleared here and set again by OrderPositions, which knows the new place.
        car->SetTargetPriority(0.0f);
    }
    // Has to wait until the loop is done, as places compare the fresh progress of every car.
    OrderPositions();
    // Logged after the ordering, so that the places in the line are those of this update, and once
    // per race.
    if (result != 0 && !m_resultsLogged)
    {
        m_resultsLogged = true;
        LogResults();
    }

    for (const qxRaceEntry& entry : entries)
    {
        qxCar* const car = entry.position > 0 ? FindCar(entry.car) : nullptr;
        // The boost doubles with each place: second gains 1/960 per second, third 2/960 and fifth
        // 8/960. The leader, at position 0, gets none.
        if (car != nullptr && car->GetBoost() != nullptr)
            car->GetBoost()->Add(static_cast<float>(std::ldexp(1.0, entry.position - 1)) * dt * kBoostScale);
    }

    // A race driver overtaken by a player holds a grudge: it boosts for about a second.
    for (const qxRaceEntry& entry : entries)
    {
        const qxCar* const car = entry.player == 0 ? FindCar(entry.car) : nullptr;
        auto* const driver = car != nullptr ? dynamic_cast<qxRaceDriver*>(car->GetDriver()) : nullptr;
        if (driver == nullptr)
            continue;
        const int32_t remembered = driver->racePosition;
        // Stored in each update, so the comparison below sees a loss of place just once, in the
        // update where it happens.
        driver->racePosition = entry.position;
        if (entry.position == 0 || entry.position <= remembered)
            continue;
        // Looks for whoever now holds the place the driver lost. If a driver drops from position 1
        // to 2 and a player stands at 1, the driver gets its boost; if another computer car stands
        // there, it doesn't.
        const auto overtaker = std::find_if(entries.begin(), entries.end(),
                                            [&](const qxRaceEntry& other) { return other.position == remembered; });
        if (overtaker != entries.end() && overtaker->player != 0)
            driver->boostTime = 1.0f;
    }

    for (qxRaceEntry& entry : entries)
    {
        std::vector<qxRaceProgress>& trail = entry.trail;
        // Drops samples that lie ahead of where the car is now, as after driving backwards, so the
        // trail runs steadily towards the next gate. With samples at 100, 80 and 60 units and the
        // car back at 75, the one at 60 goes.
        while (!trail.empty() &&
               (trail.back().checkpoints > entry.checkpointsPassed ||
                (trail.back().checkpoints == entry.checkpointsPassed && trail.back().distance < entry.distance)))
            trail.pop_back();
        // In the same example 80 and 75 are within the spacing, so no sample is added. This keeps
        // a standing car from filling its trail.
        if (!trail.empty() && trail.back().checkpoints == entry.checkpointsPassed &&
            std::fabs(trail.back().distance - entry.distance) <= kTrailSpacing)
            continue;
        trail.push_back({raceTime, entry.checkpointsPassed, entry.distance});
    }
    manager->ReleaseDeletes();
}

// Takes the race from its results to what follows. The first press opens the high scores if there
// are any records; a later press, or closing the screen, ends the wait and fires the targets.
void qxFinish::Continue(bool pressed)
{
    if (running == 0 || playerDone == 0 || result == 0 || continued != 0)
        return;
    // The click is taken whether or not it acts, so that it cannot act again later.
    const bool closed = m_highScores != nullptr && m_highScores->TakeClosed();
    if (!pressed && !closed)
        return;
    qxRaceBook* const book = GetServices() != nullptr ? GetServices()->races : nullptr;
    // One list with a time in it is enough. Without records the screen is skipped and the first
    // press continues at once.
    const bool hasRecords = book != nullptr && m_raceIndex >= 0 &&
                            (!book->GetTimes(m_raceIndex, qxRaceList::Track).empty() ||
                             !book->GetTimes(m_raceIndex, qxRaceList::Lap).empty());
    if (m_highScores != nullptr && !m_highScores->IsShown() && hasRecords)
    {
        qxScriptNetwork* const network = GetNetwork();
        if (network != nullptr && network->HasServerRouter())
        {
            qxEnterHighScores enter;
            // The host opens the screen on the peers as well as its own.
            network->SendToPeers(GetHandle(), qxEnterHighScores::kMessageId, &enter, enter.kWireSize);
        }
        else if (network != nullptr && network->HasClientRouter())
        {
            // A client waits for its host to open the screen.
            return;
        }
        EnterHighScores();
        return;
    }
    // Set before the firing, since a target may call Reset for a new race; set afterwards, it
    // would mark that race as already continued.
    continued = 1;
    if (m_highScores != nullptr)
    {
        qxMessageReceiver& screen = m_highScores->GetReceiver();
        if (qxEntityManager* const manager = screen.GetManager())
            manager->RemoveObject(&screen);
        m_screenRegistered = false;
    }
    // A win fires the object's own targets, a loss the alternate ones.
    if (result == 1)
        Fire();
    else
        FireList(alternateTargets);
}

void qxFinish::EnterHighScores()
{
    if (m_highScores == nullptr)
        return;
    // Registers the screen again if needed, as Continue takes it out of the manager.
    RegisterHighScores();
    m_highScores->Show();
}

// Estimates how many seconds one car trails another. False means that the car ahead has no sample
// at that checkpoint count; gap is then left as it was.
bool qxFinish::TrailGap(const qxRaceEntry& behind, const qxRaceEntry& ahead, float& gap)
{
    // When was the car ahead where the car behind is now: its sample of the same count nearest in distance.
    if (ahead.trail.empty())
        return false;
    const qxRaceProgress* match = nullptr;
    for (const qxRaceProgress& sample : ahead.trail)
    {
        if (sample.checkpoints != behind.checkpointsPassed)
            continue;
        if (match == nullptr ||
            std::fabs(sample.distance - behind.distance) < std::fabs(match->distance - behind.distance))
            match = &sample;
    }
    if (match == nullptr)
        return false;
    // If the car ahead was at this spot at 92.5 and its newest sample is from 95.0, the gap is 2.5
    // seconds.
    gap = ahead.trail.back().time - match->time;
    return true;
}

void qxFinish::Render(int32_t pass)
{
    if (pass != kOverlayPass || (m_highScores != nullptr && m_highScores->IsShown()))
        return;
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    qxSpriteBatch* const batch = stage != nullptr ? stage->engine->GetSpriteBatch() : nullptr;
    if (batch == nullptr)
        return;
    if (!m_texturesMade)
    {
        // Set before loading, so a missing image or a refused model isn't tried again in every
        // frame.
        m_texturesMade = true;
        qxVideoDevice& video = stage->city->GetDevice();
        m_racePanel.reset(video.GetTexture(u"HUD_Race.QXT"));
        m_resultsTop.reset(video.GetTexture(u"FinishTop.QXT"));
        m_resultsBottom.reset(video.GetTexture(u"FinishBottom.QXT"));
        // The name comes from the mission file: it stays inside the game's folders.
        if (!bonusModel.IsEmpty() && !IsGamePath(bonusModel))
            LogPrint("qxFinish: the bonus model \"%s\" lies outside the game's folders", bonusModel);
        else if (!bonusModel.IsEmpty())
        {
            m_bonusMesh = std::make_unique<qxMeshInstance>(&video, bonusModel, u"");
            m_bonusMesh->SetParent(stage->city);
            m_bonusCamera = std::make_unique<qxCamera>();
            m_bonusCamera->SetFov(kBonusFov);
            // The same 4 to 3 shape as the 800 by 600 layout.
            m_bonusCamera->SetAspect(4.0f / 3.0f);
            m_bonusCamera->Update();
        }
    }
    const bool hud = stage->session->IsHudShown();
    qxFont* const font = stage->session->GetFont(qxScriptFont::Hud);
    qxFont* const rows = stage->session->GetFont(qxScriptFont::HudRows);
    if (font == nullptr || rows == nullptr)
        return;
    // The early returns lie above this line, so the reset at the end is reached whenever the
    // resolution was set.
    batch->SetVirtualResolution(kLayoutWidth, kLayoutHeight);
    if (hud && messageFade > 0.0f)
        DrawCentred(*batch, *font, message, kLayoutHeight / 2.0f - 120.0f,
                    qxColor(1.0f, 1.0f, 1.0f, qxCheckpoint::BannerOpacity(messageFade)));
    if (const qxRaceEntry* const local = FindLocalEntry(); local != nullptr && running != 0)
    {
        // Hiding the HUD hides the race display but not the results, which the player needs in
        // order to go on.
        if (playerDone == 0 && hud)
            RenderRace(*batch, *font, *rows, *local);
        else if (playerDone != 0)
            RenderResults(*batch, *font, *rows, *local);
    }
    batch->ResetVirtualResolution();
}

void qxFinish::DrawCentred(qxSpriteBatch& batch, qxFont& font, const qxString& text, float y, const qxColor& colour)
{
    // A text 200 units wide starts at 300 and ends at 500.
    batch.DrawText(text, &font, {(kLayoutWidth - font.GetTextWidth(text)) / 2.0f, y}, colour, batch.GetAlphaShader(),
                   true);
}

// Without a stage the text is empty, so callers can draw or store it without a test.
qxString qxFinish::Text(int32_t key) const
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    return stage != nullptr ? stage->engine->GetLanguages().GetText(key) : qxString();
}

void qxFinish::DrawAt(qxSpriteBatch& batch, qxFont& font, const qxString& text, float x, float y, const qxColor& colour,
                      bool centred)
{
    const float left = centred ? x - font.GetTextWidth(text) / 2.0f : x;
    batch.DrawText(text, &font, {left, y}, colour, batch.GetAlphaShader(), true);
}

void qxFinish::RenderRace(qxSpriteBatch& batch, qxFont& font, qxFont& rows, const qxRaceEntry& local)
{
    if (m_racePanel != nullptr)
    {
        const qxIntPoint size = m_racePanel->GetImageSize();
        batch.DrawSprite(m_racePanel.get(), {0.0f, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y)},
                         {0.0f, 0.0f}, kWhite, batch.GetAlphaShader());
    }
    DrawAt(batch, rows, Text(kLapLabelText), 50.0f, 20.0f, kWhite, true);
    // Shows the lap being driven and not the laps done: 0 of 3 reads "1/3". The min stops it at
    // "3/3".
    DrawAt(batch, rows, FormatString("%d/%d", std::min(local.laps + 1, lapCount), lapCount), 50.0f, 30.0f, kWhite,
           true);
    if (qxCar* const car = FindCar(local.car))
        DrawAt(batch, font, FormatMinutesSeconds(car->GetCheckpoints().GetTime()), 156.0f, 45.0f, kWhite, true);
    if (local.position >= 0)
    {
        // Position 0 reads as 1 followed by the ordinal text for 0.
        const qxString place = FormatString("%d", local.position + 1) + Text(kOrdinalTexts + local.position);
        DrawAt(batch, font, place, kLayoutWidth - 189.0f, kLayoutHeight - 55.0f, kWhite, false);
    }
    const float rowStep = LineStep(rows, kRowStep);
    for (const qxRaceEntry& entry : entries)
    {
        const qxCar* const car = FindCar(entry.car);
        if (entry.position < 0 || car == nullptr)
            continue;
        // Rows are placed by standing and not by entry order, so a car moves up or down the list
        // as it gains or loses places.
        const float y = static_cast<float>(entry.position) * rowStep + 85.0f;
        DrawAt(batch, rows, FormatString("%d. %s", entry.position + 1, car->GetPlayerName()), 23.0f, y, kWhite, false);
        float gap = 0.0f;
        if (&entry == &local)
            continue;
        // TrailGap takes the car behind first, so the arguments swap between the branches. A car
        // 2.5 seconds behind the local one shows a green "+0:02.50", one as far ahead a red
        // "-0:02.50".
        if (entry.position > local.position && TrailGap(entry, local, gap))
            DrawAt(batch, rows, qxString(u"+") + FormatRaceTime(gap), 145.0f, y, kGreen, false);
        else if (entry.position < local.position && TrailGap(local, entry, gap))
            DrawAt(batch, rows, qxString(u"-") + FormatRaceTime(gap), 145.0f, y, kRed, false);
    }
}

int32_t qxFinish::StandingText(const qxRaceEntry& local) const
{
    if (local.outOfTime != 0)
        return kOutOfTimeText;
    if (local.wrecked != 0)
        return kWreckedText;
    // Being last is tested before the place texts, which share one text from third place on.
    if (local.position == static_cast<int32_t>(entries.size()) - 1)
        return kLastText;
    // With 5 cars, position 3 is clamped to 2 and uses 60012. The lower bound catches an entry
    // that has no position yet.
    return kPlaceTexts + std::clamp(local.position, 0, kPlaceTextCount - 1);
}

void qxFinish::RenderResults(qxSpriteBatch& batch, qxFont& font, qxFont& rows, const qxRaceEntry& local)
{
    float tableTop = kLayoutHeight / 2.0f;
    if (m_resultsTop != nullptr)
    {
        const qxIntPoint size = m_resultsTop->GetImageSize();
        batch.DrawSprite(m_resultsTop.get(), {0.0f, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y)},
                         {0.0f, 0.0f}, kWhite, batch.GetAlphaShader());
    }
    if (m_resultsBottom != nullptr)
    {
        const qxIntPoint size = m_resultsBottom->GetImageSize();
        // Sits the image on the bottom edge: one 200 units high starts at 400. The table and the
        // lines above it hang from this value, so they move with the image; without one they start
        // from the middle.
        tableTop = kLayoutHeight - static_cast<float>(size.y);
        batch.DrawSprite(m_resultsBottom.get(), {0.0f, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y)},
                         {0.0f, tableTop}, kWhite, batch.GetAlphaShader());
    }
    const float centre = kLayoutHeight / 2.0f;
    const float lineStep = LineStep(font, 20.0f);
    DrawCentred(batch, font, Text(StandingText(local)), centre - 200.0f, kWhite);
    // While other players still race this line says so; it changes once RaceOverCheck has decided.
    DrawCentred(batch, font, Text(result == 0 ? kWaitingText : kResultText), centre - 200.0f + lineStep, kWhite);
    if (result == 1)
    {
        if (const qxScriptStage* const stage = GetScriptStage(GetServices()))
            RenderBonus(*stage);
        if (bonusTextKey != 0)
            DrawCentred(batch, font, Text(bonusTextKey), 165.0f, kWhite);
    }
    if (const qxCar* const car = FindCar(local.car))
        DrawCentred(batch, font, FormatStringW(Text(kTopSpeedText).c_str(), car->GetTopSpeed() * 0.18f),
                    tableTop - 2.0f * lineStep, kWhite);
    // A car that never completed a lap has no times to show, and its line is left out.
    if (!local.lapTimes.empty())
        DrawCentred(batch, font,
                    // The language loader trims a label's trailing blank: each label gets its own.
                    Text(kBestLapText) + u" " + FormatRaceTime(local.BestLap()) + u"  " + Text(kTotalText) + u" " +
                        FormatRaceTime(local.Total()),
                    tableTop - lineStep, kWhite);
    const float rowStep = LineStep(rows, kRowStep);
    DrawAt(batch, rows, Text(kTotalText), 155.0f, tableTop + 5.0f, kWhite, false);
    DrawAt(batch, rows, Text(kBestLapText), 280.0f, tableTop + 5.0f, kWhite, false);
    for (const qxRaceEntry& entry : entries)
    {
        const qxCar* const car = FindCar(entry.car);
        if (entry.position < 0)
            continue;
        // The added 1 keeps the row of column headings free.
        const float y = tableTop + 5.0f + static_cast<float>(entry.position + 1) * rowStep;
        // A car that has gone keeps its row under the last name Update stored.
        DrawAt(batch, rows,
               FormatString("%d. %s", entry.position + 1, car != nullptr ? car->GetPlayerName() : entry.name), 23.0f, y,
               kWhite, false);
        qxString total;
        float gap = 0.0f;
        // The car's fixed state comes first. An estimate is made just for a car still racing
        // behind the local one: at 120.0 on the clock and a gap of 4.5, it reads 2:04.50. A racing
        // car ahead gets an empty total.
        if (entry.finished != 0)
            total = FormatRaceTime(entry.Total());
        else if (entry.left != 0)
            total = Text(kTableLeftText);
        else if (entry.outOfTime != 0)
            total = Text(kTableOutOfTimeText);
        else if (entry.wrecked != 0)
            total = Text(kTableWreckedText);
        else if (entry.position > local.position && TrailGap(entry, local, gap))
            total = FormatStringW(Text(kEstimateText).c_str(), FormatRaceTime(raceTime + gap));
        DrawAt(batch, rows, total, 155.0f, y, kWhite, false);
        if (!entry.lapTimes.empty())
            DrawAt(batch, rows, FormatRaceTime(entry.BestLap()), 280.0f, y, kWhite, false);
    }
}

void qxFinish::RenderBonus(const qxScriptStage& stage)
{
    if (m_bonusMesh == nullptr || m_bonusCamera == nullptr)
        return;
    qxWorld& city = *stage.city;
    // Drawn over the finished frame, never into the city behind the results.
    city.GetDevice().Clear(qxClearDepth, qxColor(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    // The bonus camera replaces the game's view for these passes, and the session's camera is put
    // back below so that later drawing isn't affected.
    city.SetViewProjection(*m_bonusCamera);
    // The turn advances by one frame step per drawn frame, so the model stands still while the
    // results are hidden.
    bonusAngle += stage.engine->GetFrameStep();
    const qxMatrix placement = qxMatrix::FromAxisAngleAndPosition({0.0f, 1.0f, 0.0f}, bonusAngle, kBonusPlace);
    for (int32_t pass = kBonusFirstPass; pass <= kBonusLastPass; ++pass)
        m_bonusMesh->Render(placement, pass, 0);
    if (const qxEntityCamera* const eye = stage.session->GetCamera())
        city.SetViewProjection(*eye);
}

// Lets the lap targets learn which car crossed; outside that firing nothing is reported.
void qxFinish::OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
{
    if (lapCar != 0)
        query.handles.push_back(lapCar);
}

void qxFinish::OnReset()
{
    Reset();
}

// The peers' way into Crossing: the host has already picked the cars, so nothing is asked of the
// sender here.
void qxFinish::OnCrossing(const qxTriggerFinish& crossing, const qxMessageContext&)
{
    Crossing(crossing.car, crossing.sender);
}

void qxFinish::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}

// The keys are read here for Continue and in Update for spectating; the result keeps the two
// apart, as one needs it set and the other needs it unset.
void qxFinish::OnInput()
{
    Continue(ContinuePressed(GetScriptStage(GetServices())));
}

void qxFinish::OnUpdate(const qxStepPayload& step, const qxMessageContext&)
{
    Update(step.seconds);
}

void qxFinish::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    Render(render.pass);
}

void qxFinish::OnEnterHighScores()
{
    EnterHighScores();
}

void qxFinish::OnRaceClock(const qxRaceClock& clock, const qxMessageContext& context)
{
    // Only a host's word, and only a time a race can have.
    if (IsHosting() || context.extra != 0 || running == 0 || !std::isfinite(clock.raceTime))
        return;
    // Replaces the local clock outright. The host sends one just before each crossing, so lap
    // times are taken from nearly the same clock on every machine.
    raceTime = clock.raceTime;
}

void qxFinish::OnRaceOut(const qxRaceOut& out, const qxMessageContext& context)
{
    if (IsHosting() || context.extra != 0 || running == 0)
        return;
    qxRaceEntry* const entry = FindEntry(out.car);
    if (entry == nullptr || !entry->IsRacing())
        return;
    // The host's progress replaces the local one before the car goes out. From then on Update
    // leaves it alone, and the ordering agrees with the host's.
    entry->checkpointsPassed = out.checkpoints;
    entry->distance = std::isfinite(out.distance) ? out.distance : 0.0f;
    qxEntityManager* const manager = GetManager();
    qxCar* const car = FindCar(out.car);
    // A car that this machine no longer has can't be stopped, so it is booked as having left,
    // whatever the reason sent.
    if (out.reason == qxRaceOut::kLeft || car == nullptr)
    {
        Leave(*entry);
        return;
    }
    // An unknown reason leaves the car in the race.
    if (out.reason != qxRaceOut::kOutOfTime && out.reason != qxRaceOut::kWrecked)
        return;
    // The driver the elimination ends stays allocated until this handler is over.
    if (manager != nullptr)
        manager->HoldDeletes();
    Eliminate(*entry, *car, out.reason == qxRaceOut::kOutOfTime);
    // The host checks again in its next update; a client hears of the elimination once.
    RaceOverCheck();
    if (manager != nullptr)
        manager->ReleaseDeletes();
}
