// The particle emitter: emission over its cycle, the world-space simulation, the look over a
// particle's life and the camera-facing quads the draw list hands the back end. Also the soft
// images the GL back end draws particles and trails with.
#include <algorithm>
#include <cmath>

#include "engine/render/Render.h"
#include "engine/render/detail/ParticleImages.h"

namespace engine {
namespace {

Rgba Multiply(const Rgba& a, const Rgba& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

Rgba Mix(const Rgba& a, const Rgba& b, float t) {
    return {LerpF(a.r, b.r, t), LerpF(a.g, b.g, t), LerpF(a.b, b.b, t), LerpF(a.a, b.a, t)};
}

// Linear between keys, held before the first and after the last; `fallback` without keys.
template <typename Key, typename Value, typename Get, typename Blend>
Value Evaluate(const std::vector<Key>& keys, float t, Value fallback, Get get, Blend blend) {
    // An empty curve returns the fallback, which also keeps front() and back() below from touching
    // an empty vector.
    if (keys.empty()) return fallback;
    if (t <= keys.front().time) return get(keys.front());
    // Finds the first key at or after t and blends from the one before it. Keys at 0.2 and 0.6
    // with t = 0.3 give k = 0.25. Two keys sharing a time make a step: t exactly on it takes the
    // earlier key, and anything later starts from the second.
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (t > keys[i].time) continue;
        const float span = keys[i].time - keys[i - 1].time;
        const float k = span > 0.0f ? (t - keys[i - 1].time) / span : 1.0f;
        return blend(get(keys[i - 1]), get(keys[i]), k);
    }
    return get(keys.back());
}

// Evaluate walks the keys front to back and relies on their order, so it is checked while reading.
// Equal times pass, as they form a step. Checking ends at the first bad key, so one mistake gives
// one message per list.
template <typename Key>
void RejectUnorderedKeys(const std::vector<Key>& keys, const char* field, ReadContext& ctx) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].time < 0.0f || keys[i].time > 1.0f) {
            return ctx.Error(std::string(field) + ": key times are shares of a life, from 0 to 1");
        }
        if (i > 0 && keys[i].time < keys[i - 1].time) return ctx.Error(std::string(field) + ": keys must be in rising time order");
    }
}

// SplitMix64: cheap, and one 64-bit word of state per emitter.
std::uint64_t NextWord(std::uint64_t& state) {
    // The state moves by a fixed odd step, so it visits every 64-bit value before repeating and
    // any seed works, zero included. The mixing below shapes the result and is not fed back into
    // the state.
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Any unit vector at right angles to `axis` (unit).
Vec3 Perpendicular(const Vec3& axis) {
    // Crossing with a nearly parallel vector gives almost zero length, which cannot be normalized
    // well. Below 0.9 the cross with up keeps a length above 0.43; otherwise the axis is steep
    // enough for right to serve.
    const Vec3 other = std::fabs(axis.y) < 0.9f ? Vec3::Up() : Vec3::Right();
    return Cross(axis, other).Normalized();
}

// Soft falloff: 1 inside, 0 at the edge, smooth between.
float SmoothEdge(float distanceFromEdge, float softness) {
    // softness is a divisor and must be above 0. With a softness of 0.75, a distance of 0.375
    // gives t = 0.5 and a result of 0.5; negative distances clamp to 0.
    const float t = Clamp01(distanceFromEdge / softness);
    return t * t * (3.0f - 2.0f * t);
}

} // namespace

void ParticleBurst::Describe(TypeBuilder<ParticleBurst>& t) {
    t.Name("ParticleBurst").Field("time", &ParticleBurst::time).Field("count", &ParticleBurst::count).Validate([](const ParticleBurst& b, ReadContext& ctx) {
        if (b.time < 0.0f) ctx.Error("a burst's time may not be negative");
        if (b.count < 0) ctx.Error("a burst's count may not be negative");
    });
}

void ParticleColorKey::Describe(TypeBuilder<ParticleColorKey>& t) {
    t.Name("ParticleColorKey").Field("time", &ParticleColorKey::time).Field("color", &ParticleColorKey::color);
}

void ParticleSizeKey::Describe(TypeBuilder<ParticleSizeKey>& t) {
    t.Name("ParticleSizeKey").Field("time", &ParticleSizeKey::time).Field("size", &ParticleSizeKey::size);
}

void Codec<ParticleRange>::Read(const Json& j, ParticleRange& v, ReadContext& ctx) {
    // A plain number is shorthand for a fixed value: 2 reads as min = max = 2.
    if (j.is_number()) {
        Codec<float>::Read(j, v.min, ctx);
        v.max = v.min;
        return;
    }
    if (!j.is_array() || j.size() != 2) return ctx.Error(std::string("expected a number or [min, max], found ") + detail::JsonTypeName(j));
    Codec<float>::Read(j[0], v.min, ctx);
    Codec<float>::Read(j[1], v.max, ctx);
    if (v.max < v.min) ctx.Error("a range's max is below its min");
}

