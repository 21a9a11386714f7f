// SceneLink: a control's way to another scene, by the scene's name in the scene list.
//
//     {"type": "SceneLink", "scene": "Cubes"}
//     {"type": "Button", "target": {"ref": "Canvas/ToCubes"}, "component": "SceneLink", "operation": "Load"}
//
// Load asks for the scene at the end of the frame. A name the scene list lacks loads nothing and
// logs one line ("SceneLink: no scene named 'Cubes' in the scene list").
#pragma once

#include <string>

#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class SceneLink : public Component {
public:
    std::string scene;

    void Load();

    static void Describe(TypeBuilder<SceneLink>& t);
};

}  // namespace mobrix
