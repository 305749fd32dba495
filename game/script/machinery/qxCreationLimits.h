// qxCreationLimits: how many objects of each costly kind may live in the game's scene at once, and the count of
// those that do. A mission file's size bounds how many actions it holds, not what they make: a megabyte of
// create-car actions of about a hundred bytes each would make ten thousand cars, each with its models, its
// physics bodies and its work in every step, and the game would not answer for minutes. The script's makers ask
// before they make a car, a person on foot or a boss, and a creation past the limit is refused: the action goes on as
// if nothing had been made. What counts is what lives in the scene, whoever made it (the mission's actions, the
// traffic, the crowd, a network host's orders), so no way round one maker bypasses it.
//
// The limits stand five to seven times above what the sample's busiest mission has alive (12 cars; 16 pedestrians
// of the crowd, a scripted one and a character; 2 bosses), and the shown models' far above a mission's arrows,
// and keep the game answering whatever a mission does with them. A car asked for where another stands is made
// beside it (FindFreeCarPlace), so the bound on cars bounds their cost too.
// Cars made overlapping each other, the worst a mission can ask of the physics, cost in pairs (they share a
// region of the collision space): against the same game without them, the console took 1.3 times as long to
// answer with 64 such cars, 3 times with 128 and 10 to 25 times with 256; 256 pedestrians or characters doubled
// it to quadrupled it.
#pragma once

#include "base/qxRepeatCount.h"
#include "core/qxEntityListener.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_set>

class qxCreationLimits : public qxEntityListener
{
  public:
    enum class Kind
    {
        Car,
        // Pedestrians and characters on foot.
        Person,
        // The helicopter, the boulder and the tank.
        Boss,
        // The models that show-model actions show, one for each action that shows one: drawn in every pass of
        // every frame, thirteen thousand of them took seconds a frame.
        Model,
    };
    static constexpr int32_t kKinds = 4;
    static constexpr std::array<int32_t, kKinds> kLimits = {64, 128, 12, 256};

    // Who asks: an action of the mission, whose refusals are lines of its own, or the traffic and the crowd,
    // which ask again and again while the scene is full and are named at their first refusal and again at the
    // 10th, 100th, ... so that a full scene does not flood the log.
    enum class Asker
    {
        Mission,
        Ambient,
    };
    // True when one more of the kind may be made. False at the limit: the maker (named in the line) makes none.
    // An action passes the count of its own refusals: a mission may fire it at every step, and its repeats are
    // then thinned by the count (qxRepeatCount); without one every refusal of the mission's is a line.
    bool MayCreate(Kind kind, const char* maker, Asker asker = Asker::Mission, qxRepeatCount* repeats = nullptr);
    // What a script object's count of these refusals goes by among its repeatable lines (qxScriptObject::RepeatsOf).
    static constexpr const char* kRepeatsKey = "qxCreationLimits: refused";
    static int32_t GetLimit(Kind kind) { return kLimits[static_cast<size_t>(kind)]; }
    int32_t GetLiveCount(Kind kind) const;
    const std::unordered_set<const qxMessageReceiver*>& GetLive(Kind kind) const
    {
        return m_live[static_cast<size_t>(kind)];
    }
    int32_t GetRefusedCount(Kind kind) const;
    // A new mission is loaded: its first refusal is said again.
    void ForgetRefusals();
    // A show-model action shows its model, or no longer does (an action that leaves the scene no longer does).
    void NoteShown(const qxMessageReceiver* shower, bool shown);

    void ObjectAdded(qxMessageReceiver* object) override;
    void ObjectRemoved(qxMessageReceiver* object) override;
    void ObjectDeleted(qxMessageReceiver* object) override;
    void Reset() override;

  private:
    void Forget(const qxMessageReceiver* object);

    // The live objects of each kind by address: a removed object is forgotten once, however the scene lets it go.
    std::array<std::unordered_set<const qxMessageReceiver*>, kKinds> m_live;
    std::array<int32_t, kKinds> m_refused = {};
    std::array<int32_t, kKinds> m_ambientRefused = {};
};
