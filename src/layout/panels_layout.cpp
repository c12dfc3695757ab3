/*
 * Builds the lose countdown as a panel holding a clock group, with bar and number, and a separate
 * SOS mark. LostClock sits on the panel and receives pointers to the parts it works with. Both
 * groups start inactive while the panel object itself is left active.
 */
#include "layout/panels_layout.h"

#include "layout/layout.h"
#include "layout/plainart.h"
#include "layout/widgets.h"
#include "screens/lostclock.h"

namespace Layout {

Object& BuildLostClock(Object& parent) {
    Object& panel = Node("LostClock", &parent, kCountdownPlace, kCountdownSize);
    Image& back = AddImage(panel, PlainArt::RoundedRect(kCountdownSize, Color::White(), 0.5f));
    auto& clock = panel.AddComponent<LostClock>();
    clock.background = &back;
    Object& clockObj = Node("Clockojb", &panel, {0, 0}, kCountdownSize);
    AddImage(Node("clock-track", &clockObj, {20, 0}, {220, 24}),
             PlainArt::RoundedRect({220, 24}, Color::Hex(0x000000, 0.35f), 0.5f));
    // Same place and size as the track, and added after it, so the track shows wherever the fill
    // is cut away.
    Object& fillObj = Node("clock-fill", &clockObj, {20, 0}, {220, 24});
    Image& fill = AddImage(fillObj, PlainArt::RoundedRect({220, 24}, Color::Hex(0xff5e57), 0.5f));
    fill.fillMethod = FillMethod::Horizontal;
    auto& slider = fillObj.AddComponent<Slider>();
    slider.fill = &fill;
    slider.interactable = false;  // it shows the time; it takes no taps
    clock.Clock = &slider;
    // The first text of the panel is the number.
    Object& number = Node("clock-number", &clockObj, {-140, 0}, {90, 66});
    // Centred at -140 and 90 wide, the number ends at -95, just left of the bar, which runs from
    // -90 to 130.
    Text& t = AddText(number, "10", 52);
    t.font = "bold";
    clock.TimeText = &t;
    clockObj.SetActive(false);
    clock.Clockojb = &clockObj;
    // A child of the panel and not of the clock group, so it can be shown without the bar and
    // number.
    Object& sos = Node("SOS", &panel, {165, 0}, {56, 56});
    AddImage(sos, PlainArt::Disc(Color::Hex(0xff3838)));
    Label("sos-mark", &sos, {0, 0}, {56, 56}, "!", 44).font = "bold";
    sos.SetActive(false);
    clock.SOS = &sos;
    return panel;
}

}  // namespace Layout
