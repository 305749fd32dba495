// The engine's console commands: quitting, the statistics overlays, wireframe, the log level, the time
// scale, the frame sleep and the layer stack listing.
#include "base/qxLog.h"
#include "core/qxConsoleCommand.h"
#include "core/qxEngine.h"
#include "core/qxVideoDevice.h"

#include <cmath>

namespace
{

// The command's owner is the engine it was registered with. Only the program's static SLEEPTIME command
// can lose it (when another engine that registered it later is destroyed); it then does nothing.
qxEngine* OwnerEngine(const qxConsoleCommand& command)
{
    return static_cast<qxEngine*>(command.GetOwner());
}

// "0" off, "1" on, anything else (nothing, only blanks, another character) toggles; blanks first skipped.
uint32_t ApplySwitch(const qxString& argument, uint32_t flags, uint32_t bit)
{
    const qxString value = argument.TrimLeft();
    if (!value.IsEmpty() && value[0] == u'0')
        return flags & ~bit;
    if (!value.IsEmpty() && value[0] == u'1')
        return flags | bit;
    return flags ^ bit;
}

// The leading decimal number; text that is no number, and values no frame can use (infinities), read 0.
float LeadingNumber(const qxString& argument)
{
    const float value = argument.ToFloat();
    return std::isfinite(value) ? value : 0.0f;
}

class qxExitCommand : public qxConsoleCommand
{
  public:
    qxExitCommand() : qxConsoleCommand(u"EXIT") {}
    void Execute(const qxString&) override { OwnerEngine(*this)->Stop(); }
};

class qxOverlayCommand : public qxConsoleCommand
{
  public:
    qxOverlayCommand(const char16_t* name, uint32_t bit) : qxConsoleCommand(name), m_bit(bit) {}
    void Execute(const qxString& argument) override
    {
        qxEngine* const engine = OwnerEngine(*this);
        engine->SetEngineFlags(ApplySwitch(argument, engine->GetEngineFlags(), m_bit));
    }

  private:
    uint32_t m_bit;
};

class qxWireframeCommand : public qxConsoleCommand
{
  public:
    qxWireframeCommand() : qxConsoleCommand(u"WIREFRAME") {}
    void Execute(const qxString& argument) override
    {
        qxVideoDevice* const video = OwnerEngine(*this)->GetVideoDevice();
        if (video != nullptr)
            video->SetCaps(ApplySwitch(argument, video->GetCaps(), qxCapsWireframe));
    }
};

class qxWarningLevelCommand : public qxConsoleCommand
{
  public:
    qxWarningLevelCommand() : qxConsoleCommand(u"SETWARNINGLEVEL") {}
    void Execute(const qxString& argument) override
    {
        const qxString value = argument.TrimLeft();
        const char16_t first = value.IsEmpty() ? 0 : value[0];
        qxLog::Get()->SetLevel(first >= u'0' && first <= u'2' ? first - u'0' : 3);
    }
};

class qxTimeScaleCommand : public qxConsoleCommand
{
  public:
    qxTimeScaleCommand() : qxConsoleCommand(u"T") {}
    void Execute(const qxString& argument) override
    {
        OwnerEngine(*this)->SetTimeScale(std::max(LeadingNumber(argument), 0.01f));
    }
};

class qxSleepTimeCommand : public qxConsoleCommand
{
  public:
    qxSleepTimeCommand() : qxConsoleCommand(u"SLEEPTIME") {}
    void Execute(const qxString& argument) override
    {
        if (qxEngine* const engine = OwnerEngine(*this))
            engine->SetSleepTime(LeadingNumber(argument));
    }
};

class qxPrintStackCommand : public qxConsoleCommand
{
  public:
    qxPrintStackCommand() : qxConsoleCommand(u"PRINTMLPSTACK") {}
    void Execute(const qxString&) override { OwnerEngine(*this)->PrintMLPStack(); }
};

class qxMemReportCommand : public qxConsoleCommand
{
  public:
    qxMemReportCommand() : qxConsoleCommand(u"MEMREPORT") {}
    void Execute(const qxString&) override {}
};

// Constructed before the program starts, like the engine, and registered by every Init.
qxSleepTimeCommand SleepTimeCommand;

} // namespace

void qxEngine::RegisterCommands()
{
    m_commands.clear();
    m_commands.push_back(std::make_unique<qxExitCommand>());
    m_commands.push_back(std::make_unique<qxOverlayCommand>(u"FPS", qxOverlayFps));
    m_commands.push_back(std::make_unique<qxOverlayCommand>(u"POLY", qxOverlayPrimitives));
    m_commands.push_back(std::make_unique<qxOverlayCommand>(u"VERTEX", qxOverlayVertices));
    m_commands.push_back(std::make_unique<qxOverlayCommand>(u"RENDERCALL", qxOverlayDrawCalls));
    m_commands.push_back(std::make_unique<qxOverlayCommand>(u"SHADERVAR", qxOverlayConstants));
    m_commands.push_back(std::make_unique<qxOverlayCommand>(u"SHADERVARIGNORE", qxOverlayConstantsSkipped));
    m_commands.push_back(std::make_unique<qxOverlayCommand>(u"TEXSWITCH", qxOverlayTextureBinds));
    m_commands.push_back(std::make_unique<qxOverlayCommand>(u"FRAMETIME", qxOverlayFrameTimes));
    m_commands.push_back(std::make_unique<qxWarningLevelCommand>());
    m_commands.push_back(std::make_unique<qxTimeScaleCommand>());
    m_commands.push_back(std::make_unique<qxPrintStackCommand>());
    m_commands.push_back(std::make_unique<qxWireframeCommand>());
    m_commands.push_back(std::make_unique<qxMemReportCommand>());
    for (const std::unique_ptr<qxConsoleCommand>& command : m_commands)
        AddCommand(command.get());
    AddCommand(&SleepTimeCommand);
}
