# The player behind scripts/play-screens: taps the 540x960 window (canvas units halved, y down from
# the centre), tells the panels apart by their cards' border colours, and keeps the moments worth
# looking at. Moves cycle over the columns with a deal every third move, until the game is over.
import os
import struct
import subprocess
import sys
import time

OUT = sys.argv[1]
os.makedirs(OUT, exist_ok=True)
RED, GOLD, CARD = (0xFF, 0x6B, 0x6B), (0xFF, 0xC9, 0x4A), (0x2A, 0x1A, 0x4A)
COLUMNS = [(60, 545), (165, 545), (270, 545), (375, 545), (480, 545)]
DEAL, AD_CLOSE = (270, 865), (490, 50)
CONGRAT_CONTINUE, CONGRAT_NOTHANKS = (270, 505), (270, 602)
WATCH, GAMEOVER_COLLECT = (270, 530), (270, 630)


def grab():
    return subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=True).stdout


def pixel(frame, x, y):
    header = struct.unpack(">25I", frame[:100])
    size, bits, line, colours = header[0], header[11], header[12], header[19]
    i = size + colours * 12 + y * line + x * (bits // 8)
    return frame[i + 2], frame[i + 1], frame[i]


def near(c, ref, tol=40):
    return all(abs(a - b) <= tol for a, b in zip(c, ref))


def state(f):
    if near(pixel(f, 46, 450), RED) and near(pixel(f, 494, 450), RED) and near(pixel(f, 270, 156), RED):
        return "gameover"
    if near(pixel(f, 56, 430), GOLD) and near(pixel(f, 230, 340), GOLD, 60):
        return "congratulation"
    if near(pixel(f, 56, 460), GOLD) and near(pixel(f, 270, 181), GOLD):
        return "continue"
    return "play"


def click(point):
    subprocess.run(["xdotool", "mousemove", str(point[0]), str(point[1]), "click", "1"], check=True)


def shot(name, frame=None):
    frame = frame or grab()
    subprocess.run(["convert", "xwd:-", "png:" + os.path.join(OUT, name + ".png")], input=frame, check=True)
    print("shot", name, flush=True)


time.sleep(5)
shot("01-first-deal")
seen, moves, start = set(), 0, time.time()
while time.time() - start < 240:
    s = state(grab())
    if s == "congratulation":
        time.sleep(0.8)  # its buttons grow in
        f = grab()
        gift = not near(pixel(f, 215, 440), CARD, 30)
        name = "03-congratulation-gift" if gift else "04-congratulation"
        if name not in seen:
            shot(name, f)
            seen.add(name)
        click(CONGRAT_NOTHANKS if gift else CONGRAT_CONTINUE)
        time.sleep(1.5)
        continue
    if s == "continue":
        time.sleep(0.8)
        shot("05-continue-offer")
        click(WATCH)
        time.sleep(1.0)
        shot("06-rewarded-video")
        time.sleep(5.0)  # watched to its end
        click(AD_CLOSE)
        time.sleep(1.5)
        shot("07-continued")
        continue
    if s == "gameover":
        time.sleep(1.0)
        shot("08-game-over")
        click(GAMEOVER_COLLECT)
        time.sleep(0.35)
        shot("09-collect")
        time.sleep(3.5)
        shot("10-next-game")
        sys.exit(0)
    if moves == 6:
        shot("02-play")
    a, b = moves % 5, (moves * 3 + 2) % 5
    if a == b:
        b = (b + 1) % 5
    click(COLUMNS[a])
    time.sleep(0.35)
    click(COLUMNS[b])
    time.sleep(1.0)
    moves += 1
    if moves % 3 == 0:
        click(DEAL)
        time.sleep(2.4)
        click(AD_CLOSE)  # an interstitial, if one came; the top bar has nothing there otherwise
        time.sleep(0.6)
print("play-screens: the game did not end in time", file=sys.stderr)
sys.exit(1)
