// The message-name map, guarded by the registration lock because payloads may be built on any thread.
#include "core/qxMessageIds.h"

#include "base/qxLock.h"
#include "core/qxMessageMap.h"

#include <map>

namespace
{
std::map<int32_t, qxString>& MessageNames()
{
    static std::map<int32_t, qxString> names;
    return names;
}
} // namespace

void RegisterMessageName(int32_t id, const qxString& name)
{
    qxLockGuard guard(GetMessageRegistrationLock());
    MessageNames().try_emplace(id, name);
}

qxString GetMessageName(int32_t id)
{
    qxLockGuard guard(GetMessageRegistrationLock());
    const auto found = MessageNames().find(id);
    return found != MessageNames().end() ? found->second : qxString();
}
