/*
 * Implements the changes a tween makes to a transform or a value, and the queries that walk a tree
 * of tweens. Begin captures the start of a transform tween, and Apply then computes its result
 * from that start and the target, not from the previous call, so progress may jump or run
 * backwards without drift. Transform drivers look up their object again on each call and do
 * nothing once it is gone. The queries recurse through the steps of sequences, and the factories
 * hide the concrete drivers behind TweenDriver.
 */
#include "engine/anim/TweenPath.h"
#include "engine/anim/TweenState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::detail {

namespace {

// a(1 - t) + bt lands exactly on a at 0 and on b at 1.
Vector3 Mix(Vector3 a, Vector3 b, float t) { return a * (1 - t) + b * t; }

// Every driver holds a Ref, so it never touches a destroyed object even if asked to.
class TransformDriver : public TweenDriver {
public:
    explicit TransformDriver(Transform& t) : _object(&t.gameObject()) {}

protected:
    // Null once the object is destroyed, so callers test it first. They use the pointer within one
    // call and do not store it.
    Transform* Live() const
    {
        GameObject* o = _object.Get();
        return o ? &o->transform() : nullptr;
    }

private:
    Ref<GameObject> _object;
};

class MoveDriver final : public TransformDriver {
public:
    MoveDriver(Transform& t, Vector3 target, bool local) : TransformDriver(t), _to(target), _local(local) {}
    void Begin() override
    {
        // The start is read in the same space as _to, and Apply writes in that space too. Mixing
        // world and local values would make the object jump under a moved parent.
        if (Transform* t = Live()) _from = _local ? t->localPosition : t->GetPosition();
    }
    void Apply(float e) override
    {
        Transform* t = Live();
        if (!t) return;
        // Progress is not clamped: from 0 to 10, e = 1.1 gives 11, which lets Back eases
        // overshoot.
        const Vector3 p = Mix(_from, _to, e);
        if (_local)
            t->localPosition = p;
        else
            t->SetPosition(p);
    }

private:
    Vector3 _from, _to;
    bool _local;
};

// Moves along a curve in world space. The waypoints leave out the start, because it is known only
// when Begin runs.
class PathDriver final : public TransformDriver {
public:
    PathDriver(Transform& t, std::vector<Vector3> waypoints, PathOptions options)
        : TransformDriver(t), _waypoints(std::move(waypoints)), _options(options)
    {
    }
    void Begin() override
    {
        Transform* t = Live();
        if (!t) return;
        std::vector<Vector3> points;
        points.reserve(_waypoints.size() + 1);
        points.push_back(t->GetPosition());
        // Copied rather than moved, so _waypoints stays whole and another Begin would build a full
        // path again.
        points.insert(points.end(), _waypoints.begin(), _waypoints.end());
        _path = CatmullRomPath(std::move(points), _options.resolution);
    }
    void Apply(float e) override
    {
        Transform* t = Live();
        if (!t) return;
        // The curve has nothing beyond its ends, so a Back ease rests at an end while it
        // overshoots.
        const float f = Clamp01(e);
        t->SetPosition(_path.PointAtFraction(f));
        if (!_options.lookAlongPath) return;
        // Look ahead along the curve; at the very end look along its last stretch instead.
        const float ahead = std::max(_options.lookAhead, 1e-4f);
        // With lookAhead 0.1, f = 0.5 looks from 0.5 to 0.6, while f = 0.95 uses 0.9 to 1, so the
        // direction does not shrink to nothing at the end. If ahead is above 1, 1 - ahead is
        // negative and PointAtDistance clamps it to the start.
        const Vector3 dir = f + ahead <= 1 ? _path.PointAtFraction(f + ahead) - _path.PointAtFraction(f)
                                           : _path.PointAtFraction(1) - _path.PointAtFraction(1 - ahead);
        // A direction of almost no length, as on a path of one point, defines no rotation, so the
        // object keeps its present one.
        if (dir.SqrLength() > 1e-12f) t->SetRotation(Quaternion::LookRotation(dir, _options.up));
    }

private:
    std::vector<Vector3> _waypoints;
    PathOptions _options;
    CatmullRomPath _path;
};

class RotateDriver final : public TransformDriver {
public:
    RotateDriver(Transform& t, Quaternion target, bool local) : TransformDriver(t), _to(target), _local(local) {}
    void Begin() override
    {
        if (Transform* t = Live()) _from = _local ? t->localRotation : t->GetRotation();
    }
    void Apply(float e) override
    {
        Transform* t = Live();
        if (!t) return;
        // The unclamped form lets Back eases swing past the target rotation.
        const Quaternion q = SlerpUnclamped(_from, _to, e);
        if (_local)
            t->localRotation = q;
        else
            t->SetRotation(q);
    }

private:
    Quaternion _from, _to;
    bool _local;
};

class RotateByDriver final : public TransformDriver {
public:
    RotateByDriver(Transform& t, Vector3 euler) : TransformDriver(t), _euler(euler) {}
    void Begin() override
    {
        if (Transform* t = Live()) _from = t->localRotation;
    }
    void Apply(float e) override
    {
        // Scaling the angles keeps whole turns: 720 degrees about one axis at e = 0.25 gives 180,
        // whereas a slerp towards the end rotation would not turn at all.
        if (Transform* t = Live()) t->localRotation = _from * Quaternion::Euler(_euler * e);
    }

private:
    Quaternion _from;
    Vector3 _euler;
};

class LookAtDriver final : public TransformDriver {
public:
    LookAtDriver(Transform& t, Vector3 point, Vector3 up) : TransformDriver(t), _point(point), _up(up) {}
    void Begin() override
    {
        Transform* t = Live();
        if (!t) return;
        _from = t->GetRotation();
        const Vector3 dir = _point - t->GetPosition();
        // The aim is fixed here, so later movement of the object does not correct it. When the
        // object sits on the point there is no direction, and _to = _from holds the rotation.
        _to = dir.SqrLength() > 1e-12f ? Quaternion::LookRotation(dir, _up) : _from;
    }
    void Apply(float e) override
    {
        if (Transform* t = Live()) t->SetRotation(SlerpUnclamped(_from, _to, e));
    }

private:
    Vector3 _point, _up;
    Quaternion _from, _to;
};

class ScaleDriver final : public TransformDriver {
public:
    ScaleDriver(Transform& t, Vector3 target) : TransformDriver(t), _to(target) {}
    void Begin() override
    {
        if (Transform* t = Live()) _from = t->localScale;
    }
    void Apply(float e) override
    {
        if (Transform* t = Live()) t->localScale = Mix(_from, _to, e);
    }

private:
    Vector3 _from, _to;
};

class ValueDriver final : public TweenDriver {
public:
    ValueDriver(float from, float to, std::function<void(float)> setter) : _from(from), _to(to), _setter(std::move(setter)) {}
    // The start value came with the constructor, so there is nothing to read.
    void Begin() override {}
    void Apply(float e) override
    {
        // At e = 1 the start is multiplied by 0, so the setter receives _to itself.
        if (_setter) _setter(_from * (1 - e) + _to * e);
    }

private:
    float _from, _to;
    std::function<void(float)> _setter;
};

} // namespace

Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t)
{
    // Both ends return their input untouched, free of rounding from the trigonometry.
    if (t == 0) return a;
    if (t == 1) return b;
    if (t > 0 && t < 1) return Quaternion::Slerp(a, b, t);
    // Outside [0, 1], the rotation from a to b is taken as an axis and an angle, and the angle is
    // scaled.
    Quaternion d = a.Inverse() * b;
    // d and -d are the same rotation; the one with w >= 0 takes the shorter way, at most 180
    // degrees.
    if (d.w < 0) d = {-d.x, -d.y, -d.z, -d.w};
    const float s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // a and b nearly coincide, so there is no axis to divide out below.
    if (s < 1e-6f) return a;
    const float angle = 2.0f * std::atan2(s, d.w) * Rad2Deg;
    // For 90 degrees between a and b, t = 1.1 turns 99 degrees from a and t = -0.1 turns 9 the
    // other way.
    return a * Quaternion::AngleAxis(angle * t, {d.x / s, d.y / s, d.z / s});
}

