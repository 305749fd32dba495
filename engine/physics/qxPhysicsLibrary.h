// Start-up and shut-down of the physics library. ODE keeps process-wide data and per-thread data that must
// exist before the first geometry is made and before the first collision test on the main thread; without
// them it aborts the process.
#pragma once

// While an instance lives, ODE is started: the program makes one at start-up, before any world, body, joint
// or geometry, and lets it go after the last of them. ODE allows one start at a time, so one instance lives
// at a time; a program (or a test) that starts the engine again makes a new one.
class qxPhysicsLibrary
{
  public:
    qxPhysicsLibrary();
    // Releases ODE's process data. Every world, body, joint and geometry must be gone by then.
    ~qxPhysicsLibrary();

    qxPhysicsLibrary(const qxPhysicsLibrary&) = delete;
    qxPhysicsLibrary& operator=(const qxPhysicsLibrary&) = delete;

    // Whether ODE accepted the start.
    bool IsStarted() const { return m_started; }

  private:
    bool m_started = false;
};
