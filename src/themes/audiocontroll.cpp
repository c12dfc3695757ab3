#include "themes/audiocontroll.h"

Ref<AudioBG> AudioBG::instance;
Ref<AudioControll> AudioControll::instance;

void AudioBG::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    RT().scene.DontDestroyOnLoad(gameObject());
    if (!Music) Music = &gameObject().AddComponent<AudioSource>();
    Music->loop = true;
}

void AudioControll::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
}

void AudioControll::Start() {
    ChangeMusic();
    AudioSource* music = AudioBG::instance ? AudioBG::instance->Music : nullptr;
    if (MusicOn() && music && !music->IsPlaying()) music->Play();
}

void AudioControll::ChangeMusic() {
    if (MusicBG.empty() || !AudioBG::instance || !AudioBG::instance->Music) return;
    AudioSource* pick = MusicBG[static_cast<size_t>(Rand().Range(0, static_cast<int>(MusicBG.size())))];
    AudioSource* music = AudioBG::instance->Music;
    // The holder keeps one player; choosing a track gives it the track's clip.
    if (music->clip != pick->clip) {
        bool playing = music->IsPlaying();
        music->clip = pick->clip;
        music->volume = pick->volume;
        if (playing) music->Play();
    }
}

void AudioControll::ChangeMusicContinue() {
    if (AudioBG::instance && AudioBG::instance->Music) AudioBG::instance->Music->Stop();
    ChangeMusic();
    if (MusicOn() && AudioBG::instance && AudioBG::instance->Music) AudioBG::instance->Music->Play();
}

void AudioControll::PlayEffect(AudioSource* AudioControll::*clip) {
    if (!instance || !instance->SoundOn()) return;
    if (AudioSource* s = instance.get()->*clip) s->Play();
}