double TotalTime(const TweenState& s)
{
    if (s.kind == Sequence) {
        double end = s.intervalEnd;
        // The latest end wins, not the last step. A step at 2 with delay 0.5, duration 1 and two
        // loops ends at 4.5; a sequence delay of 1 makes the total 5.5.
        for (const TweenState::Step& step : s.steps) end = std::max(end, step.at + TotalTime(*step.tween));
        return s.delay + end;
    }
    if (s.kind == Callback) return s.delay;
    // Tested before the product, where -1 loops would give a negative time.
    if (s.loops < 0) return std::numeric_limits<double>::infinity();
    return s.delay + static_cast<double>(s.duration) * s.loops;
}

bool HasDeadTarget(const TweenState& s)
{
    // hasTarget tells a destroyed target from a tween that never had one. A single dead step marks
    // the whole sequence.
    if (s.hasTarget && !s.target) return true;
    for (const TweenState::Step& step : s.steps)
        if (HasDeadTarget(*step.tween)) return true;
    return false;
}

bool Involves(const TweenState& s, const GameObject* object)
{
    if (s.hasTarget && s.target.Get() == object) return true;
    for (const TweenState::Step& step : s.steps)
        if (Involves(*step.tween, object)) return true;
    return false;
}

// Start values are read in Begin, not here, so the object may still move between creation and
// start.
std::unique_ptr<TweenDriver> MakeMoveDriver(Transform& t, Vector3 target, bool local) { return std::make_unique<MoveDriver>(t, target, local); }
std::unique_ptr<TweenDriver> MakePathDriver(Transform& t, std::vector<Vector3> waypoints, PathOptions options)
{
    return std::make_unique<PathDriver>(t, std::move(waypoints), options);
}
std::unique_ptr<TweenDriver> MakeRotateDriver(Transform& t, Quaternion target, bool local)
{
    return std::make_unique<RotateDriver>(t, target, local);
}
std::unique_ptr<TweenDriver> MakeRotateByDriver(Transform& t, Vector3 eulerDegrees) { return std::make_unique<RotateByDriver>(t, eulerDegrees); }
std::unique_ptr<TweenDriver> MakeLookAtDriver(Transform& t, Vector3 worldPoint, Vector3 up)
{
    return std::make_unique<LookAtDriver>(t, worldPoint, up);
}
std::unique_ptr<TweenDriver> MakeScaleDriver(Transform& t, Vector3 target) { return std::make_unique<ScaleDriver>(t, target); }
std::unique_ptr<TweenDriver> MakeValueDriver(float from, float to, std::function<void(float)> setter)
{
    return std::make_unique<ValueDriver>(from, to, std::move(setter));
}

} // namespace engine::detail
