// qxCarCheckpoints: a car's race bookkeeping. A race's gates hand the car the checkpoints it has to pass, each
// with the time it adds to the car's race clock, and take them back as it passes them; the finish reads how
// far the car got and what time it has left. The car owns one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

class qxCarCheckpoints
{
  public:
    // Handles of the checkpoint entities the car has still to pass, the next first.
    const std::vector<int32_t>& GetGates() const { return m_gates; }
    int32_t GetPassed() const { return m_passed; }
    // The race time the gates have given; it runs down while the car's driver may drive, below 0 too.
    float GetTime() const { return m_time; }

    // A gate to pass, and the time it gives.
    void Add(int32_t gate, float time)
    {
        m_time += time;
        m_gates.push_back(gate);
    }
    // One more passed; the gate is no longer ahead, when it was.
    void Pass(int32_t gate)
    {
        ++m_passed;
        if (const auto found = std::find(m_gates.begin(), m_gates.end(), gate); found != m_gates.end())
            m_gates.erase(found);
    }
    void RunClock(float dt) { m_time -= dt; }
    // The car's race is over: no gate is ahead.
    void ClearGates() { m_gates.clear(); }

    // A race standing as given.
    void SetGates(std::vector<int32_t> gates) { m_gates = std::move(gates); }
    void SetPassed(int32_t passed) { m_passed = passed; }
    void SetTime(float seconds) { m_time = seconds; }

  private:
    std::vector<int32_t> m_gates;
    int32_t m_passed = 0;
    float m_time = 0.0f;
};
