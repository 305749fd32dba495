// qxApplication: what the program owns for its run, in the order it is built; it goes in reverse member order.
// The game context goes first (the game world root, the script services, the car types), then the mission
// editor as the game knows it (its command and view are the root's to the end), the front end (whose profile
// pieces and network routers the root uses to the end), the font loader (the front end and the root take
// their fonts from it), the physics library (after the root's geometries) and last the engine with its
// devices (after everything holding their textures, voices and buffers). The window and the input device the
// engine draws into and reads are made before it and outlive it.
#pragma once

#include "app/qxCarTrace.h"
#include "app/qxGameContext.h"
#include "app/qxInGameEditor.h"
#include "app/qxStartup.h"
#include "core/qxEngine.h"
#include "frontend/menus/qxFrontEnd.h"
#include "physics/qxPhysicsLibrary.h"
#include "ui/qxFontLoader.h"

#include <memory>

struct qxApplication
{
    // The engine; when it goes it is shut down as ShutdownEngine does (the devices, then the loaders).
    struct EngineServices
    {
        EngineServices() = default;
        ~EngineServices() { ShutdownEngine(engine); }
        EngineServices(const EngineServices&) = delete;
        EngineServices& operator=(const EngineServices&) = delete;

        qxEngine engine;
    };

    EngineServices engineServices;
    // Started once the engine has its devices, before the game world root makes its geometries.
    std::unique_ptr<qxPhysicsLibrary> physics;
    // The fonts asked for ahead, rasterised on its threads from the start; the game world's are taken when a
    // mission first loads.
    std::unique_ptr<qxFontLoader> fontLoader;
    std::unique_ptr<qxFrontEnd> frontEnd;
    std::unique_ptr<qxInGameEditor> missionEditor;
    // The test trace of the player's car (MORVANE_TEST_CAR_TRACE), written by the game world's frames.
    std::unique_ptr<qxCarTrace> carTrace;
    qxGameContext game;
};
