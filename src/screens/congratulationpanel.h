// The congratulation for a new highest number of 7 or more. A gift of diamonds comes with it when
// the number is a multiple of 5 or the board jumped over one; it is paid the moment the panel
// opens and grows by 5 with every gift of a game. A rewarded video adds twice the grown gift.
// Closing runs the board check again and the tutorial's unlock check for the number.
#pragma once

#include "platform/runtime.h"

class CongratulationPanel : public Component {
  public:
    static Ref<CongratulationPanel> instance;
    static constexpr const char* kGiftKey = "diamonreward";
    static constexpr int kFirstGift = 5;

    // The next gift, stored so it survives a closed app within a game; 5 when absent.
    static int diamonvalue();
    static void diamonvalue(int v);

    Text* ScoreText = nullptr;
    // The gift object; its first text shows "+ " and the gift.
    Object* DiamonGift = nullptr;
    // The button without a gift; the video and decline buttons come only with a gift. Buttons that
    // do not apply are scaled to zero; the opening animations bring them back.
    Object* ContinueBTN = nullptr;
    Object* ContinueX3BTN = nullptr;
    Object* NothanskBTN = nullptr;
    Object* Particles = nullptr;
    // The opening animations have run and the panel has not been closed since.
    bool _active = false;
    // The number the panel was last opened for.
    int _valuechecktut = 0;

    void Awake() override;
    // Fills and opens the panel for the new number `value`; `cochiahetcho5`: the board passed a
    // multiple of 5 on its way from the previous congratulated number.
    void LoadInfomation(int value, bool cochiahetcho5);
    // The panel's own closing step; the board's continue path hides it afterwards.
    void OffCongraction();
    void RewardItem();
    // The rewarded video: twice the stored gift, then the panel closes.
    void X3diamongift();

    static bool HasGift(int value, bool cochiahetcho5) { return value % 5 == 0 || cochiahetcho5; }
    bool giftShown() const;
    std::string giftText() const;

  private:
    enum class Buttons { None, Plain, Gift };
    void ShowButtons(Buttons kind);
    Buttons shown_ = Buttons::None;  // which buttons the opening animation brought
};
