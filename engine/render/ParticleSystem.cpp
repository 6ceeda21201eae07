/*
 * Spawns, moves and retires particles on the CPU and keeps a registry of the enabled systems.
 * Update passes the frame time to Simulate, which emits first, through EmitOne, and then moves
 * what is alive and drops what is too old. The playing flag says that particles are being
 * simulated, emitting that new ones are made by time, and paused holds back Update but not a
 * direct call to Simulate. Positions stay in the simulation space; WorldPosition converts them.
 */
#include "engine/render/ParticleSystem.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include <algorithm>

namespace eng {

namespace {
// A static inside a function is built at the first call, whatever the order in which other files'
// statics are built.
std::vector<ParticleSystem*>& Registry() {
    static std::vector<ParticleSystem*> v;
    return v;
}
constexpr float TwoPi = 6.28318530718f;
} // namespace

const std::vector<ParticleSystem*>& ParticleSystem::All() { return Registry(); }

// At Start rather than Awake, so that code setting up a new system first is obeyed.
void ParticleSystem::Start() {
    if (main.playOnAwake && !playing) Play();
}

void ParticleSystem::OnEnable() {
    if (registered) return;
    Registry().push_back(this);
    registered = true;
}

void ParticleSystem::OnDisable() {
    if (!registered) return;
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
    registered = false;
}

// Takes the pointer out of the registry, so none outlives its object; after an earlier OnDisable
// the registered flag makes this do nothing.
ParticleSystem::~ParticleSystem() { ParticleSystem::OnDisable(); }

void ParticleSystem::Play() {
    // Rewinds only for a fresh start: a paused system goes on from where it was, and one already
    // emitting keeps its time.
    if (!playing || !emitting) {
        if (!paused) {
            elapsed = 0;
            nextBurst = 0;
            emitAccumulator = 0;
        }
    }
    playing = true;
    emitting = true;
    paused = false;
}

void ParticleSystem::Stop(bool clear) {
    emitting = false;
    paused = false;
    if (clear) particles.clear();
    // Keeps playing (simulating) until the last particle dies.
    playing = !particles.empty();
}

void ParticleSystem::Pause() {
    if (playing) paused = true;
}

void ParticleSystem::Clear() { particles.clear(); }

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) EmitOne();
    // Emitted particles are simulated even when the system was never played.
    if (!particles.empty() && !playing) {
        // With emitting off, Simulate moves these particles without advancing elapsed, and ends
        // playing when the last one dies.
        playing = true;
        emitting = false;
    }
}

void ParticleSystem::EmitOne() {
    // At the limit the request is dropped, not queued; a negative maxParticles counts as 0.
    if (int(particles.size()) >= std::max(0, main.maxParticles)) return;
    Particle p;
    Vec3 pos{0}, dir{0, 0, 1};
    if (shape.enabled) {
        float thickness = math::Clamp01(shape.radiusThickness);
        switch (shape.shapeType) {
        case ParticleSystemShapeType::Sphere:
        case ParticleSystemShapeType::Hemisphere: {
            // An even height and an even angle together spread directions evenly over the sphere.
            float z = random.Range(-1.f, 1.f), a = random.Value() * TwoPi;
            float rr = std::sqrt(std::max(0.f, 1.f - z * z));
            dir = Vec3(rr * std::cos(a), rr * std::sin(a), z);
            if (shape.shapeType == ParticleSystemShapeType::Hemisphere) dir.z = std::fabs(dir.z);
            // Uniform in the shell between the inner radius and the edge.
            float inner = 1.f - thickness;
            float u = random.Value();
            // Volume grows with the cube of the radius, hence the cube root. At thickness 1, u =
            // 0.125 gives r = 0.5; at thickness 0, r is 1 for any u.
            float r = std::cbrt(inner * inner * inner + (1.f - inner * inner * inner) * u);
            pos = dir * (r * shape.radius);
            break;
        }
        case ParticleSystemShapeType::Circle: {
            // In the shape's XY plane, flying outwards.
            float a = random.Value() * std::clamp(shape.arc, 0.f, 360.f) * Deg2Rad;
            float inner = 1.f - thickness;
            // Area grows with the square, so here a square root keeps the ring evenly filled.
            float r = std::sqrt(inner * inner + (1.f - inner * inner) * random.Value());
            dir = Vec3(std::cos(a), std::sin(a), 0);
            pos = dir * (r * shape.radius);
            break;
        }
        case ParticleSystemShapeType::Cone: {
            float a = random.Value() * TwoPi;
            float r = std::sqrt(random.Value()) * shape.radius;
            pos = Vec3(r * std::cos(a), r * std::sin(a), 0);
            float spread = std::tan(math::Clamp(shape.angle, 0.f, 89.f) * Deg2Rad);
            // Tilt grows from none at the axis to the full angle at the rim. With no radius all
            // particles start at one point, so a random share fills the cone instead.
            float k = shape.radius > 0 ? r / shape.radius : std::sqrt(random.Value());
            dir = glm::normalize(Vec3(std::cos(a) * spread * k, std::sin(a) * spread * k, 1.f));
            break;
        }
        case ParticleSystemShapeType::Box:
            pos = Vec3(random.Range(-0.5f, 0.5f), random.Range(-0.5f, 0.5f), random.Range(-0.5f, 0.5f));
            dir = Vec3(0, 0, 1);
            break;
        }
        Quat q = math::Euler(shape.rotation);
        // Scale, then rotation, then offset. The direction is only rotated, so the shape's scale
        // does not alter the speed.
        pos = q * (pos * shape.scale) + shape.position;
        dir = q * dir;
    }
    p.velocity = dir * main.startSpeed.Evaluate(random);
    p.position = pos;
    if (main.simulationSpace == ParticleSystemSimulationSpace::World && transform()) {
        // Converted once, at birth: later moves of the transform leave the particle where it is.
        p.position = transform()->TransformPoint(pos);
        p.velocity = transform()->rotation() * p.velocity;
    }
    p.lifetime = std::max(1e-3f, main.startLifetime.Evaluate(random));
    p.size = main.startSize.Evaluate(random);
    p.color = main.startColor.Evaluate(random);
    particles.push_back(p);
}

