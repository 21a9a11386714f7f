// Circle_Rotate: a marker on scenery pieces, with no behaviour; scenes that carry it only need the
// class to exist.
//
//     {"name": "Ring", "components": [{"type": "Circle_Rotate"}]}
#pragma once

#include "platform/Component.h"

namespace mobrix {

class Circle_Rotate : public Component {};

}  // namespace mobrix