Json Codec<ParticleRange>::Write(const ParticleRange& v, WriteContext& ctx) {
    // Equal ends are written as one number, so [2, 2] in the input comes back out as 2, which
    // reads to the same range.
    if (v.min == v.max) return Codec<float>::Write(v.min, ctx);
    return Json::array({Codec<float>::Write(v.min, ctx), Codec<float>::Write(v.max, ctx)});
}

// --- emission ---

void ParticleEmitter::Play() {
    // Restarts the cycle but leaves living particles alone; call Clear first for an empty start.
    // Nothing is emitted here: a burst at time 0 comes with the next Simulate that has a dt above
    // 0.
    playTime = 0.0f;
    cycleTime = 0.0f;
    emitting = true;
    // Taking the seed from the world's generator ties the particles to the world's random
    // sequence. Without a world the emitter carries on from its present state.
    if (HasWorld()) randomState = GetWorld().Rng().NextRaw();
}

// Living particles still move and age out in Simulate; just the emission ends.
void ParticleEmitter::Stop() { emitting = false; }

void ParticleEmitter::Clear() {
    particles.clear();
    // Shrinks the box to a point at the emitter, so no extents remain from particles that are
    // gone.
    bounds = {GetTransform().Position(), {}};
}

float ParticleEmitter::RandomValue() {
    // Keeps the top 24 bits, as many as a float holds exactly, and scales them by 2^-24. The
    // result is at least 0 and stays below 1.
    return static_cast<float>(NextWord(randomState) >> 40) * (1.0f / static_cast<float>(1u << 24));
}

void ParticleEmitter::Emit(int count) {
    // Particles beyond maxParticles are dropped, not queued: with room for 3, a call for 10 makes
    // 3.
    const int room = std::max(0, maxParticles - static_cast<int>(particles.size()));
    count = std::min(count, room);
    if (count <= 0) return;
    const Transform& t = GetTransform();
    const Vec3 origin = t.Position();
    const Vec3 along = (axis == "forward" ? t.Forward() : t.Up()).Normalized();
    // along, side and other are unit vectors at right angles to each other, so the direction built
    // from them below has unit length and speed alone sets how fast a particle goes.
    const Vec3 side = Perpendicular(along);
    const Vec3 other = Cross(along, side);
    // The angle runs from the axis to the edge of the cone: 0 sends everything along the axis, 90
    // fills a half sphere and 180 the whole sphere.
    const float cosSpread = std::cos(Clamp(spreadAngle, 0.0f, 180.0f) * kDeg2Rad);
    for (int i = 0; i < count; ++i) {
        // All random values come from one stream, so adding, removing or reordering draws in this
        // loop changes every later particle for the same seed.
        Particle p;
        // Uniform over the spherical cap of the cone.
        const float cosTheta = LerpF(1.0f, cosSpread, RandomValue());
        // Rounding can push the difference slightly below 0, where sqrt would give NaN.
        const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        const float phi = 2.0f * kPi * RandomValue();
        const Vec3 direction = along * cosTheta + (side * std::cos(phi) + other * std::sin(phi)) * sinTheta;
        p.position = origin;
        if (radius > 0.0f) {
            // Picks a uniform point in a ball: an even z and angle give a point on the unit
            // sphere, and the cube root spreads the depth by volume. A draw of 0.125 lands at half
            // the radius, since the inner half holds one eighth of the volume.
            const float z = LerpF(-1.0f, 1.0f, RandomValue());
            const float a = 2.0f * kPi * RandomValue();
            const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            p.position += Vec3{r * std::cos(a), z, r * std::sin(a)} * (radius * std::cbrt(RandomValue()));
        }
        p.velocity = direction * RandomRange(speed);
        // One draw blends all four channels together, so each colour lies on the straight line
        // between the two ends.
        p.color = startColorMax ? Mix(startColor, *startColorMax, RandomValue()) : startColor;
        p.size = RandomRange(size);
        // ColorOf and SizeOf divide by the lifetime, so it must not reach 0.
        p.lifetime = std::max(RandomRange(lifetime), 1e-4f);
        particles.push_back(p);
    }
}

