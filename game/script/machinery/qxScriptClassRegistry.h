// qxScriptClassRegistry: the script classes a mission may contain, each with the factory that makes an empty
// object of it, in the fixed order of the game's list. Every reader of scripts is primed with it. Three
// classes of the scripting code are deliberately missing (qxNearEvent, qxPlayerCarTrigger,
// qxCreateCharacterAI): only the mission editor makes them, and a script that holds one is refused.
#pragma once

#include "script/machinery/qxScriptClassFactory.h"

#include <memory>
#include <vector>

class qxSerializeLoad;

class qxScriptClassRegistry
{
  public:
    static constexpr int32_t kClassCount = 56;

    // Fills the list unless it holds any factory already (a second call changes nothing). Also names the
    // script messages.
    void RegisterScriptClasses();

    const std::vector<std::unique_ptr<qxScriptClassFactory>>& GetFactories() const { return m_factories; }
    // RegisterScriptClasses, then every factory into the reader.
    void PrimeReader(qxSerializeLoad& reader);

  private:
    std::vector<std::unique_ptr<qxScriptClassFactory>> m_factories;
};
