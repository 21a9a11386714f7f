// TempContentTest: a test fixture with a content folder of its own (a TempFolder) and a
// world with the engine's systems, for tests that load small scenes written as text.
//
//     class MyTest : public TempContentTest {};
//     TEST_F(MyTest, X) {
//         Write("templates/mat_blue.json", R"({"name": "Blue", ...})");
//         ASSERT_EQ(LoadScene(R"({"objects": [...]})"), std::nullopt);
//     }
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/ComponentRegistry.h"
#include "platform/Content.h"
#include "platform/EngineComponents.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "support/TestFiles.h"
#include "support/TestWorld.h"

namespace mobrix {

class TempContentTest : public ::testing::Test, protected TestWorld {
protected:
    TempContentTest() : content(dir_ / "content") { InstallEngineSystems(world); }

    void Write(const std::string& relative, const std::string& text) {
        WriteFile(content.root() / relative, text);
    }
    // A one-scene list and the scene, loaded into the world; the load's error, if any.
    std::optional<std::string> LoadScene(const std::string& scene) {
        Write("scenes.json", R"({"scenes": [{"index": 0, "name": "S", "file": "scenes/s.json"}]})");
        Write("scenes/s.json", scene);
        if (auto err = content.LoadSceneList()) return "scene list: " + *err;
        content.Attach(world);
        return world.LoadSceneNow(0);
    }

private:
    TempFolder dir_{"mobrix-content"};

protected:
    Content content;
};

}  // namespace mobrix
