// What the game world asks of the front end: the main menu's "continue" item and the menu itself (Esc), the
// two video modes, and the Video options the frame and the car lights read. The front end implements it and
// the program connects the two at start-up; the headless one records the calls for tests and runs without menus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class qxMLP;

class qxGameFrontEnd
{
  public:
    virtual ~qxGameFrontEnd() = default;

    // Shows or hides the main menu's continue item; while shown in a network game the game world keeps
    // running under the menu.
    virtual void ShowMainMenuContinue(bool show) = 0;
    // The classic main menu layer, pushed when the player presses Esc.
    virtual qxMLP* GetMainMenu() = 0;
    // The classic front end's credits page, where a mission's end game leads.
    virtual qxMLP* GetCreditsPage() = 0;
    // The 800 x 600 menu mode (a video device reset), and the chosen in-game mode.
    virtual void ApplyMenuVideoMode() = 0;
    virtual void ApplyGameVideoMode() = 0;
    // Video options: motion blur (0 off) and the sky reflection (1 = every frame).
    virtual int32_t GetMotionBlurOption() const = 0;
    virtual int32_t GetSkyReflectionMode() const = 0;
    // The car lights: 0 off, 1 the local player's car without shadow, 2 with shadow, 3 every car with shadow.
    virtual int32_t GetCarLightOption() const = 0;
    // The second detail option (default 2): ambient pedestrians and hookers are drawn only when it is not 0.
    virtual int32_t GetPedestrianOption() const = 0;
};

class qxHeadlessFrontEnd : public qxGameFrontEnd
{
  public:
    void ShowMainMenuContinue(bool show) override { calls.push_back(show ? "continue 1" : "continue 0"); }
    qxMLP* GetMainMenu() override { return mainMenu; }
    qxMLP* GetCreditsPage() override { return creditsPage; }
    void ApplyMenuVideoMode() override { calls.push_back("menu video mode"); }
    void ApplyGameVideoMode() override { calls.push_back("game video mode"); }
    int32_t GetMotionBlurOption() const override { return motionBlur; }
    int32_t GetSkyReflectionMode() const override { return skyReflection; }
    int32_t GetCarLightOption() const override { return carLights; }
    int32_t GetPedestrianOption() const override { return pedestrians; }

    std::vector<std::string> calls;
    qxMLP* mainMenu = nullptr;
    qxMLP* creditsPage = nullptr;
    int32_t motionBlur = 0;
    int32_t skyReflection = 0;
    // The option's default.
    int32_t carLights = 2;
    int32_t pedestrians = 2;
};