void ParticleEmitter::Simulate(float dt) {
    dt = std::max(dt, 0.0f);
    const Vec3 fall{0.0f, -gravity * dt, 0.0f};
    // The share of velocity kept this step. Held at 0 so that a long frame stops a particle
    // instead of reversing it: drag 5 with dt 0.5 would otherwise give -1.5.
    const float keep = std::max(0.0f, 1.0f - drag * dt);
    // Runs before emission, so expired particles free their room under maxParticles first, and new
    // ones are first seen at age 0 in their starting place.
    std::erase_if(particles, [&](Particle& p) {
        p.age += dt;
        if (p.age >= p.lifetime) return true;
        // Velocity changes before position, so this step's gravity and drag already count in the
        // move below.
        p.velocity += fall;
        p.velocity *= keep;
        p.position += p.velocity * dt;
        return false;
    });

    if (emitting) {
        playTime += dt;
        // A cycle above 0 lets every full pass of the loop use up some time, so the loop ends.
        const float cycle = std::max(duration, 1e-4f);
        float left = dt;
        // One pass per stretch of a cycle, so a long frame can cross several. With duration 1,
        // cycleTime 0.8 and dt 0.5, the passes cover 0.8 to 1 and then 0 to 0.3.
        for (;;) {
            // For the stream below, a rate of 4 and frames of 0.125 give ceil(0.5) - ceil(0) = 1,
            // then ceil(1) - ceil(0.5) = 0, then ceil(1.5) - ceil(1) = 1.
            const float from = cycleTime;
            const float to = std::min(cycle, from + left);
            for (const auto& burst : bursts) {
                // The start counts and the end does not, so a burst on a frame border fires in the
                // later frame and not twice. A time at or past the cycle's length falls outside
                // every window.
                if (burst.time >= from && burst.time < to) Emit(burst.count);
            }
            // Counted from the start of the cycle, so the frame size does not change the total; the
            // first particle of a stream comes at once, not one interval late.
            Emit(static_cast<int>(std::ceil(rateOverTime * to) - std::ceil(rateOverTime * from)));
            left -= to - from;
            cycleTime = to;
            if (cycleTime < cycle) break;
            if (!looping) {
                emitting = false;
                break;
            }
            cycleTime = 0.0f;
            if (left <= 0.0f) break;
        }
    }

    if (particles.empty()) {
        bounds = {GetTransform().Position(), {}};
        return;
    }
    // Starts from a real particle rather than zero, which would stretch the box to the world
    // origin.
    Vec3 lo = particles.front().position;
    Vec3 hi = lo;
    float largest = 0.0f;
    for (const auto& p : particles) {
        lo = {std::min(lo.x, p.position.x), std::min(lo.y, p.position.y), std::min(lo.z, p.position.z)};
        hi = {std::max(hi.x, p.position.x), std::max(hi.y, p.position.y), std::max(hi.z, p.position.z)};
        largest = std::max(largest, p.size);
    }
    bounds = Bounds::FromMinMax(lo, hi);
    bounds.extents += Vec3::One() * (largest * 0.5f);
}

// --- look ---

Rgba ParticleEmitter::ColorOf(const Particle& p) const {
    const float t = Clamp01(p.age / p.lifetime);
    // The curve multiplies the particle's own colour, so white is the neutral value without keys.
    const Rgba over = Evaluate(colorOverLife, t, Rgba{1, 1, 1, 1}, [](const ParticleColorKey& k) { return k.color; }, Mix);
    return Multiply(p.color, over);
}

float ParticleEmitter::SizeOf(const Particle& p) const {
    const float t = Clamp01(p.age / p.lifetime);
    // Keys are factors, not sizes: a particle of size 2 halfway along a curve from 1 to 0 measures
    // 1.
    return p.size * Evaluate(sizeOverLife, t, 1.0f, [](const ParticleSizeKey& k) { return k.size; }, LerpF);
}

void ParticleEmitter::AppendQuads(const Vec3& cameraRight, const Vec3& cameraUp, std::vector<DrawVertex>& out) const {
    Rgba tint{1, 1, 1, 1};
    if (const auto& material = GetSharedMaterial()) tint = material->DrawColor();
    // Vertices are added after what out already holds. Six per particle is the upper limit, as
    // invisible ones are skipped.
    out.reserve(out.size() + particles.size() * 6);
    for (const auto& p : particles) {
        const Rgba c = Multiply(ColorOf(p), tint);
        const float half = 0.5f * SizeOf(p);
        if (c.a <= 0.0f || half <= 0.0f) continue;
        // cameraRight and cameraUp are taken as unit vectors; any other length would scale the
        // quad.
        const Vec3 r = cameraRight * half;
        const Vec3 u = cameraUp * half;
        // The v coordinate is 1 at the bottom edge and 0 at the top, so image row 0 is at the top.
        const DrawVertex a{p.position - r - u, c, {0, 1}};
        const DrawVertex b{p.position + r - u, c, {1, 1}};
        const DrawVertex d{p.position + r + u, c, {1, 0}};
        const DrawVertex e{p.position - r + u, c, {0, 0}};
        // Two triangles share the a-d diagonal, both counter-clockwise as the camera sees them.
        // Particles keep their vector order and are not sorted by depth.
        out.insert(out.end(), {a, b, d, a, d, e});
    }
}

// --- lifecycle ---

