// Clients take qxBonusPick from the host: any bytes of any length decode only as one whole record of a kind of
// the table and a car that is not 0, and a random pickup on a client given them changes nothing unless they
// name a car of its scene (it has none here).
#include "vehicles/qxBonus.h"

#include "script/machinery/qxScriptServices.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
class qxClientRole : public qxScriptNetwork
{
  public:
    bool HasServerRouter() const override { return false; }
    bool HasClientRouter() const override { return true; }
    void SendToPeers(int32_t, int32_t, const void*, int32_t) override { __builtin_trap(); }
    void SendUnreliable(int32_t, int32_t, const void*, int32_t, int32_t) override { __builtin_trap(); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int32_t length = size > 4096 ? 4096 : static_cast<int32_t>(size);
    std::vector<uint8_t> bytes(data, data + length);
    qxBonusPick pick;
    if (qxBonusPick::Decode(bytes.data(), length, pick))
    {
        if (length != qxBonusPick::kWireSize || pick.kind < 0 || pick.kind >= qxBonusPick::kKinds || pick.car == 0)
            __builtin_trap();
        uint8_t again[qxBonusPick::kWireSize];
        pick.Encode(again);
        for (int32_t i = 0; i < qxBonusPick::kWireSize; ++i)
        {
            if (again[i] != bytes[static_cast<size_t>(i)])
                __builtin_trap();
        }
    }
    qxClientRole client;
    qxBonusServices services;
    services.network = &client;
    qxRandomBonus pickup(services);
    pickup.Handle(qxBonusPick::kMessageId, bytes.data(), length, 0);
    if (!pickup.IsAvailable() || pickup.GetLastKind() != -1)
        __builtin_trap();
    return 0;
}
