// qxTypedObject: the part of an engine or game object that names its class, and QX_DECLARE_CLASS, which
// gives a class its name and id in one line.
//
// A class id is HashName of the class name. It is also the class id stored in script object dumps, so a
// class must keep its name once dumps exist.
#pragma once

#include "base/qxHash.h"
#include "base/qxString.h"

#include <cstdint>

class qxTypedObject
{
  public:
    virtual ~qxTypedObject() = default;

    // The class's name, e.g. u"qxCar". A subclass that does not override this reports its base's name.
    virtual void GetClassName(qxString& name) const = 0;
    // HashName of the class name: always >= 1.
    virtual int32_t GetTypeId() const = 0;
};

// Put at the top of the class body. Defines kTypeId, StaticClassName() and the two overrides, which serve
// both qxTypedObject and qxMessageReceiver when the class derives from both. The id is a constant and the
// name a function-local static, so both are valid in any static initialiser. Leaves the access private.
#define QX_DECLARE_CLASS(Class)                                                                                        \
  public:                                                                                                              \
    static constexpr int32_t kTypeId = HashName(#Class);                                                               \
    static const qxString& StaticClassName()                                                                           \
    {                                                                                                                  \
        static const qxString name(#Class);                                                                            \
        return name;                                                                                                   \
    }                                                                                                                  \
    void GetClassName(qxString& name) const override                                                                   \
    {                                                                                                                  \
        name = StaticClassName();                                                                                      \
    }                                                                                                                  \
    int32_t GetTypeId() const override                                                                                 \
    {                                                                                                                  \
        return kTypeId;                                                                                                \
    }                                                                                                                  \
                                                                                                                       \
  private:
