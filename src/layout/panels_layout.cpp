#include "layout/panels_layout.h"

#include "layout/layout.h"
#include "layout/plainart.h"
#include "layout/widgets.h"
#include "screens/lostclock.h"

namespace Layout {

Object& BuildLostClock(Object& parent) {
    Object& panel = Node("LostClock", &parent, {0, 470}, {760, 120});
    Image& back = AddImage(panel, PlainArt::RoundedRect({760, 120}, Color::White(), 0.5f));
    auto& clock = panel.AddComponent<LostClock>();
    clock.background = &back;
    Object& clockObj = Node("Clockojb", &panel, {0, 0}, {760, 120});
    AddImage(Node("clock-track", &clockObj, {50, 0}, {560, 36}),
             PlainArt::RoundedRect({560, 36}, Color::Hex(0x000000, 0.35f), 0.5f));
    Object& fillObj = Node("clock-fill", &clockObj, {50, 0}, {560, 36});
    Image& fill = AddImage(fillObj, PlainArt::RoundedRect({560, 36}, Color::Hex(0xff5e57), 0.5f));
    fill.fillMethod = FillMethod::Horizontal;
    auto& slider = fillObj.AddComponent<Slider>();
    slider.fill = &fill;
    clock.Clock = &slider;
    // The first text of the panel is the number.
    Object& number = Node("clock-number", &clockObj, {-300, 0}, {120, 110});
    Text& t = AddText(number, "10", 84);
    t.font = "bold";
    clock.TimeText = &t;
    clockObj.SetActive(false);
    clock.Clockojb = &clockObj;
    Object& sos = Node("SOS", &panel, {360, 40}, {90, 90});
    AddImage(sos, PlainArt::Disc(Color::Hex(0xff3838)));
    Label("sos-mark", &sos, {0, 0}, {90, 90}, "!", 70).font = "bold";
    sos.SetActive(false);
    clock.SOS = &sos;
    return panel;
}

}  // namespace Layout
