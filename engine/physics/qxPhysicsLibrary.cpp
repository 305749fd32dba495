// Start-up and shut-down of the physics library (ODE's process and main-thread data).
#include "qxPhysicsLibrary.h"

#include <ode/ode.h>

namespace
{
bool g_started = false;
}

void StartPhysics()
{
    if (g_started)
    {
        return;
    }
    dInitODE2(0);
    dAllocateODEDataForThread(dAllocateMaskAll);
    g_started = true;
}

void StopPhysics()
{
    if (!g_started)
    {
        return;
    }
    dCloseODE();
    g_started = false;
}

bool IsPhysicsStarted()
{
    return g_started;
}
