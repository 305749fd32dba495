// qxCarNetState: a car's share of a network game. On the host, when its state is due to the peers (to all of
// them now and then, to the client that steers it more often) and whether it has been moved other than by
// driving since the last state went out; on a client, the error between its body and the last state heard,
// worked off over the following steps. The car owns one; the one who hands a car to a client's player sets
// the client's connection.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxVector3.h"

#include <algorithm>
#include <cstdint>

class qxCarNetState
{
  public:
    // The client connection that steers the car (0 = none): on the host, qxCarInput is taken from that
    // connection alone, and it hears the car's state more often than the other peers.
    int32_t GetPriorityConnection() const { return m_priorityConnection; }
    void SetPriorityConnection(int32_t connection) { m_priorityConnection = connection; }

    // Put somewhere else (a respawn): the next state sent says so.
    bool IsTeleported() const { return m_teleported; }
    void MarkTeleported() { m_teleported = true; }

    // The host's timers run down by dt; which sends are due (the priority one only to a priority connection).
    struct DueSends
    {
        bool general = false;
        bool priority = false;
    };
    // Inline with the take below: every car asks each step.
    DueSends RunSendTimers(float dt)
    {
        m_generalSendTimer -= dt;
        m_prioritySendTimer -= dt;
        return {m_generalSendTimer < 0.0f, m_priorityConnection != 0 && m_prioritySendTimer < 0.0f};
    }
    // The state went to every peer: the next is due after the wait. A teleport has been told once every
    // peer heard it; with a priority connection, once that connection did.
    void GeneralSent(float wait);
    void PrioritySent(float wait);

    // A client heard the host's state: what its body is short of that state, worked off from the next step.
    void SetError(const qxVector3& position, const qxQuaternion& orientation);
    void ClearError();
    // The share of the error worked off in a step of dt, taken off the error; false (no share) when no error
    // of that kind is left.
    bool TakePositionShare(float dt, qxVector3& share)
    {
        if (!(m_positionError.LengthSq() > 0.0f))
            return false;
        share = m_positionError * std::clamp(dt, 0.0f, 1.0f);
        m_positionError = m_positionError - share;
        return true;
    }
    bool TakeOrientationShare(float dt, qxQuaternion& share);

  private:
    float m_generalSendTimer = 0.0f;
    float m_prioritySendTimer = 0.0f;
    int32_t m_priorityConnection = 0;
    bool m_teleported = false;
    qxVector3 m_positionError;
    qxQuaternion m_orientationError;
};
