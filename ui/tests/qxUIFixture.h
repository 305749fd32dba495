// The engine on headless devices (scripted input, recording video device and drawer, journal audio) for the
// widgets' screens, and helpers to read the sounds and draws of a frame.
#pragma once

#include "core/tests/qxEngineFixture.h"
#include "ui/qxMenuScreen.h"
#include "ui/qxMenuShared.h"

#include <string>
#include <vector>

class qxUITest : public qxEngineTest
{
  protected:
    void SetUp() override { qxEngineTest::SetUp(); }

    void TearDown() override
    {
        engine.SetMLP(nullptr, false);
        shared.Clear();
        qxEngineTest::TearDown();
    }

    // The sound names played since the journal was last cleared.
    std::vector<std::string> Sounds() const
    {
        std::vector<std::string> names;
        for (const std::string& line : Journal("audio PlaySound "))
            names.push_back(line.substr(16, line.find(' ', 16) - 16));
        return names;
    }

    // Draw records of one call kind.
    std::vector<qxRecordedDraw> Draws(const std::string& call) const
    {
        std::vector<qxRecordedDraw> found;
        for (const qxRecordedDraw& draw : batch->Draws())
        {
            if (draw.call == call)
                found.push_back(draw);
        }
        return found;
    }

    // Moves the pointer to (x, y) with a small motion so the screen hit-tests this frame.
    void Point(int32_t x, int32_t y)
    {
        input.SetCursorPosition(x, y);
        input.QueueMotion({1.0f, 0.0f, 0.0f});
    }

    // The screens' shared targets, pointer, slider preview and key-binding column.
    qxMenuShared shared;
};
