/*
 * Decides the colour a renderer draws with and how far a particle burst has got, and lists which
 * component fields content can set. A renderer's colour is optional, so its codec maps JSON null
 * to "no colour of its own", the state in which EffectiveColor falls back to the material. A burst
 * stores just its start time; age, progress and self-destruction all derive from that and the
 * world's game clock, so Play restarts everything by moving one number.
 */
#include "platform/Look.h"

#include <algorithm>

#include "platform/ComponentRegistry.h"
#include "platform/World.h"

namespace mobrix {

// A renderer's colour is optional: null (or no key) in content leaves the material's.
template <>
struct FieldCodec<std::optional<Color>> {
    static constexpr bool kScalar = true;
    static void Read(std::optional<Color>& v, const Json& j, const RefResolver& r) {
        // Null clears a colour that was already set rather than leaving it in place.
        if (j.is_null()) {
            v.reset();
            return;
        }
        Color c;
        FieldCodec<Color>::Read(c, j, r);
        v = c;
    }
    static Json Write(const std::optional<Color>& v) {
        return v ? FieldCodec<Color>::Write(*v) : Json(nullptr);
    }
};

namespace {

template <typename T>
void DescribeRenderer(TypeBuilder<T>& t) {
    // The shared members belong to RendererBase, so &T::material is a pointer to a base member;
    // naming the field type explicitly lets it convert to a pointer to a member of T.
    t.template Field<Ref<Material>>("material", &T::material)
        .template Field<std::optional<Color>>("color", &T::color)
        .template Field<bool>("castShadow", &T::castShadow);
}

}  // namespace

Color RendererBase::EffectiveColor() const {
    if (color) return *color;
    if (const Material* m = material.get()) return m->color;
    return Color{};
}

float ParticleSystem::Age() const {
    // Subtracted as doubles, then narrowed: near 100000 seconds a float moves in steps of about
    // 0.008, too coarse for a short burst.
    return static_cast<float>(world().time.time - startTime_);
}

float ParticleSystem::Progress() const {
    // Avoids dividing by zero; otherwise age 0.5 of lifetime 2 gives 0.25, and age 3 is held at 1.
    if (lifetime <= 0) return 1;
    return std::clamp(Age() / lifetime, 0.0f, 1.0f);
}

void ParticleSystem::Play() {
    startTime_ = world().time.time;
}

void ParticleSystem::Update() {
    // The epsilon ends the burst on the intended frame even if rounding leaves the clock just
    // short.
    if (destroyWhenDone && world().time.time + kTimeEpsilon >= startTime_ + lifetime)
        world().Destroy(gameObject());
}

void SetMaterial(RendererBase& renderer, Ref<Material> material) {
    renderer.material = material;
}

void SetMaterialInChildren(GameObject& object, Ref<Material> material) {
    for (RendererBase* r : object.GetComponentsInChildren<RendererBase>(true))
        r->material = material;
}

// ---- content ------------------------------------------------------------------------------

void Material::Describe(TypeBuilder<Material>& t) {
    t.Field("color", &Material::color)
        .Field("mainTexture", &Material::mainTexture)
        .Field("mainTextureOffset", &Material::mainTextureOffset)
        .Field("mainTextureScale", &Material::mainTextureScale);
}

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) {
    t.Field("mesh", &MeshRenderer::mesh);
    DescribeRenderer(t);
}

void SkinnedMeshRenderer::Describe(TypeBuilder<SkinnedMeshRenderer>& t) {
    t.Field("figure", &SkinnedMeshRenderer::figure);
    DescribeRenderer(t);
}

void SpriteRenderer::Describe(TypeBuilder<SpriteRenderer>& t) {
    t.Field("sprite", &SpriteRenderer::sprite).Field("color", &SpriteRenderer::color);
}

void ParticleSystem::Describe(TypeBuilder<ParticleSystem>& t) {
    t.Field("count", &ParticleSystem::count)
        .Field("lifetime", &ParticleSystem::lifetime)
        .Field("speed", &ParticleSystem::speed)
        .Field("color", &ParticleSystem::color)
        .Field("size", &ParticleSystem::size)
        .Field("destroyWhenDone", &ParticleSystem::destroyWhenDone)
        .Operation("Play", &ParticleSystem::Play);
}

}  // namespace mobrix
