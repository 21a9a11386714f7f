// TempContentTest: a test fixture with a content folder of its own (removed afterwards) and a
// world with the engine's systems, for tests that load small scenes written as text.
//
//     class MyTest : public TempContentTest {};
//     TEST_F(MyTest, X) {
//         Write("templates/mat_blue.json", R"({"name": "Blue", ...})");
//         ASSERT_EQ(LoadScene(R"({"objects": [...]})"), std::nullopt);
//     }
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/ComponentRegistry.h"
#include "platform/Content.h"
#include "platform/EngineComponents.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/World.h"

namespace mobrix {

class TempContentTest : public ::testing::Test {
protected:
    TempContentTest() : dir_(MakeTempDir()), content(dir_ / "content"), world(registry, prefs, log) {
        log.Quiet();
        InstallEngineSystems(world);
    }
    ~TempContentTest() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    void Write(const std::string& relative, const std::string& text) {
        const std::filesystem::path file = content.root() / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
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
    static std::filesystem::path MakeTempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mobrix-content-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        return pattern;
    }
    std::filesystem::path dir_;

protected:
    ComponentRegistry registry;
    PrefsStore prefs;
    Log log;
    Content content;
    World world;
};

}  // namespace mobrix
