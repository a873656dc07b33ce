/*
 * Implements quaternion rotations and axis-aligned bounds. Angles are in degrees at the interface
 * and radians inside. The quaternion builders finish with or start from normalised values, since
 * rotating a vector, measuring an angle and interpolating all assume unit length.
 */
#include "engine/math/Math.h"

#include <algorithm>

namespace engine {

// Uses the half angle: 90 degrees about (0, 1, 0) gives roughly (0, 0.707, 0, 0.707).
Quat Quat::AngleAxis(float degrees, const Vec3& axis) {
    const Vec3 n = axis.Normalized();
    const float half = degrees * kDeg2Rad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
    const Quat qx = AngleAxis(xDeg, Vec3::Right());
    const Quat qy = AngleAxis(yDeg, Vec3::Up());
    const Quat qz = AngleAxis(zDeg, Vec3::Forward());
    // The rightmost factor acts first, so a vector is turned about z, then x, then y. EulerAngles
    // depends on this order.
    return (qy * qx * qz).Normalized();
}

Quat Quat::LookRotation(const Vec3& forward, const Vec3& up) {
    const Vec3 f = forward.Normalized();
    if (f.SqrLength() < 1e-12f) {
        return Identity();
    }
    Vec3 r = Cross(up, f);
    // With up parallel to f the cross product vanishes and gives no sideways direction, so
    // Vec3::Forward() takes the place of up.
    if (r.SqrLength() < 1e-12f) {
        r = Cross(Vec3::Forward(), f);
    }
    r = r.Normalized();
    const Vec3 u = Cross(f, r);
    // Rotation matrix with columns r, u, f.
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quat q;
    // Each branch computes a component that is well away from zero and divides by four times its
    // value. A half turn about y has m00 = -1, m11 = 1, m22 = -1: the third branch gets s = 4 and
    // q = (0, 1, 0, 0).
    if (trace > 0.0f) {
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
    return q.Normalized();
}

Quat Quat::operator*(const Quat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y,
            w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w,
            w * o.w - x * o.x - y * o.y - z * o.z};
}

// Rotates without building a matrix; correct only for a unit quaternion.
Vec3 Quat::operator*(const Vec3& v) const {
    const Vec3 u{x, y, z};
    const Vec3 t = Cross(u, v) * 2.0f;
    return v + t * w + Cross(u, t);
}

Quat Quat::Normalized() const {
    const float len = std::sqrt(x * x + y * y + z * z + w * w);
    if (len < 1e-12f) {
        return Identity();
    }
    return {x / len, y / len, z / len, w / len};
}

Vec3 Quat::EulerAngles() const {
    // Inverse of Euler(): y * x * z order.
    const float sinX = 2.0f * (w * x - y * z);
    float ex;
    // Rounding can push sinX slightly past 1, where asin would return NaN, so it is pinned to 90
    // degrees with the matching sign.
    if (std::fabs(sinX) >= 1.0f) {
        ex = std::copysign(90.0f, sinX);
    } else {
        ex = std::asin(sinX) * kRad2Deg;
    }
    const float ey = std::atan2(2.0f * (w * y + x * z), 1.0f - 2.0f * (x * x + y * y)) * kRad2Deg;
    const float ez = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (x * x + z * z)) * kRad2Deg;
    // Negative angles move up by a full turn: -90 becomes 270.
    auto wrap = [](float a) { return a < 0.0f ? a + 360.0f : a; };
    return {wrap(ex), wrap(ey), wrap(ez)};
}

void Bounds::Encapsulate(const Vec3& p) {
    const Vec3 lo = Min();
    const Vec3 hi = Max();
    *this = FromMinMax({std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)},
                       {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)});
}

// Points exactly on a face count as inside.
bool Bounds::Contains(const Vec3& p) const {
    const Vec3 lo = Min();
    const Vec3 hi = Max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

float Angle(const Quat& a, const Quat& b) {
    // q and -q are the same rotation, hence the absolute value. The cap at 1 keeps acos from
    // returning NaN after rounding.
    const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0f * std::acos(std::min(d, 1.0f)) * kRad2Deg;
}


Quat Slerp(const Quat& a, const Quat& bIn, float t) {
    Quat b = bIn;
    float cosom = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // Flipping b keeps the same rotation but takes the shorter way round.
    if (cosom < 0.0f) {
        cosom = -cosom;
        b = {-b.x, -b.y, -b.z, -b.w};
    }
    float s0 = 1.0f - t;
    float s1 = t;
    // For nearly equal rotations sinom approaches zero, so the linear weights stay in place
    // instead of dividing by it.
    if (1.0f - cosom > 1e-6f) {
        const float omega = std::acos(cosom);
        const float sinom = std::sin(omega);
        s0 = std::sin((1.0f - t) * omega) / sinom;
        s1 = std::sin(t * omega) / sinom;
    }
    return Quat{s0 * a.x + s1 * b.x, s0 * a.y + s1 * b.y, s0 * a.z + s1 * b.z, s0 * a.w + s1 * b.w}.Normalized();
}

} // namespace engine
