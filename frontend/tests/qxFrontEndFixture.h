// The front end built on the headless engine of the engine's tests (recording video device, scripted input, a
// journal audio device) with the game context the program builds on it, its profile kept in the test's folder,
// and helpers that tap keys frame by frame.
#pragma once

#include "app/qxGameContext.h"
#include "core/tests/qxEngineFixture.h"

#include "frontend/menus/qxFrontEnd.h"
#include "session/qxGameWorld.h"
#include "ui/qxMenuScreen.h"
#include "vehicles/qxCarTypeTable.h"

#include <memory>
#include <string>

class qxFrontEndTest : public qxEngineTest
{
  protected:
    void SetUp() override
    {
        qxEngineTest::SetUp();
        frontEnd = std::make_unique<qxFrontEnd>(engine);
        frontEnd->Attach(nullptr);
        frontEnd->GetProfile().SetFolder(folder.Path().string());
    }

    void TearDown() override
    {
        engine.SetMLP(nullptr, false);
        engine.SetMLP(nullptr, false);
        // As the program does: the game ends while the world and the car types are reachable, and the game
        // context goes before the front end.
        frontEnd->EndSession();
        frontEnd->Release();
        game.reset();
        frontEnd.reset();
        qxEngineTest::TearDown();
    }

    void Build(bool testSwitch = false)
    {
        game->Build(engine, *frontEnd, testSwitch);
        frontEnd->ShowMainMenu();
    }

    // Taps the key and runs the frame that sees it, then one more so the key's release is seen too.
    void Tap(int32_t code)
    {
        input.QueueTap(code);
        Frame(20);
        Frame(20);
    }

    std::string Current() const
    {
        return engine.GetCurrentMLP() != nullptr ? NarrowString(engine.GetCurrentMLP()->GetName()) : "null";
    }

    std::unique_ptr<qxFrontEnd> frontEnd;
    std::unique_ptr<qxGameContext> game = std::make_unique<qxGameContext>();
};
