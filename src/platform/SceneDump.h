// SceneDump: the object tree of a world as JSON, for --dump-scene and for tests.
//
//     {"scene": {"buildIndex": 3, "name": "Level1"},
//      "objects": [ {"path": "Squad", "name": "Squad", "tag": "Player", "active": true,
//                    "position": [0, 0, 0], "childCount": 2,
//                    "components": [ {"type": "PlayerManager", "fields": {"roadSpeed": 5}} ],
//                    "children": [ ... ] } ],
//      "surviving": [ ... same shape ... ]}
//
// Fields are the component's registered scalar fields (int, float, bool, string, vectors,
// colours); a Button also shows "binds": "Component.Operation".
#pragma once

#include <nlohmann/json.hpp>

#include "platform/World.h"

namespace mobrix {

nlohmann::json DumpScene(const World& world);
nlohmann::json DumpObject(const GameObject& object);

}  // namespace mobrix
