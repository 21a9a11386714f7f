// SceneList: the pieces of the game's scene list that fixtures building scenes in code share: the
// list itself, shaped as the game's (the screens before the levels, then build index b as level
// b - 2), and the services object that the start screen carries.
//
//     world.SetSceneList(GameSceneList(13));              // Start, Selection, Special, Level1..Level11
//     world.SetSceneList(GameSceneList(8, {{0, "Start", ""}}));
//     if (s.buildIndex == 0) AddServices(w);              // in the fixture's scene loader
//
// Header only.
#pragma once

#include <string>
#include <vector>

#include "platform/World.h"
#include "services/Authentication.h"
#include "services/GoogleAdMobController.h"
#include "services/gameanalytics.h"

namespace mobrix {

// `screens`, then the levels from build index 3 up to `lastLevel`.
inline std::vector<SceneInfo> GameSceneList(int lastLevel,
                                            std::vector<SceneInfo> screens = {
                                                {0, "Start", ""}, {1, "Selection", ""}, {2, "Special", ""}}) {
    for (int b = 3; b <= lastLevel; ++b)
        screens.push_back({b, "Level" + std::to_string(b - 2), ""});
    return screens;
}

// The ad controller and the two analytics senders on one object, as the start screen holds them.
inline GameObject* AddServices(World& w) {
    GameObject* services = w.CreateObject("Services");
    services->AddComponent<GoogleAdMobController>();
    services->AddComponent<gameanalytics>();
    services->AddComponent<Authentication>();
    return services;
}

}  // namespace mobrix
