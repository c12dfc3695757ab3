// One numbered ball: its number and place, its look in the current style, the links to the balls
// touching it from above and below, and the two merges (landing and falling).
#pragma once

#include "platform/runtime.h"

class Ball : public Component {
  public:
    static constexpr const char* kTag = "ball";

    Text* NumberText = nullptr;
    int IDBall = 1;
    int IDColum = 0;
    int IDrow = 0;
    Ref<Object> BallTop;
    Ref<Object> BallDown;
    Object* BallTextTF = nullptr;
    Text* BallText = nullptr;
    Image* BallImage = nullptr;
    BoxCollider* BallBox = nullptr;
    std::string ball = "ball";
    std::string cl = "cl";
    RoutineHandle ReturnCanChoiseCo;
    // Merges made since the process started (read by the autoplay statistics).
    static long long mergeCount;

    void Awake() override;
    void SetValue();
    void ChangeColor();
    void CheckBallDown();
    void OnCollisionEnter2D(const Collision2D& collision) override;
    void OnTriggerEnter2D(BoxCollider& other) override;

    // The number a merge makes of `number`, and `number` raised by a chain's bonus: both stop at
    // the largest number a game can reach rather than overflow.
    static int Next(int number);
    static int Raised(int number, int by);
    // Freezes horizontal position and rotation, so the ball only falls straight down.
    static void Freeze(Object& ballObject);
    // The stretch of a ball being taken off (up to 1.2 x 2 over `duration`); with reduced motion a
    // fade of the same length instead, so what follows it keeps its time. Unstretch gives the ball
    // back its rest size and look.
    static TweenRef Stretch(Object& ballObject, float duration);
    static void Unstretch(Object& ballObject);
    Body& body() const { return *gameObject().GetComponent<Body>(); }

  private:
    void LandingMerge(Ball& upper);
    void FallingMerge(Ball& lower);
    Routine ReopenColumn();
};
