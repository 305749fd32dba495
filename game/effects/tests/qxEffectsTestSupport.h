// Helpers of the effects' tests: a scene (an entity manager counting handles from 1000) and an entity whose
// handlers the test sets per message id.
#pragma once

#include "base/qxHash.h"
#include "core/qxMessageReceiver.h"
#include "net/qxServerRouter.h"

#include <cstdint>
#include <functional>
#include <map>

class qxTestEntity : public qxMessageReceiver
{
  public:
    void On(int32_t id, std::function<void(void*, int32_t)> handler) { m_handlers[id] = std::move(handler); }

    void GetClassName(qxString& name) const override { name = qxString("qxTestEntity"); }
    int32_t GetTypeId() const override { return HashName("qxTestEntity"); }
    bool CanHandle(int32_t id) const override { return m_handlers.count(id) != 0; }
    int32_t Handle(int32_t id, void* payload, int32_t size, int32_t) override
    {
        const auto found = m_handlers.find(id);
        if (found == m_handlers.end())
            return 0;
        found->second(payload, size);
        return 1;
    }

  private:
    std::map<int32_t, std::function<void(void*, int32_t)>> m_handlers;
};

class qxTestScene : public qxServerRouter
{
  public:
    qxTestScene() { SetNextHandle(1000); }
};
