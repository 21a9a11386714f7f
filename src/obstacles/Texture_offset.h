// Texture_offset: scrolls the main texture of a material: every frame its offset is
// (0, -(t * scrollSpeed)), t the game time in seconds since the game started, so it grows without
// bound and stands still while the game is paused. Every renderer sharing `mat` scrolls with it.
//
//     {"type": "Texture_offset", "scrollSpeed": 0.5, "mat": {"template": "mat_water"}}
#pragma once

#include "platform/Component.h"
#include "platform/Look.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class Texture_offset : public Component {
public:
    float scrollSpeed = 3;  // texture repeats per second
    Ref<Material> mat;

    void Update() override;

    static void Describe(TypeBuilder<Texture_offset>& t);
};

}  // namespace mobrix
