// Short visual effects by tag, handed out in rotation.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/runtime.h"

class ObjectPooler : public Component {
  public:
    struct Pool {
        std::string tag;
        Prefab prefab;
        int size = 0;
    };
    static Ref<ObjectPooler> Instance;
    std::vector<Pool> pools;
    std::map<std::string, std::deque<Ref<Object>>> poolDictionary;

    void Awake() override;
    void Start() override;
    Object* SpawnFromPool(const std::string& tag, Vec3 position, Vec3 rotation);
};

// Reports taps that land between two heights of the screen.
class Checker : public Component {
  public:
    Object* Top = nullptr;
    Object* Down = nullptr;
    void CheckPoint();
};
