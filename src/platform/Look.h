// Look: what the renderer reads to draw the world: materials, mesh and figure renderers, sprites and
// particle bursts. Nothing here touches a GPU; the front ends draw from these fields each frame.
//
// A Material is a component on a template object, so it is an asset that renderers share by
// reference: changing its colour recolours every renderer that uses it. A renderer's own `color`
// replaces the material's for that renderer alone.
//
//     templates/mat_blue.json: {"name": "mat_blue", "components": [{"type": "Material", "color": "#3FA9F5"}]}
//     {"type": "MeshRenderer", "mesh": "cube", "material": {"template": "mat_blue"}}
//     {"type": "SkinnedMeshRenderer", "figure": "stickman", "material": {"template": "mat_blue"}}
//
//     SetMaterial(*renderer, redMaterial);             // this renderer only
//     renderer->material->color = Color{1, 0, 0, 1};   // every renderer that shares it
//     track->material->mainTextureOffset.y += speed * dt();
//
// A ParticleSystem is a burst: it notes the game time when it wakes (a copy of a template wakes as it
// is instantiated) and destroys its own object `lifetime` game seconds later, so an effect copied
// at a member's position cleans up after itself.
#pragma once

#include <optional>
#include <string>

#include "platform/Component.h"
#include "platform/Math.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class Material : public Component {
public:
    Color color;
    std::string mainTexture;       // a texture name the renderer knows; empty: none
    Vec2 mainTextureOffset{0, 0};  // in texture repeats; the track scrolls it
    Vec2 mainTextureScale{1, 1};   // repeats across the surface

    static void Describe(TypeBuilder<Material>& t);
};

// What MeshRenderer and SkinnedMeshRenderer share; game code may hold either as a Ref<RendererBase>.
class RendererBase : public Component {
public:
    Ref<Material> material;
    std::optional<Color> color;  // content: a colour, or null to use the material's
    bool castShadow = true;

    // The colour to draw with: the renderer's own, else its material's, else white.
    Color EffectiveColor() const;

protected:
    RendererBase() = default;
};

class MeshRenderer : public RendererBase {
public:
    // A mesh the renderer knows: "cube", "sphere", "cylinder", "plane", "quad", "capsule", "gate", ...
    std::string mesh = "cube";

    static void Describe(TypeBuilder<MeshRenderer>& t);
};

// A posed figure: the renderer poses it from the object's Animator.
class SkinnedMeshRenderer : public RendererBase {
public:
    std::string figure = "stickman";  // "stickman" or "boss"

    static void Describe(TypeBuilder<SkinnedMeshRenderer>& t);
};

// A flat picture in the world, facing -Z like TextMesh.
class SpriteRenderer : public Component {
public:
    std::string sprite;
    Color color;

    static void Describe(TypeBuilder<SpriteRenderer>& t);
};

// A burst of `count` particles thrown from the object at `speed`, fading over `lifetime`.
class ParticleSystem : public Component {
public:
    int count = 16;
    float lifetime = 1;  // game seconds
    float speed = 3;     // world units per second
    Color color;
    float size = 0.1f;  // world units
    bool destroyWhenDone = true;

    // Game seconds since the burst began.
    float Age() const;
    // 0 when it begins, 1 when its lifetime is over.
    float Progress() const;
    // Begins the burst again from now.
    void Play();

    void Awake() override { Play(); }
    void Update() override;

    static void Describe(TypeBuilder<ParticleSystem>& t);

private:
    double startTime_ = 0;
};

// Gives one renderer another material; the material itself stays shared.
void SetMaterial(RendererBase& renderer, Ref<Material> material);
// The same for every renderer on `object` and its descendants, inactive ones included.
void SetMaterialInChildren(GameObject& object, Ref<Material> material);

}  // namespace mobrix
