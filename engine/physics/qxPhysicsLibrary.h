// Start-up and shut-down of the physics library. ODE keeps process-wide data and per-thread data that must
// exist before the first geometry is made and before the first collision test on the main thread; without
// them it aborts the process.
#pragma once

// Idempotent. The engine calls it at start-up; worlds and geometries call it too, so that nothing can reach
// ODE before it is ready.
void StartPhysics();

// Releases ODE's process data. Every world, body, joint and geometry must be gone by then.
void StopPhysics();

bool IsPhysicsStarted();
