// qxMissionLoad: loading a mission into the game world root, one stage per call (the load screen calls it once a
// frame and draws its progress). Ten fixed stages reset the scene and load the shared tables (pedestrian and car
// types, the default sky); then the city's own loading steps run, one per call; ten more stages forget the old
// decals, remember the first free handle and make the session that runs the mission's script. Beginning and starting
// the script are the session's too; the load screen only decides when (a network game waits for the host).
#pragma once

#include "base/qxString.h"

#include <cstdint>

class qxGame;
class qxGameWorld;
struct qxScriptServices;

class qxMissionLoad
{
  public:
    // Calls in each of the two fixed stages around the city's own loading steps.
    static constexpr int32_t kStageFrames = 10;
    // The stage of the second ten that makes the session.
    static constexpr int32_t kSessionStage = 2;
    // The sky every mission starts under until its script chooses another.
    static constexpr const char16_t* kDefaultSky = u"Skies\\Sample";

    enum class Step
    {
        // A stage ran; more follow.
        Loading,
        // The city is in and the session that runs the script was made at this call.
        SessionMade,
        // The last stage ran: the mission may start.
        Loaded,
        // Nothing of the half-made mission runs on (see GetFailure).
        Failed,
    };

    // The root must outlive the load; the services are the scripts' (the session keeps them; without any the
    // load fails where the session would be made).
    qxMissionLoad(qxGameWorld& world, qxScriptServices* services, const qxString& scriptPath, const qxString& cityFile);

    // One stage. A script that is not there fails the first stage when checkScript (a network client gets its
    // mission's objects from the host and checks nothing).
    Step Run(bool checkScript);
    // Once loaded: the session's script begins and starts; false when there is no session to start.
    bool Start();
    // The scene is reset so that nothing of a failed or abandoned load runs on.
    void Abandon();

    // The scene is reset and the shared tables and the sky are in: frames from a host may be delivered.
    bool IsSceneReady() const { return m_firstStage > 5; }
    bool IsLoaded() const { return m_secondStage >= kStageFrames && m_failure == nullptr; }
    // 0.01 a fixed stage, 0.1 to 0.9 over the city's steps, 1 when loaded.
    float GetProgress() const { return m_progress; }
    // Why the load failed; null while it has not.
    const char* GetFailure() const { return m_failure; }
    // The session the load made (null before SessionMade).
    qxGame* GetGame() const;

  private:
    void RunPreStage(int32_t stage);
    // False when the city did not load.
    bool RunPostStage(int32_t stage);
    Step Fail(const char* reason);

    qxGameWorld& m_world;
    qxScriptServices* m_services;
    qxString m_scriptPath;
    qxString m_cityFile;
    int32_t m_firstStage = 0;
    int32_t m_secondStage = 0;
    float m_progress = 0.0f;
    const char* m_failure = nullptr;
};
