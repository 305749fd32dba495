// qxScriptClassFactory: makes an empty object of one script class for the dump reader, which knows classes
// only by id. The game's factories are the class registry's; the mission editor registers its own node
// classes under the same ids.
#pragma once

#include "core/qxMessageReceiver.h"

#include <cstdint>
#include <memory>
#include <new>

struct qxScriptServices;

class qxScriptClassFactory
{
  public:
    explicit qxScriptClassFactory(int32_t classId_) : classId(classId_) {}
    virtual ~qxScriptClassFactory() = default;

    qxScriptClassFactory(const qxScriptClassFactory&) = delete;
    qxScriptClassFactory& operator=(const qxScriptClassFactory&) = delete;

    // A new object that is not registered yet; null when it cannot be made.
    virtual std::unique_ptr<qxMessageReceiver> Create(qxScriptServices* services) const = 0;

    // The class's type id, which is what the dump stores.
    const int32_t classId;
};

// The factory of a class constructed from the services.
template <typename Class> class qxScriptClassFactoryOf : public qxScriptClassFactory
{
  public:
    qxScriptClassFactoryOf() : qxScriptClassFactory(Class::kTypeId) {}

    std::unique_ptr<qxMessageReceiver> Create(qxScriptServices* services) const override
    {
        return std::unique_ptr<qxMessageReceiver>(new (std::nothrow) Class(services));
    }
};
