// qxGameContext: the game's pieces the program builds for its run on the engine and the front end's profile,
// and hands to the front end, the mission editor and the scripts: the car types, the script services and the
// game world root (with the one network role of its games). They go in reverse member order when the context goes:
// the root first, then the script services (whose objects the root's end may still reach), then the car types.
#pragma once

#include "script/machinery/qxScriptServices.h"

#include <memory>

class qxCarTypeTable;
class qxEngine;
class qxFrontEnd;
class qxGameWorld;

class qxGameContext
{
  public:
    qxGameContext();
    // The front end has ended the session (qxFrontEnd::Release) before: the scripts let go of the world, the
    // game ends and the front end forgets the pieces; then the members go.
    ~qxGameContext();
    qxGameContext(const qxGameContext&) = delete;
    qxGameContext& operator=(const qxGameContext&) = delete;

    // Once, on the engine's devices (nothing without a video device): the game world root on the front end,
    // handed to it with the script services; the front end's menus (BuildFrontEnd); then the car types, loaded
    // and handed to the root, the front end and the script services. The engine and the front end must
    // outlive the context.
    void Build(qxEngine& engine, qxFrontEnd& frontEnd, bool testSwitch);

    qxGameWorld* GetGameWorld() const { return m_gameWorld.get(); }
    qxCarTypeTable* GetCarTypes() const { return m_carTypes.get(); }
    qxScriptServices& GetScriptServices() { return m_scriptServices; }

  private:
    // Every field of the script services the program fills, in one place.
    void FillScriptServices(qxEngine& engine, qxFrontEnd& frontEnd);

    qxFrontEnd* m_frontEnd = nullptr;
    std::unique_ptr<qxCarTypeTable> m_carTypes;
    qxScriptServices m_scriptServices;
    std::unique_ptr<qxGameWorld> m_gameWorld;
};
