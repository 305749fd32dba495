// What the LAN server and client need from their router: frames delivered to handles, fresh client ids,
// and the list of messages a peer may send. The routers implement it; tests use small fakes.
#pragma once

#include "net/qxNetAllowList.h"

#include <cstdint>

class qxNetDispatcher
{
  public:
    virtual ~qxNetDispatcher() = default;

    // Delivers one message to the target handle (or the default handler); sender is the client id of the
    // connection it came from on the host, 0 otherwise. Returns the receiver's Handle result.
    virtual int32_t Dispatch(int32_t target, int32_t messageId, void* payload, int32_t size, int32_t sender) = 0;
    // The next handle of the router's counter; client ids share it.
    virtual int32_t AllocateHandle() = 0;
    virtual const qxNetAllowList& GetAllowList() const = 0;
};
