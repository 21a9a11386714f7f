// Content: the scene list, scene files and templates under the content folder, built into a World.
//
//     Content content("content");
//     if (auto err = content.LoadSceneList()) { report(*err); return 2; }   // content/scenes.json
//     content.Attach(world);            // the world's scene list and loader come from here
//     world.LoadSceneNow(3);            // builds content/<file of build index 3>
//     content.OverrideScene(3, "my_test_scene.json");   // the runner's --scene-file
//     world.FindTemplate("character_catalogue");  // a shared template: loaded with the first scene
//
// Errors name the file, the object path and the field, on one line:
//     scenes/level1.json: object 'Canvas/WinPanel': field 'operation': UIManager has no operation 'Nxt'
// Scene files are found only through the scene list and templates only by plain name, so no
// stored or typed text can make the loader open a file outside the content folder.
// The format is documented in content/README.md.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/Settings.h"
#include "platform/World.h"

namespace mobrix {

class Content {
public:
    // What one file may ask for, checked as it loads (content/README.md, "Limits"): objects nest
    // at most this many levels deep (a root is level 1), counting the levels a template brings; a
    // template that uses templates may do so this many deep.
    static constexpr int kMaxLevels = 64;
    // A scene or template file builds at most this many objects, counting its templates' copies.
    static constexpr size_t kMaxObjects = 10000;

    explicit Content(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }
    // Reads scenes.json; the error text names the entry at fault.
    std::optional<std::string> LoadSceneList();
    const std::vector<SceneInfo>& scenes() const { return scenes_; }
    // The templates the scene list names as shared (its "sharedTemplates"): the loader loads them
    // before the first scene, so game code finds them with World::FindTemplate in every scene.
    const std::vector<std::string>& sharedTemplates() const { return shared_; }
    // Reads settings.json (format: content/README.md). A folder without one has no settings and
    // no problem; every bad value is one problem, and stays unset.
    Settings LoadSettings(std::vector<SettingsProblem>& problems) const;
    // Build index `buildIndex` loads this file (any path: the user chose it) instead of the listed one;
    // an index the list lacks is added, named after the file.
    void OverrideScene(int buildIndex, std::filesystem::path file);
    // Build index `buildIndex` builds from this scene text instead (a level made in memory, shown
    // in errors as `displayName`); an index the list lacks is added under that name.
    void OverrideSceneText(int buildIndex, std::string text, std::string displayName);
    // A scene made elsewhere for a listed scene: it fills `text` (the scene file's JSON) and
    // `display` (the name errors give) and returns true, or returns false to load the listed file.
    // The levels after the last one come from here (flow/GeneratedLevels.h).
    using SceneSource = std::function<bool(World& world, const SceneInfo& scene, const Content& content,
                                           std::string& text, std::string& display)>;
    void SetSceneSource(SceneSource source) { source_ = std::move(source); }
    // Gives the world the scene list and a loader that builds scenes from here.
    void Attach(World& world);

    // Builds a scene file's objects into the world (the loader's work; the world awakens them).
    std::optional<std::string> BuildSceneFile(World& world, const std::filesystem::path& file,
                                              const std::string& displayName) const;
    std::optional<std::string> BuildSceneText(World& world, std::string_view text,
                                              const std::string& displayName) const;
    // The template with this name, loading content/templates/<name>.json the first time.
    // Throws nothing; on failure returns nullptr and sets `error`.
    GameObject* Template(World& world, const std::string& name, std::string& error) const;

private:
    std::optional<std::string> BuildSceneJson(World& world, nlohmann::json& doc,
                                              const std::string& displayName) const;
    std::optional<std::string> SceneFileOf(const SceneInfo& scene, std::filesystem::path& out,
                                           std::string& display) const;

    std::filesystem::path root_;
    std::vector<SceneInfo> scenes_;
    std::vector<std::string> shared_;
    std::map<int, std::filesystem::path> overrides_;
    std::map<int, std::pair<std::string, std::string>> textOverrides_;  // text, display name
    SceneSource source_;
    mutable std::vector<std::string> building_;  // templates being built, to catch one that contains itself
};

}  // namespace mobrix
