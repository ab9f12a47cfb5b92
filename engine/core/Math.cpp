/*
 * Builds rotations from angles, axes and directions, blends and compares them, and composes the
 * matrices that take points from object space to clip space. The pieces stack: Euler multiplies
 * three AngleAxis results, and View hands an inverted pose to TRS. No state is kept between calls,
 * so they may come in whatever order. The rotation code relies on unit quaternions.
 */
#include "engine/core/Math.h"

namespace engine {

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis)
{
    const Vector3 n = axis.Normalized();
    // A quaternion stores half the turn: 90 degrees about Up gives s = sin(45°), so about (0,
    // 0.707, 0, 0.707), which takes +z to +x.
    const float half = degrees * Deg2Rad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg)
{
    const Quaternion qx = AngleAxis(xDeg, Vector3::Right());
    const Quaternion qy = AngleAxis(yDeg, Vector3::Up());
    const Quaternion qz = AngleAxis(zDeg, Vector3::Forward());
    // Products act from right to left, so qz turns first; EulerAngles is derived from this exact
    // order and must change with it.
    return qy * qx * qz;
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up)
{
    const Vector3 f = forward.Normalized();
    if (f.SqrLength() < 1e-12f) return Identity();
    Vector3 r = Cross(up, f).Normalized();
    if (r.SqrLength() < 1e-12f) {
        // Looking straight along `up`: any right vector will do.
        r = Cross(Vector3::Forward(), f).Normalized();
        // Reached when `forward` lies along z and gives no cross product with either vector; x is
        // then perpendicular to it.
        if (r.SqrLength() < 1e-12f) r = Vector3::Right();
    }
    const Vector3 u = Cross(f, r);
    // Columns of the rotation matrix are r, u, f.
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    Quaternion q;
    // The trace is 4w² - 1, so a positive one means |w| > 0.5 and a divisor s above 2. Otherwise
    // the largest diagonal entry picks the largest of x, y and z to divide by. Facing (0, 0, -1)
    // gives the diagonal -1, 1, -1, so s = 4 and the result is (0, 1, 0, 0), a half turn about y.
    const float trace = m00 + m11 + m22;
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q;
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t)
{
    t = Clamp01(t);
    float cosHalf = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation; flipping one makes the blend take the shorter way round.
    if (cosHalf < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        cosHalf = -cosHalf;
    }
    float wa, wb;
    // For nearly equal rotations sin(half) nears zero, so plain linear weights replace the
    // division; the final normalisation restores unit length.
    if (cosHalf > 0.9995f) {
        wa = 1 - t;
        wb = t;
    } else {
        const float half = std::acos(cosHalf);
        const float s = std::sin(half);
        wa = std::sin((1 - t) * half) / s;
        wb = std::sin(t * half) / s;
    }
    Quaternion q{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

Vector3 Quaternion::EulerAngles() const
{
    // Inverse of qy * qx * qz.
    const float sinX = Clamp(2.0f * (w * x - y * z), -1.0f, 1.0f);
    float ex, ey, ez;
    // Near ±90 degrees of pitch, yaw and roll turn about the same line, so only their combination
    // can be recovered: it all goes into ey, and ez is 0.
    if (std::fabs(sinX) > 0.9999f) {
        ex = std::copysign(90.0f, sinX);
        ey = std::atan2(2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z)) * -Rad2Deg;
        ez = 0;
    } else {
        ex = std::asin(sinX) * Rad2Deg;
        ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y)) * Rad2Deg;
        ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z)) * Rad2Deg;
    }
    auto wrap = [](float a) {
        a = std::fmod(a, 360.0f);
        return a < 0 ? a + 360.0f : a;
    };
    return {wrap(ex), wrap(ey), wrap(ez)};
}

float Angle(Quaternion a, Quaternion b)
{
    // The absolute value treats q and -q as equal, keeping the result within 0 to 180; the min
    // keeps rounding from pushing acos out of its domain.
    const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0f * std::acos(std::min(d, 1.0f)) * Rad2Deg;
}

Matrix4 Matrix4::TRS(Vector3 t, Quaternion q, Vector3 s)
{
    const Vector3 cx = q * Vector3{s.x, 0, 0};
    const Vector3 cy = q * Vector3{0, s.y, 0};
    const Vector3 cz = q * Vector3{0, 0, s.z};
    Matrix4 r;
    r.m[0] = cx.x; r.m[1] = cx.y; r.m[2] = cx.z; r.m[3] = 0;
    r.m[4] = cy.x; r.m[5] = cy.y; r.m[6] = cy.z; r.m[7] = 0;
    r.m[8] = cz.x; r.m[9] = cz.y; r.m[10] = cz.z; r.m[11] = 0;
    r.m[12] = t.x; r.m[13] = t.y; r.m[14] = t.z; r.m[15] = 1;
    return r;
}

Matrix4 Matrix4::Perspective(float fovYDeg, float aspect, float nearZ, float farZ)
{
    // Left-handed view space (+z into the screen) to GL clip space.
    const float f = 1.0f / std::tan(fovYDeg * Deg2Rad * 0.5f);
    Matrix4 r;
    // Clears the identity default, whose m[15] = 1 would otherwise be added to the clip w.
    for (float& v : r.m) v = 0;
    r.m[0] = f / aspect;
    r.m[5] = f;
    // Maps nearZ to -1 and farZ to 1 after the divide by w, which m[11] sets to the view z. With
    // planes 1 and 3, m[10] = 2 and m[14] = -3: z = 3 gives (6 - 3) / 3 = 1.
    r.m[10] = (farZ + nearZ) / (farZ - nearZ);
    r.m[11] = 1;
    r.m[14] = -2.0f * farZ * nearZ / (farZ - nearZ);
    return r;
}

Matrix4 Matrix4::Orthographic(float left, float right, float bottom, float top, float nearZ, float farZ)
{
    Matrix4 r;
    r.m[0] = 2.0f / (right - left);
    r.m[5] = 2.0f / (top - bottom);
    r.m[10] = 2.0f / (farZ - nearZ);
    r.m[12] = -(right + left) / (right - left);
    r.m[13] = -(top + bottom) / (top - bottom);
    r.m[14] = -(farZ + nearZ) / (farZ - nearZ);
    return r;
}

Matrix4 Matrix4::View(Vector3 eye, Quaternion rotation)
{
    const Quaternion inv = rotation.Inverse();
    // The camera's inverse is inv * (p - eye), so the translation has to be rotated too.
    const Vector3 t = inv * (-eye);
    return TRS(t, inv, Vector3::One());
}

Matrix4 Matrix4::operator*(const Matrix4& o) const
{
    Matrix4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * o.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    return r;
}

Vector3 Matrix4::MultiplyPoint(Vector3 p) const
{
    const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    return w != 0 ? Vector3{x / w, y / w, z / w} : Vector3{x, y, z};
}

} // namespace engine
