// A small particle burst: a fixed set of child images that fly out, fall and fade. The particles
// are made once (effects are pooled); Play restarts the burst. It draws from its own generator so
// cosmetic bursts never shift the game's shared random sequence.
#pragma once

#include <vector>

#include "platform/random.h"
#include "platform/runtime.h"

class ParticleSystem : public Component {
  public:
    int count = 12;
    float lifetime = 0.6f;
    float speedMin = 200, speedMax = 600;  // canvas units per second
    float gravity = -900;
    float size = 28;
    float endScale = 0.2f;
    std::vector<Color> colors{Color::White()};
    SpriteRef sprite;

    void Awake() override;
    void Update() override;
    void Play();
    bool isPlaying() const { return playing_; }

  private:
    struct P {
        Object* obj;
        Image* img;
        Vec2 vel;
        Color color;
    };
    std::vector<P> parts_;
    float age_ = 0;
    bool playing_ = false;
    Random rng_{12345};
};
