// The three skill buttons, in the top row between the diamond counter and the pause control. Each
// shows a badge: skills 1 and 2 their price once the free use is spent (else "FREE"), skill 3 a
// video badge once its free use is spent. A button stays hidden until its skill is unlocked.
//
// Controls: skill-1, skill-2, skill-3. Dump: skills ({"1": {price, free, interactable, shown}, "2":
// {...}, "3": {video, interactable, shown}}; price is the number on the badge, null while it is
// hidden).
#include <charconv>

#include "layout/art.h"
#include "layout/plainart.h"
#include "layout/skills_layout.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "platform/dumpregistry.h"
#include "skills/itemcontroller.h"

namespace Layout {
namespace {
constexpr float kRowY = 690;
constexpr float kButtonX[3] = {-70, 90, 250};  // between the shop button and the pause control
constexpr Vec2 kButtonSize{136, 136};
constexpr Vec2 kBadgeSize{128, 50};
constexpr float kBadgeY = -64;
Object& SkillButton(Object& hud, int skill, std::function<void()> onClick) {
    std::string name = "skill-" + std::to_string(skill);
    Object& b = Node(name, &hud, {kButtonX[skill - 1], kRowY}, kButtonSize);
    AddImage(b, PlainArt::RoundedRect(kButtonSize, Color::Hex(0x1b1030, 0.6f), 0.28f, kGold, 5), true);
    AddButton(b, std::move(onClick));
    AddImage(Node(name + "-icon", &b, {0, 8}, {92, 92}), SkillsLayout::Icon(skill, 92));
    return b;
}

// Child 1 of skills 1 and 2: the price, a diamond and a number.
void PriceBadge(Object& button) {
    Object& badge = Node(button.name + "-price", &button, {0, kBadgeY}, kBadgeSize);
    AddImage(badge, PlainArt::RoundedRect(kBadgeSize, kCardFill, 0.5f, kGold, 4));
    AddImage(Node(button.name + "-diamond", &badge, {-38, 0}, {38, 38}), Art::Diamond());
    Label(button.name + "-price-text", &badge, {14, 0}, {84, 48}, "0", 36).font = "bold";
}

// Child 2 of skills 1 and 2.
void FreeBadge(Object& button) {
    Object& badge = Node(button.name + "-free", &button, {0, kBadgeY}, kBadgeSize);
    AddImage(badge, PlainArt::RoundedRect(kBadgeSize, kGreen, 0.5f));
    Title(button.name + "-free-text", badge, {0, 0}, {120, 48}, "FREE", 34);
}

// Child 1 of skill 3: a video earns one more use.
void VideoBadge(Object& button) {
    Object& badge = Node(button.name + "-video", &button, {50, 50}, {62, 62});
    AddImage(badge, PlainArt::Disc(Color::Hex(0xff6b6b)));
    AddImage(Node(button.name + "-video-icon", &badge, {0, 0}, {40, 40}), SkillsLayout::VideoIcon(40));
}

nlohmann::ordered_json Shown(const Object* button, size_t child) {
    return button && button->Children().size() > child && button->Children()[child]->activeSelf();
}

nlohmann::ordered_json Pressable(const Object* button) {
    const Button* b = button ? button->GetComponent<Button>() : nullptr;
    return b && b->interactable;
}

nlohmann::ordered_json Price(const Object* button) {
    if (!Shown(button, 1).get<bool>()) return nullptr;
    const Text* t = button->Children()[1]->GetComponentInChildren<Text>();
    int n = 0;
    if (!t || std::from_chars(t->text.data(), t->text.data() + t->text.size(), n).ec != std::errc())
        return nullptr;
    return n;
}
}  // namespace

void BuildSkills(PlayScreen& s) {
    Object* found = RT().scene.Find("Itemcontroller");
    Itemcontroller* items = found ? found->GetComponent<Itemcontroller>() : nullptr;
    if (!items) return;
    auto press = [](void (Itemcontroller::*use)()) {
        return [use] {
            if (Itemcontroller::instance) (Itemcontroller::instance.get()->*use)();
        };
    };
    Object& one = SkillButton(*s.hud, 1, press(&Itemcontroller::Item1));
    PriceBadge(one);
    FreeBadge(one);
    Object& two = SkillButton(*s.hud, 2, press(&Itemcontroller::Item2));
    PriceBadge(two);
    FreeBadge(two);
    Object& three = SkillButton(*s.hud, 3, press(&Itemcontroller::Item3));
    VideoBadge(three);
    items->Item1BTN = &one;
    items->Item2BTN = &two;
    items->Item3BTN = &three;

    Dump::AddMember("skills", [] {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        const Itemcontroller* c = Itemcontroller::instance.get();
        if (!c) return out;
        const Object* paid[2] = {c->Item1BTN, c->Item2BTN};
        for (int k = 0; k < 2; ++k)
            out[std::to_string(k + 1)] = {{"price", Price(paid[k])},
                                          {"free", Shown(paid[k], 2)},
                                          {"interactable", Pressable(paid[k])},
                                          {"shown", paid[k] && paid[k]->activeInHierarchy()}};
        out["3"] = {{"video", Shown(c->Item3BTN, 1)},
                    {"interactable", Pressable(c->Item3BTN)},
                    {"shown", c->Item3BTN && c->Item3BTN->activeInHierarchy()}};
        return out;
    });
}
}  // namespace Layout
