// qxVector3: the engine's 3-D vector, laid out as D3DXVECTOR3 so arrays of it go to the renderer unchanged.
#pragma once

#include <cstddef>

class qxMatrix;
class qxMatrix3;

class qxVector3
{
  public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr qxVector3() = default;
    constexpr qxVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr qxVector3 operator+(const qxVector3& other) const { return {x + other.x, y + other.y, z + other.z}; }
    constexpr qxVector3 operator-(const qxVector3& other) const { return {x - other.x, y - other.y, z - other.z}; }
    constexpr qxVector3 operator*(float factor) const { return {x * factor, y * factor, z * factor}; }
    // Times 1 / divisor: one division, whose rounding differs slightly from dividing each component.
    constexpr qxVector3 operator/(float divisor) const { return *this * (1.0f / divisor); }
    constexpr qxVector3& operator+=(const qxVector3& other) { return *this = *this + other; }
    constexpr qxVector3& operator-=(const qxVector3& other) { return *this = *this - other; }
    constexpr qxVector3& operator*=(float factor) { return *this = *this * factor; }
    constexpr qxVector3 Negated() const { return {-x, -y, -z}; }

    constexpr float Dot(const qxVector3& other) const { return x * other.x + y * other.y + z * other.z; }
    constexpr float LengthSq() const { return Dot(*this); }
    float Length() const;
    // this x other (left-handed coordinates, so the result follows the left-hand rule).
    constexpr qxVector3 Cross(const qxVector3& other) const
    {
        return {y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x};
    }

    // In place. A vector whose squared length is exactly 0 (also by underflow) becomes (0, 0, 1): callers
    // use the result as a direction and a fixed one is better than NaNs.
    void Normalize();

    // The point as the row vector (x, y, z, 1) times the matrix, without division by w.
    qxVector3 TransformPoint(const qxMatrix& matrix) const;
    // The vector as a row vector times the 3x3 rotation.
    qxVector3 Rotate(const qxMatrix3& rotation) const;
};

static_assert(sizeof(qxVector3) == 12);
static_assert(offsetof(qxVector3, x) == 0 && offsetof(qxVector3, y) == 4 && offsetof(qxVector3, z) == 8);
