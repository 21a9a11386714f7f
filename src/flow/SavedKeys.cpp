#include "flow/SavedKeys.h"

namespace mobrix::SavedKeys {

// std::to_string uses the C locale's digits with no grouping: exactly the stored form.
std::string ColourUnlocked(int colourId) { return std::to_string(colourId); }

std::string CubeLock(int cube) { return "CubeLock" + std::to_string(cube); }

}  // namespace mobrix::SavedKeys
