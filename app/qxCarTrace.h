// qxCarTrace: a test layer. When MORVANE_TEST_CAR_TRACE names a file, the program appends to it, at the end of every
// game frame, a line of where the local player's car is, which way it faces, how fast it goes and which gate it has
// to pass next: an end-to-end test that drives the car by its keys reads it, as a player reads the screen, without
// asking the console (whose answers cost frames and lose keys under load). Nothing a player sees changes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class qxGameWorld;

class qxCarTrace
{
  public:
    // Null when the environment names no file, or the file cannot be opened (said on standard error).
    static std::unique_ptr<qxCarTrace> FromEnvironment();
    explicit qxCarTrace(std::FILE* file);
    ~qxCarTrace();
    qxCarTrace(const qxCarTrace&) = delete;
    qxCarTrace& operator=(const qxCarTrace&) = delete;

    // One line for the frame that has just run, when it ran fixed steps; nothing while no game has a local car (or a
    // menu stands over the game). The line, its numbers
    // separated by blanks: the world's fixed steps so far (75 a second of the game's clock), the car's x and z,
    // the x and z of its nose's direction on the ground, its forward speed (units a second, negative backwards),
    // the gates it has passed, the x and z of the gate it has to pass next (or "- -"), its boost gauge (0 to 1),
    // 1 while the player has its controls (0 after a crash, until it is back on the road) and its health.
    void Write(qxGameWorld& world);

  private:
    std::FILE* m_file;
    int64_t m_lastStep = -1;
};
