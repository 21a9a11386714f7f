// Circle_Roatate: a scenery piece that turns slowly and for ever: a whole turn about Y every 4 s,
// linear, each turn from its start rotation (the trap family's spin, slower). `cube1` is carried
// by the scenes but never read.
//
//     {"name": "Windmill", "components": [{"type": "Circle_Roatate"}]}
#pragma once

#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class Circle_Roatate : public Component {
public:
    Ref<GameObject> cube1;  // not read

    void Start() override;

    static void Describe(TypeBuilder<Circle_Roatate>& t);
};

}  // namespace mobrix
