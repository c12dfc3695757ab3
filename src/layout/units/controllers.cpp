// The play screen's controllers without pictures: the stored values, the skills, the sound and the
// ball style (with the decorations it dresses). The stored values come first, so the game
// controller finds them at its creation.
#include "layout/sounds.h"
#include "layout/styles_layout.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "player/datacontroll.h"
#include "skills/itemcontroller.h"
#include "themes/audiocontroll.h"
#include "themes/stylecontroll.h"

namespace Layout {
void BuildControllers(PlayScreen& s) {
    NewObject("DataControll", s.managers).AddComponent<DataControll>();
    NewObject("Itemcontroller", s.managers).AddComponent<Itemcontroller>();

    Object& audioObj = NewObject("AudioControll", s.managers);
    auto& audio = audioObj.AddComponent<AudioControll>();
    audio.Hop = Clip(audioObj, "Hop");
    audio.Len = Clip(audioObj, "Len", 0.7f);
    audio.Draw = Clip(audioObj, "Draw");
    audio.Fail = Clip(audioObj, "Fail");
    audio.Sos = Clip(audioObj, "Sos", 0.8f);
    audio.Sos->loop = true;  // a siren that runs until the countdown ends
    audio.MoveError = Clip(audioObj, "MoveError");
    audio.BallVaCham = Clip(audioObj, "BallVaCham", 0.5f);
    audio.No = Clip(audioObj, "No");
    audio.Demnguoc = Clip(audioObj, "Demnguoc");
    audio.Combo1 = Clip(audioObj, "Combo1");
    audio.Combo2 = Clip(audioObj, "Combo2");
    int track = 0;
    for (auto& clip : Sounds::MusicTracks()) {
        Object& m = NewObject("MusicBG-" + std::to_string(track++), &audioObj);
        auto& src = m.AddComponent<AudioSource>();
        src.clip = clip;
        src.loop = true;
        src.volume = 0.45f;
        audio.MusicBG.push_back(&src);
    }

    auto& style = NewObject("Stylecontroll", s.managers).AddComponent<Stylecontroll>();
    StylesLayout::FillTables(style);
    style.background = s.background;
    StylesLayout::BuildDecorations(style, *s.scenery);
}
}  // namespace Layout
