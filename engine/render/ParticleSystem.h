#pragma once
#include "engine/scene/Component.h"
#include "engine/render/Material.h"
#include "engine/core/Random.h"
#include <vector>

namespace eng {

// A value that is fixed or drawn at random between two constants.
struct MinMaxCurve {
    enum class Mode { Constant, TwoConstants };
    Mode mode = Mode::Constant;
    float constantMin = 0, constantMax = 0;
    MinMaxCurve() = default;
    MinMaxCurve(float v) : constantMin(v), constantMax(v) {}
    MinMaxCurve(float lo, float hi) : mode(Mode::TwoConstants), constantMin(lo), constantMax(hi) {}
    float constant() const { return constantMax; }
    float Evaluate(Random& r) const { return mode == Mode::Constant ? constantMax : r.Range(constantMin, constantMax); }
};

// A colour that is fixed or drawn at random between two colours.
struct MinMaxGradient {
    enum class Mode { Color, TwoColors };
    Mode mode = Mode::Color;
    Color colorMin = Color::White(), colorMax = Color::White();
    MinMaxGradient() = default;
    MinMaxGradient(const Color& c) : colorMin(c), colorMax(c) {}
    MinMaxGradient(const Color& a, const Color& b) : mode(Mode::TwoColors), colorMin(a), colorMax(b) {}
    Color color() const { return colorMax; }
    Color Evaluate(Random& r) const {
        return mode == Mode::Color ? colorMax : Color::Lerp(colorMin, colorMax, r.Value());
    }
};

enum class ParticleSystemSimulationSpace { Local, World };
enum class ParticleSystemShapeType { Sphere, Hemisphere, Circle, Cone, Box };

struct ParticleBurst {
    float time = 0;
    int count = 0;
};

// Camera-facing sprite particles, simulated on the CPU (headless too).
class ParticleSystem : public Component {
public:
    struct MainModule {
        float duration = 5.f;
        bool loop = true;
        bool playOnAwake = true;
        MinMaxCurve startLifetime{5.f};
        MinMaxCurve startSpeed{5.f};
        MinMaxCurve startSize{1.f};
        MinMaxGradient startColor{Color::White()};
        float gravityModifier = 0.f;
        int maxParticles = 1000;
        ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
        float simulationSpeed = 1.f;
    } main;
    struct EmissionModule {
        bool enabled = true;
        MinMaxCurve rateOverTime{10.f};
        std::vector<ParticleBurst> bursts;
    } emission;
    struct ShapeModule {
        bool enabled = true;
        ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
        float radius = 1.f;
        // Share of the radius that emits, from the edge inwards (0 edge only, 1 everything).
        float radiusThickness = 1.f;
        float angle = 25.f; // cone half-angle, degrees
        float arc = 360.f;
        Vec3 position{0};
        Vec3 rotation{0}; // Euler degrees
        Vec3 scale{1};
    } shape;
    struct VelocityOverLifetimeModule {
        bool enabled = false;
        MinMaxCurve x{0.f}, y{0.f}, z{0.f};
        ParticleSystemSimulationSpace space = ParticleSystemSimulationSpace::Local;
    } velocityOverLifetime;
    // Fades colour and size from start to end over each particle's life.
    struct ColorOverLifetimeModule {
        bool enabled = false;
        Color start = Color::White(), end = Color(1, 1, 1, 0);
    } colorOverLifetime;
    struct SizeOverLifetimeModule {
        bool enabled = false;
        float start = 1.f, end = 0.f;
    } sizeOverLifetime;

    // Sprites face the camera; with velocityScale above 0 they are stretched along their
    // motion to size + speed x velocityScale (rain streaks).
    struct RendererModule {
        float velocityScale = 0.f;
    } renderer;

    // Drawn with this material (the default soft-dot sprite when empty).
    MaterialPtr material;

    struct Particle {
        Vec3 position{0}; // in the simulation space
        Vec3 velocity{0};
        Color color = Color::White();
        float size = 1, lifetime = 1, age = 0;
    };

    void Play();
    // Stops emitting; with clear, removes the living particles too.
    void Stop(bool clear = false);
    void Pause();
    void Clear();
    void Emit(int count);
    // Advances the simulation by t seconds (as Update does every frame).
    void Simulate(float t);
    bool isPlaying() const { return playing; }
    bool isPaused() const { return paused; }
    bool isEmitting() const { return playing && emitting; }
    int particleCount() const { return int(particles.size()); }
    float time() const { return elapsed; }
    const std::vector<Particle>& Particles() const { return particles; }
    // Particle position in world space.
    Vec3 WorldPosition(const Particle& p) const;

    Random random{0x5EED};

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    ~ParticleSystem() override;

    static const std::vector<ParticleSystem*>& All();

private:
    void EmitOne();
    std::vector<Particle> particles;
    bool playing = false, paused = false, emitting = false, registered = false;
    float elapsed = 0, emitAccumulator = 0;
    size_t nextBurst = 0;
};

} // namespace eng
