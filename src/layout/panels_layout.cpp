#include "layout/panels_layout.h"

#include "board/gamecontroll.h"
#include "layout/layout.h"
#include "layout/plainart.h"
#include "layout/widgets.h"
#include "screens/continuepanel.h"
#include "screens/lostclock.h"

namespace Layout {

Object& BuildLostClock(Object& canvas) {
    Object& panel = Node("LostClock", &canvas, {0, 470}, {760, 120});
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

LosePanels BuildLosePanels(Object& canvas) {
    LosePanels out;
    // Continue offer.
    Object& cont = Node("continue", &canvas, {0, 0}, {1080, 1920});
    AddImage(cont, SolidSprite({1080, 1920}, Color::Hex(0x120a24, 0.72f)), true);
    auto& offer = cont.AddComponent<ContinuePanel>();
    offer.TimeValue = 15;
    Object& card = Node("continue-card", &cont, {0, 80}, {860, 1000});
    AddImage(card, PlainArt::RoundedRect({860, 1000}, Color::Hex(0x2a1a4a), 0.08f, Color::Hex(0xffc94a), 8));
    RegisterAnimation(card, Anim("continuetable", UiAnimation::Property::Scale, {0.3f, 0.3f, 1}, {1, 1, 1},
                                 0.35f, 0, Ease::OutBack, false));
    Label("continue-title", &card, {0, 390}, {800, 120}, "CONTINUE?", 96).font = "bold";
    offer.ScoreText = &Label("continue-score", &card, {0, 280}, {800, 80}, "Score : 0", 60);
    AddImage(Node("continue-ring", &card, {0, 40}, {340, 340}), PlainArt::Disc(Color::Hex(0x1b1030)));
    Object& circle = Node("CirlerClock", &card, {0, 40}, {320, 320});
    Image& circleImg = AddImage(circle, PlainArt::Disc(Color::Hex(0x48dbfb)));
    circleImg.fillMethod = FillMethod::Radial360;
    offer.CirlerClock = &circle;
    offer.Clocktext = &Label("continue-number", &card, {0, 40}, {300, 200}, "15", 150);
    offer.Clocktext->font = "bold";
    Object& watch = Node("watch", &card, {0, -240}, {520, 140});
    AddImage(watch, PlainArt::RoundedRect({520, 140}, Color::Hex(0x2ecc71), 0.45f), true);
    Label("watch-label", &watch, {0, 0}, {500, 130}, "WATCH VIDEO", 60).font = "bold";
    AddButton(watch, [] {
        if (Gamecontroll::instance) Gamecontroll::instance->DeleteCollum();
    });
    Object& restart = Node("RestartBTN", &card, {0, -400}, {360, 100});
    AddImage(restart, PlainArt::RoundedRect({360, 100}, Color::Hex(0x576574), 0.45f), true);
    Label("restart-label", &restart, {0, 0}, {340, 90}, "NO, THANKS", 46);
    AddButton(restart, [] {
        if (Gamecontroll::instance) Gamecontroll::instance->Restart();
    });
    offer.RestartBTN = &restart;
    cont.SetActive(false);
    out.continuePanel = &cont;

    // Game over (its full content comes with the game-over panel).
    Object& over = Node("gameover", &canvas, {0, 0}, {1080, 1920});
    AddImage(over, SolidSprite({1080, 1920}, Color::Hex(0x120a24, 0.72f)), true);
    auto& panel = over.AddComponent<GameoverPanel>();
    Object& overCard = Node("gameover-card", &over, {0, 80}, {860, 760});
    AddImage(overCard,
             PlainArt::RoundedRect({860, 760}, Color::Hex(0x2a1a4a), 0.08f, Color::Hex(0xff6b6b), 8));
    Label("gameover-title", &overCard, {0, 250}, {800, 120}, "GAME OVER", 96).font = "bold";
    Label("gameover-caption", &overCard, {0, 120}, {800, 70}, "SCORE", 48, Color::Hex(0xd9ccff));
    panel.ScoreText = &Label("gameover-score", &overCard, {0, 20}, {800, 130}, "0", 110);
    panel.ScoreText->font = "bold";
    Object& again = Node("gameover-restart", &overCard, {0, -230}, {460, 140});
    AddImage(again, PlainArt::RoundedRect({460, 140}, Color::Hex(0xffb72b), 0.45f), true);
    Label("gameover-restart-label", &again, {0, 0}, {440, 130}, "PLAY AGAIN", 60).font = "bold";
    AddButton(again, [] {
        if (Gamecontroll::instance) Gamecontroll::instance->Restart();
    });
    over.SetActive(false);
    out.gameOverPanel = &over;
    return out;
}

}  // namespace Layout
