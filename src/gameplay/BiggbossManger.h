// BiggbossManger: the boss at the end of a level. Its size follows the squad's, its counter
// counts down against the squad's at the fight, and the verdict makes it dance or die.
//
//     BiggbossManger::instance->SetScale();    // resize to the squad now
//     BiggbossManger::instance->LateCheck();   // ...or 1 s later, when this frame's kills are gone
#pragma once

#include "game/Operations.h"
#include "platform/Component.h"
#include "platform/UI.h"

namespace mobrix {

class BiggbossManger : public Component {
public:
    static inline Ref<BiggbossManger> instance;

    float strength = 0;
    float scaleMainObj = 0;
    Ref<TextMesh> BossCounterTxt;
    int BossCount = 30;
    int size = 0;

    void Awake() override;
    void Start() override;

    void SetScale();
    void LateCheck() { Invoke(Operations::SetScale, 1.0f); }
    void StartAttact();
    void Death();
    void Win();

    static void Describe(TypeBuilder<BiggbossManger>& t);
};

}  // namespace mobrix
