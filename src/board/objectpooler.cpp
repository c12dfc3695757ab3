/*
 * Builds a queue of inactive objects for each tag at start, then lends effects in rotation: a
 * spawn takes the front object, switches it on, places it and queues it again at the back, so
 * callers never hand anything back. Checker is separate from the pools and only tracks taps
 * between its two markers.
 */
#include "board/objectpooler.h"

#include "platform/log.h"
#include "services/bridgecontroller.h"

Ref<ObjectPooler> ObjectPooler::Instance;

void ObjectPooler::Awake() {
    if (Instance && Instance.get() != this) Destroy(gameObject());
    Instance = this;
}

void ObjectPooler::Start() {
    poolDictionary.clear();
    for (const Pool& pool : pools) {
        std::deque<Ref<Object>> queue;
        for (int i = 0; i < pool.size && pool.prefab; ++i) {
            Object& o = RT().scene.Instantiate(pool.prefab, &gameObject());
            o.SetActive(false);
            queue.push_back(&o);
        }
        if (poolDictionary.count(pool.tag)) LogError("ObjectPooler: two pools share the tag " + pool.tag);
        poolDictionary[pool.tag] = std::move(queue);
    }
}

Object* ObjectPooler::SpawnFromPool(const std::string& tag, Vec3 position, Vec3 rotation) {
    auto it = poolDictionary.find(tag);
    if (it == poolDictionary.end()) {
        LogWarning("Pool whit tag" + tag + "doesnt excist");
        return nullptr;
    }
    auto& queue = it->second;
    while (!queue.empty() && !queue.front())
        queue.pop_front();
    if (queue.empty()) return nullptr;
    // The front object went out longest ago and is taken even if its effect is still showing: with
    // a size of 2, the third spawn moves the first object.
    Ref<Object> o = queue.front();
    queue.pop_front();
    o->SetActive(true);
    o->SetPosition(position);
    o->SetLocalEulerAngles(rotation);
    queue.push_back(o);
    return o.get();
}

void Checker::CheckPoint() {
    if (!Top || !Down) return;
    float y = RT().ui.lastPosition().y;
    if (y < Top->position().y && y > Down->position().y && KorvanePlay::Bridge::BridgeController::instance)
        KorvanePlay::Bridge::BridgeController::instance->TrackingDataGame("Checkclickerror");
}
