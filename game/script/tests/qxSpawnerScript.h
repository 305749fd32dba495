// A mission of many spawners of one kind behind a start trigger, written to the test folder, the game that
// loads it, and the spawners its scene holds then.
#pragma once

#include "base/qxMemoryWriter.h"
#include "base/tests/qxTestFolder.h"
#include "core/qxEntityManager.h"
#include "core/qxMessages.h"
#include "net/qxServerRouter.h"
#include "script/actions/qxStartTrigger.h"
#include "script/machinery/qxSerializeSave.h"
#include "session/qxGameWorld.h"
#include "session/qxScriptGame.h"

#include <memory>
#include <string>
#include <vector>

// The script's size in bytes.
template <typename Spawner>
size_t WriteSpawnerScript(qxTestFolder& folder, const std::string& name, int32_t spawners, int32_t count, float in,
                          float out, float remove)
{
    qxServerRouter scene;
    qxStartTrigger start;
    std::vector<std::unique_ptr<Spawner>> made;
    scene.AddObject(&start);
    for (int32_t i = 0; i < spawners; ++i)
    {
        made.push_back(std::make_unique<Spawner>());
        Spawner& spawner = *made.back();
        scene.AddObject(&spawner);
        start.targets.push_back(spawner.GetHandle());
        spawner.count = count;
        spawner.spawnInDistance = in;
        spawner.spawnOutDistance = out;
        spawner.removeDistance = remove;
    }
    const std::u16string path = u"Scripts\\" + std::u16string(name.begin(), name.end());
    qxMemoryWriter writer(path.c_str());
    qxSerializeSave(&scene).WriteDump(writer, {start.GetHandle()});
    folder.Write("Scripts/" + name, writer.Bytes());
    scene.RemoveObject(&start);
    for (const auto& spawner : made)
        scene.RemoveObject(spawner.get());
    return writer.Bytes().size();
}

template <typename Spawner> std::vector<Spawner*> SpawnersIn(const qxEntityManager& scene)
{
    std::vector<qxMessageReceiver*> found;
    scene.CollectHandlers(found, qxGetTriggerTarget::kMessageId);
    std::vector<Spawner*> spawners;
    for (qxMessageReceiver* object : found)
    {
        if (auto* const spawner = dynamic_cast<Spawner*>(object))
            spawners.push_back(spawner);
    }
    return spawners;
}

// A session of the script in the world's scene, begun (the mission loaded) but not started.
inline qxScriptGame& BeginScriptGame(qxGameWorld& world, qxScriptServices& scripts, const char16_t* path)
{
    auto session = std::make_unique<qxScriptGame>(world, scripts, path);
    qxScriptGame& game = *session;
    world.GetEntityManager().AddObject(session.release());
    world.SetGame(&game);
    game.Begin();
    return game;
}
