// The rate prompt: five stars over a slider; the main button rates (4 or 5 stars), writes to us
// (2 or 3) or just closes; no-thanks closes (and the next opening in the run offers
// don't-show-again instead).
//
// Controls: rate-slider (with `slide`), rate-now, rate-nothanks, rate-dontagain.
// Dump: rate ({"stars", "panel"}). Dump panels: rate.
#include "layout/plainart.h"
#include "layout/services_widgets.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "platform/dumpregistry.h"
#include "services/ratecontroller.h"

namespace Layout {
// Builds the rate prompt as a hidden modal with RateController on its root, and hands the
// controller the texts, stars, slider and buttons it works with. Presses go to the controller's
// methods through its instance, and the two dump entries read the star count and visibility back
// from it. The build itself only sets the starting state: no full stars, an empty slider and the
// no-thanks button in view.
void BuildRate(PlayScreen& s) {
    using KorvanePlayMobileAds::RateController;
    Modal m = ModalCard("rate", *s.modal, {0, 60}, {1000, 1040}, kGold);
    Object& card = *m.card;
    auto& rate = m.root->AddComponent<RateController>();
    rate.RatePanel = m.root;
    rate.titlegame = &Title("rate-title", card, {0, 410}, {900, 120}, "", 88);
    rate.question = &Label("rate-question", &card, {0, 270}, {960, 80}, "", 32);

    constexpr float kStar = 150, kGap = 170;
    SpriteRef star = Emoji("2b50", kStar);
    for (int i = 0; i < 5; ++i) {
        // Centres the row on the card: x runs -340, -170, 0, 170, 340, leaving 20 between stars
        // 150 wide.
        Vec2 at{(i - 2) * kGap, 90};
        // The empty slot shows where a star goes.
        AddImage(Node("rate-slot-" + std::to_string(i + 1), &card, at, {kStar, kStar}), star, false,
                 Color::Hex(0x120a24, 0.55f));
        // Sits exactly over its slot and is added after it, so showing the star covers the dim
        // one.
        Object& full = Node("rate-star-" + std::to_string(i + 1), &card, at, {kStar, kStar});
        AddImage(full, star);
        full.SetActive(false);
        // Filled left to right, so index 0 is the first star.
        rate.startList.push_back(&full);
    }

    constexpr Vec2 kBar{760, 44};
    Object& slider = Node("rate-slider", &card, {0, -90}, {kBar.x + 40, 110});
    // An invisible raycast target of 800 by 110 around the 760 by 44 bar, so a finger slightly off
    // the bar still catches it.
    AddImage(slider, nullptr, true, Color::Clear());
    AddImage(Node("rate-slider-back", &slider, {0, 0}, kBar),
             PlainArt::RoundedRect(kBar, Color::Hex(0x120a24), 0.5f));
    Image& fill =
        AddImage(Node("rate-slider-fill", &slider, {0, 0}, kBar), PlainArt::RoundedRect(kBar, kGold, 0.5f));
    fill.fillMethod = FillMethod::Horizontal;
    auto& bar = slider.AddComponent<Slider>();
    bar.fill = &fill;
    // Set after the fill is attached, and without notifying, so building the prompt doesn't count
    // as the player choosing a rating.
    bar.SetValueWithoutNotify(0);
    rate.mainSlider = &bar;

    // Looks the controller up at each press instead of capturing it, so a press without one does
    // nothing.
    auto call = [](void (RateController::*fn)()) {
        return [fn] {
            if (RateController::instance) (RateController::instance.get()->*fn)();
        };
    };
    Object& now = TextButton("rate-now", card, {0, -260}, {520, 140}, "RATE NOW!", 58, kGreen,
                             call(&RateController::RateNow));
    // The label is found by name, the button's name plus "-label", so renaming a button means
    // changing its lookup too.
    rate.yesRate = now.FindChild("rate-now-label")->GetComponent<Text>();
    Object& no = TextButton("rate-nothanks", card, {0, -420}, {420, 110}, "NO, THANKS", 44, kGrey,
                            call(&RateController::NoThanks));
    rate.noRate = no.FindChild("rate-nothanks-label")->GetComponent<Text>();
    // Takes the same place as the no-thanks button, so only one of the two should be active at a
    // time.
    Object& again = TextButton("rate-dontagain", card, {0, -420}, {520, 110}, "DON'T ASK AGAIN", 44, kGrey,
                               call(&RateController::DontShowAgain));
    rate.dontAgain = again.FindChild("rate-dontagain-label")->GetComponent<Text>();
    again.SetActive(false);
    m.root->SetActive(false);

    Dump::AddMember("rate", [] {
        RateController* r = RateController::instance.get();
        // Without a controller this reports 0 stars and a closed panel.
        return nlohmann::ordered_json{{"stars", r ? r->_startCount : 0},
                                      {"panel", r && r->RatePanel && r->RatePanel->activeInHierarchy()}};
    });
    Dump::AddPanel("rate", [] {
        RateController* r = RateController::instance.get();
        return r && r->RatePanel && r->RatePanel->activeInHierarchy();
    });
}
}  // namespace Layout
