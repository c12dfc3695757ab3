// What the board announces and what it asks. The board knows no panel, effect or sound: it says
// what happened here, and the panels, the information bar, the fly effect and the audio subscribe
// (in their Awake, so the order of the screen's objects does not matter). The few things the board
// must know about what covers it (is the pause menu open, is the countdown on screen) are questions
// that the part which knows answers.
#pragma once

#include "board/ballskin.h"
#include "platform/signal.h"

// The effect clips the board plays; the audio maps them to its own clips and sound switch.
enum class BoardSound { Hop, Len, Draw, Fail, MoveError, BallVaCham, No, Combo1, Combo2 };

struct BoardEvents {
    // The one hub; subscriptions end with their owners, so each play screen brings its own.
    static BoardEvents& Get();

    // ---- the game's flow ----
    // First launch of the app, before the opening board is dealt.
    Signal<> firstLaunch;
    // The first launch's opening board is on the columns.
    Signal<> openingBoardDealt;
    // The app went to the background: the pause menu opens.
    Signal<> pauseMenuRequested;
    // The resume control asks play to go on: the pause menu closes.
    Signal<> resumeRequested;
    // A restart is under way; the play screen reloads next.
    Signal<> restarting;

    // ---- scoring ----
    Signal<int> scoreChanged;  // the score
    Signal<> bestScoreChanged;
    Signal<> levelChanged;
    // A new highest number of 7 or more: the number and whether it pays the gift.
    Signal<int, bool> newHighest;
    // A falling chain of three or more paid a diamond.
    Signal<> chainPaid;

    // ---- losing ----
    // A full column arms the countdown: it appears after `delay` and counts `seconds`.
    Signal<float, int> countdownArmed;
    // No column is full any more.
    Signal<> countdownCancelled;
    // The countdown stops where it stands (pause menu, congratulation) ...
    Signal<> countdownPaused;
    // ... and goes on with this many seconds.
    Signal<int> countdownResumed;
    // The countdown ran out the first time in this game.
    Signal<> continueOffered;
    // A watched video bought the continue: the top rows are being cleared.
    Signal<> continued;
    // The countdown ran out again: the game is over (the board is already cleared).
    Signal<> gameOver;
    // The congratulation's flow ended (its continue, or the board's own close).
    Signal<> congratulationClosed;
    // The game's values were reset without a reload (a theme applied after a lost game).
    Signal<> gameReset;
    // A rewarded video paid out (the continue, a panel's reward): the video themes count it.
    Signal<> rewardedVideoPaid;
    // The congratulation for this number closed: the tutorial checks whether it unlocks a skill.
    Signal<int> unlockCheck;

    Signal<BoardSound> sound;
    // A drop onto another column than the lifted ball's own was refused (the vibration's moment).
    Signal<> moveRefused;

    // ---- questions ----
    Gate pauseMenuOpen;     // the pause menu is open
    Gate pauseMenuShowing;  // it has been asked to open (a deal waits for it to close)
    Gate leaderboardShown;  // the leaderboard view covers the pause menu
    Gate itemOfferShown;    // the skill 3 offer holds the countdown until it closes
    Gate shopOpen;
    Gate countdownShown;   // the countdown's clock is on screen
    Gate countdownActive;  // the countdown is up, its clock shown or about to be
    Gate congratulationShown;
    Gate gameLost;  // the game-over panel is up
    // Balls a skill is taking away still stand solid in a column: new balls would land on them.
    Gate removedBallsStanding;
    Query<int> countdownLeft;  // whole seconds the countdown has left
    Query<const BallSkin*> skin;
};
