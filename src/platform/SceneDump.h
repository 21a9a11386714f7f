// SceneDump: the object tree of a world as JSON, for --dump-scene and for tests.
//
//     {"scene": {"buildIndex": 3, "name": "Level1"},
//      "objects": [ {"path": "Squad", "name": "Squad", "tag": "Player", "active": true,
//                    "position": [0, 0, 0], "localRotation": [0, 90, 0], "localScale": [1, 1, 1],
//                    "childCount": 2,
//                    "components": [ {"type": "PlayerManager", "fields": {"roadSpeed": 5}},
//                                    {"type": "Animator", "fields": {...}, "state": "Run",
//                                     "parameters": {"run": true, "fight": false}},
//                                    {"type": "MeshRenderer", "fields": {...}, "material": "mat_blue"} ],
//                    "children": [ ... ] } ],
//      "surviving": [ ... same shape ... ]}
//
// `position` is in world space; `localRotation` (Euler degrees, each in [0, 360)) and `localScale`
// are the object's own, as content writes them. Fields are the component's registered scalar
// fields (int, float, bool, string, vectors, colours); a Button also shows "binds":
// "Component.Operation", an Animator its state ("Idle", "Run", ..., or a prop's clip name) and
// every parameter, a mesh or figure renderer its material's name (null without one).
#pragma once

#include <nlohmann/json.hpp>

#include "platform/World.h"

namespace mobrix {

nlohmann::json DumpScene(const World& world);
nlohmann::json DumpObject(const GameObject& object);

}  // namespace mobrix
