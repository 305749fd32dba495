// Shared helpers of the physics tests: owners that record and answer messages, and the captured log.
#pragma once

#include "core/qxMessageReceiver.h"
#include "physics/qxPhysicsMessages.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A message receiver for tests: records every message it is asked about and runs the handler registered
// for its id.
class TestOwner : public qxMessageReceiver
{
  public:
    void On(int32_t id, std::function<void(void*)> handler) { m_handlers[id] = std::move(handler); }

    void GetClassName(qxString& name) const override { name = qxString("TestOwner"); }
    int32_t GetTypeId() const override { return HashName("TestOwner"); }
    bool CanHandle(int32_t id) const override { return m_handlers.count(id) != 0; }
    int32_t Handle(int32_t id, void* payload, int32_t size, int32_t extra) override;

    qxMessageReceiver* Receiver() { return this; }
    int32_t Count(int32_t id) const;

    std::vector<int32_t> asked;

  private:
    std::map<int32_t, std::function<void(void*)>> m_handlers;
};

template <typename Payload> Payload& As(void* payload)
{
    return *static_cast<Payload*>(payload);
}

// Every physics log line since the last ClearLog.
const std::vector<std::string>& LoggedLines();
void ClearLog();
