// qxCarInput: construction, comparison and the wire form.
#include "vehicles/qxCarInput.h"

#include "core/qxMessageIds.h"

#include <cmath>
#include <cstring>

namespace
{
// Lowest byte first whatever the machine's own byte order: 0x01020304 goes out as 04 03 02 01.
void PutU32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Each byte is widened before its shift; left as a promoted int, a high byte of 0x80 or more would
// shift into the sign bit.
uint32_t GetU32(const uint8_t* in)
{
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
           static_cast<uint32_t>(in[3]) << 24;
}

void PutFloat(uint8_t*& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(out, bits);
    out += 4;
}

bool GetFloat(const uint8_t*& in, float& value)
{
    // The cursor moves on even when the value is refused, so the fields after it are still read
    // from their own places.
    const uint32_t bits = GetU32(in);
    in += 4;
    std::memcpy(&value, &bits, sizeof value);
    return std::isfinite(value);
}
} // namespace

qxCarInput::qxCarInput()
{
    RegisterMessageName(kMessageId, u"qxCarInput");
}

bool SameCarInput(const qxCarInput& a, const qxCarInput& b)
{
    // Compares bits, not values: 0.0f and -0.0f differ, while two NaNs with the same bits match.
    // It needs a struct without padding, which the 56-byte size assertion guards.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void EncodeCarInput(const qxCarInput& input, uint8_t (&bytes)[qxCarInput::kWireSize])
{
    uint8_t* out = bytes;
    for (const float value : {input.throttle, input.brake, input.steering, input.handbrake})
        PutFloat(out, value);
    PutU32(out, static_cast<uint32_t>(input.gear));
    PutU32(out + 4, input.flags);
    out += 8;
    for (const qxVector3* v : {&input.aimPosition, &input.aimDirection})
    {
        PutFloat(out, v->x);
        PutFloat(out, v->y);
        PutFloat(out, v->z);
    }
    PutU32(out, static_cast<uint32_t>(input.target));
    PutU32(out + 4, static_cast<uint32_t>(input.unused));
}

bool DecodeCarInput(const void* bytes, int32_t size, qxCarInput& input)
{
    // The exact size is checked first because GetU32 reads without any bounds check.
    if (bytes == nullptr || size != qxCarInput::kWireSize)
        return false;
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    // Decoded into a local, so a refused record leaves the caller's input untouched.
    qxCarInput decoded;
    bool finite = true;
    // GetFloat stands left of the && so that it runs even after a bad float; the other way round
    // the cursor would stop advancing.
    for (float* value : {&decoded.throttle, &decoded.brake, &decoded.steering, &decoded.handbrake})
        finite = GetFloat(in, *value) && finite;
    decoded.gear = static_cast<int32_t>(GetU32(in));
    decoded.flags = GetU32(in + 4);
    in += 8;
    for (qxVector3* v : {&decoded.aimPosition, &decoded.aimDirection})
    {
        finite = GetFloat(in, v->x) && finite;
        finite = GetFloat(in, v->y) && finite;
        finite = GetFloat(in, v->z) && finite;
    }
    decoded.target = static_cast<int32_t>(GetU32(in));
    decoded.unused = static_cast<int32_t>(GetU32(in + 4));
    if (!finite)
        return false;
    input = decoded;
    return true;
}
