// Fuzzes the template loader: any bytes as a template that a small scene copies twice and a
// field refers to, beside the shipped templates.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"

using namespace mobrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::FuzzContent content("mobrix-fuzz-template");
    static const auto scene = [] {
        const auto file = content / "scene.json";
        const std::string text = R"({"objects": [
            {"template": "fuzzed", "name": "A"},
            {"name": "B", "children": [{"template": "fuzzed"}]},
            {"name": "Squad", "components": [{"type": "PlayerManager", "stickMan": {"template": "fuzzed"}}]}]})";
        fuzz::WriteBytes(file, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        return file;
    }();
    fuzz::WriteBytes(content.root() / "templates" / "fuzzed.json", data, size);

    fuzz::PlayScene(content.root(), scene, 5);
    return 0;
}
