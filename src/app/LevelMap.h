// LevelMap: a level seen from above, for its designer: `mobrix --level-map N out.png` plays level
// N (its number as the player sees it: level 1 is build index 3) with the good autopilot and
// draws the course as that run found it: each gate with its sign and number (the numbers this
// seed drew), each trap with the ground its motion sweeps, the enemy and joiner groups with their
// counters, checkpoints, pads, the finish and the boss, and the path the squad took with its size
// where it changed. The picture is drawn in software (Raster.h); no GPU is needed.
//
//     Args args;  ParseArgs({"--level-map", "1", "level1.png"}, args);
//     return RunLevelMap(args);    // 0: written; 2: no such level, bad content, or no PNG
//
//     std::string error;
//     const LevelRecord record = RecordLevel(contentDir, 3, 1, error);   // build index 3, seed 1
//     const Raster picture = DrawLevelMap(record, &font);
//
// The course runs left to right in rows of 60 units, top row first; across the track, the
// squad's right (+x) is down. scripts/level-maps.sh draws every level into a folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Args.h"
#include "app/CourseView.h"
#include "app/Headless.h"
#include "app/LevelRun.h"
#include "app/Raster.h"

namespace mobrix {

struct LevelRecord {
    int buildIndex = 0;
    int number = 0;    // the level number shown: the build index's, or a generated level's
    std::string name;  // the scene's name in the scene list
    uint64_t seed = 1;
    CourseView course;  // what stands on the track, with the numbers the labels show
    struct Trap {
        std::string kind;
        std::vector<std::vector<Vec2>> sweep;  // its outline from above (x, z), over a few seconds
    };
    std::vector<Trap> traps;
    struct Step {
        float z, x, left, right;  // the squad's centre and its members' extent across
        int count;
    };
    std::vector<Step> path;  // from the first tap to the verdict
    struct Change {
        float z, x;
        int from, to;
    };
    std::vector<Change> changes;  // where the squad's size changed on the way to the finish
    LevelRunResult result;
};

// Plays the level (a build index) with the good autopilot and records it; on failure `error`
// says why and the record is empty. With `sceneText`, that scene stands in for the build index.
LevelRecord RecordLevel(const std::filesystem::path& contentDir, int buildIndex, uint64_t seed,
                        std::string& error, const std::optional<std::string>& sceneText = std::nullopt);

// The picture of a recorded level; without a font, no text.
Raster DrawLevelMap(const LevelRecord& record, const render::FontAtlas* font);

int RunLevelMap(const Args& args, const RunnerHooks& hooks = {});

}  // namespace mobrix
