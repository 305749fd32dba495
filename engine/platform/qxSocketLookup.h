// Name lookups shared by the socket systems: one whose answer is known at once.
#pragma once

#include "platform/qxSockets.h"

class qxFinishedLookup final : public qxNameLookup
{
  public:
    qxFinishedLookup(bool found, uint32_t ip) : m_found(found), m_ip(ip) {}
    State Poll(uint32_t* ip) override;
    State Wait(uint32_t* ip, int32_t) override { return Poll(ip); }

  private:
    bool m_found;
    uint32_t m_ip;
};
