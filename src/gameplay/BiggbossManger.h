// BiggbossManger: the boss at the end of a level. Its size follows the squad's, its counter
// counts down against the squad's at the fight, and the verdict makes it dance or die.
//
//     BiggbossManger::instance->SetScale();    // resize to the squad now
//     BiggbossManger::instance->LateCheck();   // ...or 1 s later, when this frame's kills are gone
//
// Every resize reckons the squad's size (`size`, `scaleMainObj` = 0.5 per child), but the boss
// shows it only from the finish line on: until then it waits down the track at the size the level
// gives it. A boss half as tall as the squad's child count would tower over the run's view from
// half the track away, its legs hanging behind the top bar; the squad's finish grows it to the
// size reckoned last, as the finish camera takes over. That growth lasts `growTime`, in and out:
// set to the finish camera's blend, the boss grows as the camera pulls back, and its counter
// stays in the part of the view the camera is leaving for (grown at once, it would stand over the
// run's low view and come down through the top bar as the camera rose).
//
// The finish shows the boss and the merged figure between `smallest` and `largest` (Shown): the
// finish camera's field of view widens with the squad in three steps only, so a boss of a lone
// member's squad (0.5 x 2 children) would be a speck in its view and one of a hundred members
// would not fit it. Within the bounds the rule of 0.5 per child holds.
#pragma once

#include "platform/Component.h"
#include "platform/UI.h"
#include "words/Operations.h"

namespace mobrix {

class BiggbossManger : public Component {
public:
    static inline Ref<BiggbossManger> instance;

    float strength = 0;
    float scaleMainObj = 0;
    Ref<TextMesh> BossCounterTxt;
    int BossCount = 30;
    int size = 0;
    float smallest = 5;     // the finish shows no figure smaller (every resize starts from 5)...
    float largest = 30.5f;  // ...nor larger: the size of a squad of 60, as the finish cameras are set
    float growTime = 0.1f;  // seconds a resize takes (level data: the finish camera's blend)

    void Awake() override;
    void Start() override;

    void SetScale();
    // The scale the finish shows for a reckoned one: the boss's 0.5 per child, or the merged
    // figure's scaleMainObj, kept within smallest .. largest.
    float Shown(float reckoned) const;
    void LateCheck() { Invoke(Operations::SetScale, 1.0f); }
    void StartAttact();
    void Death();
    void Win();

    static void Describe(TypeBuilder<BiggbossManger>& t);
};

}  // namespace mobrix
