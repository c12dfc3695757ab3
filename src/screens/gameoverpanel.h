// The game-over panel: the final score, the best score and the level reached, and the game's
// diamond reward, collected with the play button (the level, when above 3) or tripled by a
// rewarded video. Either way the next game starts one second later. A game pays its reward once,
// by one path: taking one disables both buttons.
#pragma once

#include <string>

#include "platform/runtime.h"

class GameoverPanel : public Component {
  public:
    static Ref<GameoverPanel> instance;

    Text* ScoreText = nullptr;
    Text* hightestScoreText = nullptr;
    Text* LevelText = nullptr;
    // The reward object; its first text shows "+ " and the reward.
    Object* DiamonGift = nullptr;
    Object* PlayBTN = nullptr;
    Object* X3diamonBTN = nullptr;
    Object* LeaderboardBTN = nullptr;
    // Set from game over until a new game or a continue clears it.
    bool _lost = false;

    void Awake() override;
    // Fills the panel; the board has shown it, stored the best score and cleared the board.
    void LoadInfomation();
    // The play button: the level in diamonds when above 3, then the next game.
    void Adddiamon();
    // The video button: three times the level after a rewarded video, then the next game.
    void AddX3diamon();
    void Leaderboadactive();
    void Rate();

    // What the gift shows for a level: "+ " and the level above 3, else "+ 0".
    static std::string GiftText(int level);
    // The text of the gift object (the dump).
    std::string giftShown() const;

  private:
    // Pays `v` diamonds with the counter's "+v" and the fly effect, and ends the panel's offers.
    void Pay(int v);
    void EndOffers();
};
