// A game world root with a world file written from records into its game folder, and the loading steps run
// the way the root runs them (one call at a time, a step finished at exactly 1.0).
#pragma once

#include "world/tests/qxGameWorldFixture.h"

#include "tools/SampleWorld.h"

#include <string>
#include <vector>

class qxWorldLoadTest : public qxGameWorldTest
{
  protected:
    static constexpr const char* kWorldFile = "Maps/World.QXW";

    void SetUp() override
    {
        qxGameWorldTest::SetUp();
        world->GetWorld().SetFileName(u"Maps\\World.QXW");
    }

    void WriteWorld(const SampleWorld& data) { folder.Write(kWorldFile, SampleWorldBytes(data)); }

    // Runs every step to its end; the progress of each call, step by step.
    std::vector<std::vector<float>> LoadAll() { return LoadAllFor(world->GetWorld()); }

  public:
    static std::vector<std::vector<float>> LoadAllFor(qxWorld& target)
    {
        std::vector<std::vector<float>> progress;
        for (const qxLoadStep& step : qxWorld::LoadSteps())
        {
            std::vector<float>& calls = progress.emplace_back();
            int32_t counter = 0;
            while (calls.size() < 10000)
            {
                calls.push_back(step(target, counter));
                if (calls.back() == 1.0f)
                    break;
            }
        }
        return progress;
    }

  protected:
    qxWorld& World() { return world->GetWorld(); }
};
