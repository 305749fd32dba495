// qxUI: what a widget reaches in the engine (input, the 2-D drawer, the frame step, the default font, the
// menu sounds), gathered in one place. A widget gets it from its screen: option-page widgets from the menu
// screen that holds them, section-menu widgets from the root panel their host hands the engine to. Without
// an engine every device is null, the step and time are 0, and sounds play nowhere.
#pragma once

#include "base/qxString.h"

class qxAudioDevice;
class qxEngine;
class qxFont;
class qxInputDevice;
class qxSpriteBatch;
class qxVideoDevice;

class qxUI
{
  public:
    explicit qxUI(qxEngine* engine = nullptr) : m_engine(engine) {}

    qxEngine* Engine() const { return m_engine; }
    qxInputDevice* Input() const;
    qxSpriteBatch* Batch() const;
    qxVideoDevice* Video() const;
    qxAudioDevice* Audio() const;
    float Step() const;
    // The engine layer's running time, which the section widgets pulse by.
    float Time() const;
    // The engine's HUD font serves as the widgets' default font.
    qxFont* DefaultFont() const;

    // Fire-and-forget 2-D sounds at the volume the group reports now: the option pages' group and the
    // section-menu widgets' group. An empty name plays nothing.
    void PlayMenuSound(const qxString& name) const;
    void PlayWidgetSound(const qxString& name) const;

  private:
    qxEngine* m_engine;
};