void ParticleEmitter::OnEnable() {
    Renderer::OnEnable();
    // Must come before Play, so that each enabling starts with no particles from an earlier run.
    Clear();
    emitting = false;
    if (playOnEnable) Play();
}

void ParticleEmitter::OnDisable() {
    Clear();
    emitting = false;
    Renderer::OnDisable();
}

void ParticleEmitter::LateUpdate() { Simulate(GetWorld().DeltaTime()); }

// The box dates from the last Simulate or Clear; moving the transform afterwards does not shift
// it.
Bounds ParticleEmitter::WorldBounds() const { return bounds; }

void ParticleEmitter::Describe(TypeBuilder<ParticleEmitter>& t) {
    t.Name("ParticleEmitter")
        .Base<Renderer>()
        .Field("duration", &ParticleEmitter::duration)
        .Field("looping", &ParticleEmitter::looping)
        .Field("playOnEnable", &ParticleEmitter::playOnEnable)
        .Field("maxParticles", &ParticleEmitter::maxParticles)
        .Field("rateOverTime", &ParticleEmitter::rateOverTime)
        .Field("bursts", &ParticleEmitter::bursts)
        .Field("lifetime", &ParticleEmitter::lifetime)
        .Field("speed", &ParticleEmitter::speed)
        .Field("size", &ParticleEmitter::size)
        .Field("axis", &ParticleEmitter::axis)
        .Field("spreadAngle", &ParticleEmitter::spreadAngle)
        .Field("radius", &ParticleEmitter::radius)
        .Field("gravity", &ParticleEmitter::gravity)
        .Field("drag", &ParticleEmitter::drag)
        .Field("startColor", &ParticleEmitter::startColor)
        .Field("startColorMax", &ParticleEmitter::startColorMax)
        .Field("colorOverLife", &ParticleEmitter::colorOverLife)
        .Field("sizeOverLife", &ParticleEmitter::sizeOverLife)
        .Field("additive", &ParticleEmitter::additive)
        .Validate([](const ParticleEmitter& e, ReadContext& ctx) {
            if (e.duration <= 0.0f) ctx.Error("duration must be above 0");
            if (e.maxParticles < 0) ctx.Error("maxParticles may not be negative");
            if (e.rateOverTime < 0.0f) ctx.Error("rateOverTime may not be negative");
            // Checking min is enough, as the range reader reports a max below it.
            if (e.lifetime.min <= 0.0f) ctx.Error("lifetime must be above 0");
            if (e.size.min < 0.0f) ctx.Error("size may not be negative");
            if (e.radius < 0.0f) ctx.Error("radius may not be negative");
            // Emit treats any word but "forward" as up, so a misspelt axis would go unnoticed
            // without this check.
            if (e.axis != "up" && e.axis != "forward") ctx.Error("axis must be \"up\" or \"forward\", not \"" + e.axis + "\"");
            RejectUnorderedKeys(e.colorOverLife, "colorOverLife", ctx);
            RejectUnorderedKeys(e.sizeOverLife, "sizeOverLife", ctx);
        });
}

// --- images for the GL back end ---

namespace render_detail {

FrameImage SoftDotImage(int size) {
    FrameImage image;
    image.width = size;
    image.height = size;
    image.rgba.resize(static_cast<std::size_t>(size) * size * 4);
    const float centre = 0.5f * static_cast<float>(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Measures from pixel centres, so the dot is symmetric: at size 4 the columns lie at
            // -0.75, -0.25, 0.25 and 0.75.
            const float dx = (static_cast<float>(x) + 0.5f - centre) / centre;
            const float dy = (static_cast<float>(y) + 0.5f - centre) / centre;
            // Negative in the corners, outside the circle, where SmoothEdge clamps to 0. Alpha is
            // full within a quarter of the radius.
            const float edge = 1.0f - std::sqrt(dx * dx + dy * dy);
            // A bright core with a soft rim: reads as a spark small and as a puff large.
            const float alpha = SmoothEdge(edge, 0.75f);
            std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            // White even where alpha is 0, so tinting gives the plain vertex colour and filtering
            // brings in no dark rim.
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(std::lround(alpha * 255.0f));
        }
    }
    return image;
}

FrameImage RibbonImage(int height) {
    FrameImage image;
    image.width = 1;
    image.height = height;
    image.rgba.resize(static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        // The distance to the nearer long edge, so alpha is full for v from 0.3 to 0.7. At height
        // 10, row 0 has v = 0.05 and an alpha of about 0.074, stored as 19.
        const float alpha = SmoothEdge(0.5f - std::fabs(v - 0.5f), 0.3f);
        std::uint8_t* p = &image.rgba[static_cast<std::size_t>(y) * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = static_cast<std::uint8_t>(std::lround(alpha * 255.0f));
    }
    return image;
}

} // namespace render_detail

} // namespace engine
