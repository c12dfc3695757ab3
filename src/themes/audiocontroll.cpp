/*
 * Turns the board's sound requests into effect clips and keeps the background track going. A
 * request travels from the `sound` event through ClipOf, which names a source, to PlayEffect,
 * which plays it if the stored sound switch is on. The tracks in MusicBG only lend their clip and
 * volume to the single player held by AudioBG; that player outlives the play screen, so a new
 * AudioControll may find it already playing and must not start it twice.
 */
#include "themes/audiocontroll.h"

#include "board/boardevents.h"

Ref<AudioBG> AudioBG::instance;
Ref<AudioControll> AudioControll::instance;

void AudioBG::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    RT().scene.DontDestroyOnLoad(gameObject());
    if (!Music) Music = &gameObject().AddComponent<AudioSource>();
    Music->loop = true;
}

void AudioControll::Awake() {
    // Only the holder that claims the instance connects; a duplicate leaves here, so no request is
    // answered twice.
    if (!ClaimSingleInstance(instance, *this)) return;
    BoardEvents& ev = BoardEvents::Get();
    ev.sound.Connect(*this, [](BoardSound s) { PlayEffect(ClipOf(s)); });
    // The first launch starts with sound and music on.
    ev.firstLaunch.Connect(*this, [this] {
        // The switches are stored before MusicOn is asked, since any text but "true" counts as
        // off.
        musicvalue(True);
        soundvalue(True);
        AudioSource* music = AudioBG::instance ? AudioBG::instance->Music : nullptr;
        if (MusicOn() && music && !music->IsPlaying()) music->Play();
    });
    ev.continued.Connect(*this, [this] { ChangeMusicContinue(); });
}

void AudioControll::Start() {
    // Picks the clip first, so a silent player starts with the new track; one already playing is
    // restarted by ChangeMusic itself.
    ChangeMusic();
    AudioSource* music = AudioBG::instance ? AudioBG::instance->Music : nullptr;
    if (MusicOn() && music && !music->IsPlaying()) music->Play();
}

void AudioControll::ChangeMusic() {
    if (MusicBG.empty() || !AudioBG::instance || !AudioBG::instance->Music) return;
    // Relies on Range leaving out its upper end: three tracks give an index of 0 to 2.
    AudioSource* pick = MusicBG[static_cast<size_t>(Rand().Range(0, static_cast<int>(MusicBG.size())))];
    AudioSource* music = AudioBG::instance->Music;
    // The holder keeps one player; choosing a track gives it the track's clip.
    if (music->clip != pick->clip) {
        // Read before the clip changes, so a player silenced by the music switch stays silent.
        bool playing = music->IsPlaying();
        music->clip = pick->clip;
        music->volume = pick->volume;
        if (playing) music->Play();
    }
}

void AudioControll::ChangeMusicContinue() {
    // Stopped first, so ChangeMusic finds a silent player and starts nothing; the switch alone
    // then decides about the one Play below.
    if (AudioBG::instance && AudioBG::instance->Music) AudioBG::instance->Music->Stop();
    ChangeMusic();
    if (MusicOn() && AudioBG::instance && AudioBG::instance->Music) AudioBG::instance->Music->Play();
}

void AudioControll::SirenFollowsSwitch() {
    if (!Sos) return;
    if (!SoundOn())
        Sos->Stop();
    else if (BoardEvents::Get().countdownShown.Any() && !Sos->IsPlaying())
        Sos->Play();
}

// Gives a pointer to a member instead of a source, so it needs no instance; PlayEffect looks the
// source up when it plays.
AudioSource* AudioControll::*AudioControll::ClipOf(BoardSound s) {
    switch (s) {
        case BoardSound::Hop:
            return &AudioControll::Hop;
        case BoardSound::Len:
            return &AudioControll::Len;
        case BoardSound::Draw:
            return &AudioControll::Draw;
        case BoardSound::Fail:
            return &AudioControll::Fail;
        case BoardSound::MoveError:
            return &AudioControll::MoveError;
        case BoardSound::BallVaCham:
            return &AudioControll::BallVaCham;
        case BoardSound::No:
            return &AudioControll::No;
        case BoardSound::Combo1:
            return &AudioControll::Combo1;
        case BoardSound::Combo2:
            return &AudioControll::Combo2;
    }
    return &AudioControll::No;
}

void AudioControll::PlayEffect(AudioSource* AudioControll::*clip) {
    if (!instance || !instance->SoundOn()) return;
    // An effect with no source assigned is skipped silently.
    if (AudioSource* s = instance.get()->*clip) s->Play();
}
