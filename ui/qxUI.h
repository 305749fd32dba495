// qxUI: what every widget reaches in the engine (input, the 2-D drawer, the frame step, the default font,
// the menu sounds), gathered in one place so a test can point the widgets at an engine of its own.
#pragma once

#include "qxString.h"

class qxEngine;
class qxFont;
class qxInputDevice;
class qxSpriteBatch;
class qxVideoDevice;

class qxUI
{
  public:
    // The program's engine unless a test installed another; null restores the program's.
    static qxEngine& Engine();
    static void SetEngine(qxEngine* engine);

    static qxInputDevice* Input();
    static qxSpriteBatch* Batch();
    static qxVideoDevice* Video();
    static float Step();
    // The engine layer's running time, which the section widgets pulse by.
    static float Time();
    // The engine's HUD font serves as the widgets' default font.
    static qxFont* DefaultFont();

    // Fire-and-forget 2-D sounds at the volume the group reports now: the option pages' group and the
    // section-menu widgets' group. An empty name plays nothing.
    static void PlayMenuSound(const qxString& name);
    static void PlayWidgetSound(const qxString& name);

    // Seconds since a section-menu button last played its hover sound; the hosting screens add their step.
    static float& HoverTimer();
};
