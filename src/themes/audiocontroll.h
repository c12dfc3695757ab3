// The sound holders: effect clips and the two stored switches (AudioControll, per play screen),
// and the background track that survives screen loads (AudioBG).
#pragma once

#include <string>
#include <vector>

#include "platform/runtime.h"

enum class BoardSound;

class AudioBG : public Component {
  public:
    static Ref<AudioBG> instance;
    AudioSource* Music = nullptr;
    void Awake() override;
};

class AudioControll : public Component {
  public:
    static Ref<AudioControll> instance;

    AudioSource* Hop = nullptr;
    AudioSource* Len = nullptr;
    AudioSource* Draw = nullptr;
    AudioSource* Fail = nullptr;
    AudioSource* Sos = nullptr;
    AudioSource* MoveError = nullptr;
    AudioSource* BallVaCham = nullptr;
    AudioSource* No = nullptr;
    AudioSource* Demnguoc = nullptr;
    AudioSource* Combo1 = nullptr;
    AudioSource* Combo2 = nullptr;
    std::vector<AudioSource*> MusicBG;
    std::string True = "true";
    std::string False = "false";

    std::string soundvalue() const { return Prefs::GetString("soundvalue"); }
    void soundvalue(const std::string& v) { Prefs::SetString("soundvalue", v); }
    std::string musicvalue() const { return Prefs::GetString("musicvalue"); }
    void musicvalue(const std::string& v) { Prefs::SetString("musicvalue", v); }

    void Awake() override;
    void Start() override;
    void ChangeMusic();
    void ChangeMusicContinue();

    bool SoundOn() const { return soundvalue() == True; }
    bool MusicOn() const { return musicvalue() == True; }
    // The countdown's siren loops until the countdown ends, so it follows the sound switch at once:
    // quiet when sound goes off, back when it comes on while the countdown shows.
    void SirenFollowsSwitch();
    // Plays `clip` when sound is on (every effect of the game goes through here).
    static void PlayEffect(AudioSource* AudioControll::*clip);
    // The clip that plays a sound the board asks for.
    static AudioSource* AudioControll::*ClipOf(BoardSound s);
};
