// qxCarNetState: the host's send timers and a client's correction of its car toward the state heard.
#include "vehicles/qxCarNetState.h"

#include "base/qxMath.h"

#include <algorithm>

namespace
{
qxQuaternion Normalized(qxQuaternion q)
{
    q.Normalize();
    return q;
}
} // namespace

void qxCarNetState::GeneralSent(float wait)
{
    m_generalSendTimer = wait;
    if (m_priorityConnection == 0)
        m_teleported = false;
}

void qxCarNetState::PrioritySent(float wait)
{
    m_prioritySendTimer = wait;
    m_teleported = false;
}

void qxCarNetState::SetError(const qxVector3& position, const qxQuaternion& orientation)
{
    m_positionError = position;
    m_orientationError = orientation;
}

void qxCarNetState::ClearError()
{
    m_positionError = {0.0f, 0.0f, 0.0f};
    m_orientationError = qxQuaternion();
}

bool qxCarNetState::TakeOrientationShare(float dt, qxQuaternion& share)
{
    // A w of 1 means no turn is left; written negated, the test also refuses a NaN.
    if (!(m_orientationError.w < 1.0f))
        return false;
    // A step of 0.05 s takes a fifth of the remaining turn, one of 0.25 s or more all of it.
    share = Normalized(SlerpQuaternion(qxQuaternion(), m_orientationError, std::clamp(4.0f * dt, 0.0f, 1.0f)));
    // The car multiplies the share onto the right of its orientation, so the rest must satisfy
    // share * rest = old error.
    m_orientationError = Normalized(share.Conjugate() * m_orientationError);
    return true;
}
