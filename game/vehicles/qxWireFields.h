// Fixed little-endian wire fields read and written one at a time: what the car's records and the weapons'
// fire records share. The reader notes any field that is not a finite number, so a record can be refused whole.
#pragma once

#include "base/qxMath.h"
#include "net/qxWireBytes.h"

#include <cmath>
#include <cstdint>
#include <cstring>

class qxWireOut
{
  public:
    explicit qxWireOut(uint8_t* bytes) : m_at(bytes) {}
    void U8(uint8_t value) { *m_at++ = value; }
    void U16(uint16_t value)
    {
        U8(static_cast<uint8_t>(value));
        U8(static_cast<uint8_t>(value >> 8));
    }
    void Int32(int32_t value)
    {
        PutInt32(m_at, value);
        m_at += 4;
    }
    void Float(float value)
    {
        int32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        PutInt32(m_at, bits);
        m_at += 4;
    }
    void Vector(const qxVector3& v)
    {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }

  private:
    uint8_t* m_at;
};

class qxWireIn
{
  public:
    explicit qxWireIn(const uint8_t* bytes) : m_at(bytes) {}
    uint8_t U8() { return *m_at++; }
    uint16_t U16()
    {
        const uint16_t low = U8();
        return static_cast<uint16_t>(low | static_cast<uint16_t>(U8()) << 8);
    }
    int32_t Int32()
    {
        const int32_t value = GetInt32(m_at);
        m_at += 4;
        return value;
    }
    float Float()
    {
        const int32_t bits = GetInt32(m_at);
        m_at += 4;
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        m_finite = m_finite && std::isfinite(value);
        return value;
    }
    qxVector3 Vector()
    {
        const float x = Float();
        const float y = Float();
        return {x, y, Float()};
    }
    bool AllFinite() const { return m_finite; }

  private:
    const uint8_t* m_at;
    bool m_finite = true;
};
