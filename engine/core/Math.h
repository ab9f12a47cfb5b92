/*
 * Supplies the value types that poses, cameras and colours are computed with, plus small scalar
 * helpers. Short operations are inline here, while those needing longer derivations are only
 * declared. Rotations are built as Quaternion, combined by multiplication and applied to a Vector3
 * directly or through a Matrix4. Every type is a plain value that owns nothing, and its default is
 * usable as it stands.
 */
#pragma once
// Vectors, quaternions, colours and matrices of the engine's space:
// y up, +z forward, x right, left-handed; angles in degrees; a positive yaw turns +z towards +x.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

inline constexpr float Pi = 3.14159265358979323846f;
// Angles stay in degrees at the interface; multiply by this just before a trigonometric call, and
// by Rad2Deg on the way back.
inline constexpr float Deg2Rad = Pi / 180.0f;
inline constexpr float Rad2Deg = 180.0f / Pi;

struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    constexpr bool operator==(const Vector2&) const = default;

    float Length() const { return std::sqrt(x * x + y * y); }
    constexpr float SqrLength() const { return x * x + y * y; }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // Compares components exactly, with no tolerance, so results reached by different arithmetic
    // may differ; use Distance for closeness.
    constexpr bool operator==(const Vector3&) const = default;

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    // Saves the square root when only comparing; the limit must then be squared as well, as 1e-6
    // becomes 1e-12.
    constexpr float SqrLength() const { return x * x + y * y + z * z; }
    // The unit vector in this direction, or zero for a (near) zero vector.
    Vector3 Normalized() const
    {
        const float len = Length();
        // The cut-off avoids dividing by almost nothing. Callers can detect a missing direction by
        // testing for zero, as LookRotation does.
        return len > 1e-6f ? *this / len : Vector3{};
    }
};

constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }
constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The order of arguments sets the sign: Cross(Up, Forward) is Right, and swapping them gives
// -Right.
constexpr Vector3 Cross(Vector3 a, Vector3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float Distance(Vector3 a, Vector3 b) { return (a - b).Length(); }
// t is not clamped, so values outside 0 to 1 extrapolate, unlike in Quaternion::Slerp.
constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
// Moves `current` towards `target` by at most `maxDelta`, never past it.
inline Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta)
{
    const Vector3 d = target - current;
    const float len = d.Length();
    // Returning `target` itself makes arrival exact, so a caller may test with ==. The second test
    // keeps the division below away from a zero length.
    if (len <= maxDelta || len < 1e-6f) return target;
    return current + d / len * maxDelta;
}

// If lo exceeds hi the result is hi, because the upper bound is applied last.
inline float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float MoveTowards(float current, float target, float maxDelta)
{
    // Going from 9 to 10 by 3 lands on 10 exactly, whereas from 0 it gives 3. A negative maxDelta
    // moves away from the target.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

struct Quaternion {
    // The vector part comes first and w last; the default is the identity, not all zeros.
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion Identity() { return {}; }
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    // Rotation by Euler angles in degrees, applied z first, then x, then y.
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);
    static Quaternion Euler(Vector3 deg) { return Euler(deg.x, deg.y, deg.z); }
    // Rotation whose +z faces `forward` and whose +y leans towards `up`; identity for a zero direction.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);

    // The right-hand rotation applies first: (a * b) * v equals a * (b * v), so a parent's
    // rotation goes on the left of its child's.
    constexpr Quaternion operator*(Quaternion o) const
    {
        return {w * o.x + x * o.w + y * o.z - z * o.y,
                w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w,
                w * o.w - x * o.x - y * o.y - z * o.z};
    }
    constexpr Vector3 operator*(Vector3 v) const
    {
        const Vector3 u{x, y, z};
        // Expands q * v * Inverse() into two cross products. The shortcut holds for unit
        // quaternions only; another length would distort the vector.
        const Vector3 t = Cross(u, v) * 2.0f;
        return v + t * w + Cross(u, t);
    }
    // This is the conjugate, which equals the inverse only at unit length; no division is done.
    constexpr Quaternion Inverse() const { return {-x, -y, -z, w}; }
    // Compares components, so q and -q count as different although they rotate alike; Angle()
    // returns about 0 for such a pair.
    constexpr bool operator==(const Quaternion&) const = default;

    // Euler angles in degrees (each in [0, 360)), the inverse of Euler().
    Vector3 EulerAngles() const;
};

float Angle(Quaternion a, Quaternion b);

struct Color {
    // Defaults to opaque white. Components are not clamped, so values outside 0 to 1 are kept.
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// Column-major 4x4 matrix, as GL expects it.
struct Matrix4 {
    // Starts as the identity, so a builder may set only the entries that differ, as Orthographic
    // does. Each group of four is one column, with the translation in m[12] to m[14].
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4 TRS(Vector3 t, Quaternion r, Vector3 s);
    static Matrix4 Perspective(float fovYDeg, float aspect, float nearZ, float farZ);
    static Matrix4 Orthographic(float left, float right, float bottom, float top, float nearZ, float farZ);
    // View matrix of a camera at `eye` facing +z of `rotation`.
    static Matrix4 View(Vector3 eye, Quaternion rotation);

    // The right-hand matrix acts on a point first, so a full chain reads projection * view *
    // model.
    Matrix4 operator*(const Matrix4& o) const;
    // Divides by the resulting w, which completes a perspective projection; when w is 0 the
    // undivided x, y and z are returned.
    Vector3 MultiplyPoint(Vector3 p) const;
    // Takes the row first although storage runs by column: (0, 3) reads m[12], the x translation.
    // Indices are not checked.
    float operator()(int row, int col) const { return m[col * 4 + row]; }
};

} // namespace engine
