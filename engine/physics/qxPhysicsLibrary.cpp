// Start-up and shut-down of the physics library (ODE's process and main-thread data).
#include "physics/qxPhysicsLibrary.h"

#include "base/qxLog.h"

#include <ode/ode.h>

qxPhysicsLibrary::qxPhysicsLibrary()
{
    m_started = dInitODE2(0) != 0;
    if (!m_started)
    {
        LogPrint("qxPhysicsLibrary: ODE could not be started");
        return;
    }
    dAllocateODEDataForThread(dAllocateMaskAll);
}

qxPhysicsLibrary::~qxPhysicsLibrary()
{
    if (m_started)
        dCloseODE();
}