void ParticleSystem::Update() {
    if (playing && !paused) Simulate(Time::deltaTime());
}

void ParticleSystem::Simulate(float t) {
    t *= main.simulationSpeed;
    if (t <= 0) return;
    // Emission.
    if (emitting) {
        float before = elapsed;
        elapsed += t;
        if (emission.enabled) {
            // The cursor stops at the first burst not yet due, so the bursts must be listed in
            // order of time.
            for (; nextBurst < emission.bursts.size() && emission.bursts[nextBurst].time <= elapsed; ++nextBurst)
                for (int i = 0; i < emission.bursts[nextBurst].count; ++i) EmitOne();
            // The fraction is carried over: at rate 10 and steps of 0.016 s each adds 0.16, so the
            // seventh reaches 1.12, emits one and keeps 0.12.
            emitAccumulator += emission.rateOverTime.Evaluate(random) * t;
            int n = int(emitAccumulator);
            emitAccumulator -= float(n);
            for (int i = 0; i < n; ++i) EmitOne();
        }
        if (elapsed >= main.duration) {
            if (main.loop) {
                // Keeps the overshoot, so loops do not drift: with a duration of 5, 5.01 becomes
                // 0.01. The lower bound avoids a division by zero.
                elapsed = std::fmod(elapsed, std::max(main.duration, 1e-3f));
                nextBurst = 0;
                // Bursts at time 0 of the next loop.
                for (; nextBurst < emission.bursts.size() && emission.bursts[nextBurst].time <= elapsed; ++nextBurst)
                    for (int i = 0; i < emission.bursts[nextBurst].count; ++i) EmitOne();
            } else {
                emitting = false;
            }
        }
        (void)before;
    }
    // Motion.
    Vec3 g = Physics::gravity() * main.gravityModifier;
    bool local = main.simulationSpace == ParticleSystemSimulationSpace::Local;
    // Local particles need gravity in the transform's frame, or it would turn with the object.
    if (local && transform()) g = transform()->InverseTransformDirection(g);
    Vec3 extra{0};
    if (velocityOverLifetime.enabled) {
        extra = Vec3(velocityOverLifetime.x.constant(), velocityOverLifetime.y.constant(),
                     velocityOverLifetime.z.constant());
        bool extraLocal = velocityOverLifetime.space == ParticleSystemSimulationSpace::Local;
        if (transform() && extraLocal != local)
            extra = extraLocal ? transform()->rotation() * extra : transform()->InverseTransformDirection(extra);
    }
    // Survivors are packed to the front in their old order; w never passes i, so nothing unread is
    // overwritten.
    size_t w = 0;
    for (size_t i = 0; i < particles.size(); ++i) {
        Particle p = particles[i];
        p.age += t;
        if (p.age >= p.lifetime) continue;
        p.velocity += g * t;
        // The extra velocity moves the particle but is not stored in it, so it does not build up
        // from step to step.
        p.position += (p.velocity + extra) * t;
        particles[w++] = p;
    }
    particles.resize(w);
    if (!emitting && particles.empty()) playing = false;
}

Vec3 ParticleSystem::WorldPosition(const Particle& p) const {
    if (main.simulationSpace == ParticleSystemSimulationSpace::World || !transform()) return p.position;
    return transform()->TransformPoint(p.position);
}

} // namespace eng
