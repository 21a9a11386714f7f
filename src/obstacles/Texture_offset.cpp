/*
 * Derives a material's texture offset from the game clock.
 */
#include "obstacles/Texture_offset.h"

#include "platform/ComponentRegistry.h"
#include "platform/World.h"

namespace mobrix {

void Texture_offset::Update() {
    Material* scrolled = mat.get();
    if (!scrolled) return;
    // Computed afresh, not accumulated: at 2 s with speed 3, y is -6 whatever the frame rate.
    scrolled->mainTextureOffset = Vec2(0, -(static_cast<float>(time().time) * scrollSpeed));
}

void Texture_offset::Describe(TypeBuilder<Texture_offset>& t) {
    t.Field("scrollSpeed", &Texture_offset::scrollSpeed).Field("mat", &Texture_offset::mat);
}

}  // namespace mobrix
