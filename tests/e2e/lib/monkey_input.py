#!/usr/bin/env python3
"""Writes a random scripted-input file for velunar's --input option.

usage: monkey_input.py --seed N [--frames 5000] [--out FILE] [--quit-ok-share 0.1]

The same seed always gives the same file. The events are a player gone wild:
left and right clicks, presses and drags anywhere in the 800 x 600 client
area, pointer moves, the keys the game and the application react to, Ctrl
held for a while (skip), the wheel both ways, menu commands and the window's
close command. Every question that may end the program (F1, close, the exit
command) is preceded by its answer, mostly "cancel" so that a run is not cut
short, sometimes "ok"; further answers are sprinkled in for boxes shown for
other reasons. Now and then the save or load screen is opened and a row
clicked, with "ok" waiting for the overwrite or load question alone.
"""
import argparse
import random
import sys

WIDTH, HEIGHT = 800, 600

# Keys pressed (down and up) on their own; CONTROL is held separately.
KEYS = ["RETURN", "RETURN", "RETURN", "SPACE", "ESCAPE", "PRIOR", "NEXT", "UP", "DOWN",
        "LEFT", "RIGHT", "F2", "F4", "F5", "F6", "F7", "F8", "F9", "F3", "F10", "F11", "F12",
        "TAB", "A", "S", "1"]
# Menu commands: save, load, title, system, version. Exit is a question (below).
MENUS = [40102, 40103, 40088, 40121, 40046]
QUIT_OK_SHARE = 0.1


def point(rng):
    # Mostly anywhere; sometimes the edges and corners, where hit tests and
    # clipping go wrong, and sometimes just outside the client area.
    r = rng.random()
    if r < 0.8:
        return rng.randrange(WIDTH), rng.randrange(HEIGHT)
    if r < 0.95:
        return rng.choice([0, 1, WIDTH - 2, WIDTH - 1]), rng.choice([0, 1, HEIGHT - 2, HEIGHT - 1])
    return rng.randint(-20, WIDTH + 20), rng.randint(-20, HEIGHT + 20)


def generate(seed, frames, quit_ok_share=QUIT_OK_SHARE):
    rng = random.Random(seed)
    lines = [f"# monkey input, seed {seed}, {frames} frames"]
    ctrl_release = None  # frame at which a held Ctrl is let go
    button_release = None  # frame at which a held left button is let go
    frame = 0
    while True:
        # Usually a few frames apart (the game takes one message per frame);
        # now and then a pause long enough for reveals, transitions and auto
        # mode to run on their own.
        gap = rng.choice([1, 1, 2, 2, 3, 4, 5, 6, 8]) if rng.random() < 0.9 else rng.randint(15, 90)
        frame += gap
        if frame >= frames:
            break
        if ctrl_release is not None and frame >= ctrl_release:
            lines.append(f"{frame} keyup CONTROL")
            ctrl_release = None
            continue
        if button_release is not None and frame >= button_release:
            x, y = point(rng)
            lines.append(f"{frame} up {x} {y}")
            button_release = None
            continue
        r = rng.random()
        if r < 0.30:
            x, y = point(rng)
            lines.append(f"{frame} click {x} {y}")
        elif r < 0.40:
            x, y = point(rng)
            lines.append(f"{frame} move {x} {y}")
        elif r < 0.47:
            x, y = point(rng)
            lines.append(f"{frame} rclick {x} {y}")
        elif r < 0.50:
            x, y = point(rng)
            lines.append(f"{frame} mclick {x} {y}")
        elif r < 0.53 and button_release is None:
            x, y = point(rng)
            lines.append(f"{frame} down {x} {y}")
            button_release = frame + rng.randint(1, 40)
        elif r < 0.75:
            lines.append(f"{frame} key {rng.choice(KEYS)}")
        elif r < 0.79 and ctrl_release is None:
            lines.append(f"{frame} keydown CONTROL")
            ctrl_release = frame + rng.randint(5, 150)
        elif r < 0.85:
            n = rng.choice([1, 1, 1, -1, -1, -1, 2, -2, 5, -5])
            lines.append(f"{frame} wheel {n}")
        elif r < 0.88:
            lines.append(f"{frame} menu {rng.choice(MENUS)}")
        elif r < 0.93:
            answer = "ok" if rng.random() < quit_ok_share else "cancel"
            lines.append(f"{frame} answer {answer}")
            lines.append(f"{frame} {rng.choice(['key F1', 'close', 'menu 40047'])}")
        elif r < 0.95:
            # The save or load screen, then a click on a row a little later;
            # the question that click may raise is answered OK by its text
            # (an answer for a text is left alone by every other box).
            load = rng.random() < 0.5
            question = "ロードしますか" if load else "上書きしますか"
            lines.append(f"{frame} answer ok {question}")
            lines.append(f"{frame} menu {40103 if load else 40102}")
            lines.append(f"{frame + rng.randint(20, 60)} click {rng.randrange(40, 760)} "
                         f"{rng.randrange(40, 560)}")
        else:
            # Answers queue up and are taken in order by whatever box comes
            # next, so these too are mostly "cancel".
            answer = "ok" if rng.random() < quit_ok_share / 2 else "cancel"
            lines.append(f"{frame} answer {answer}")
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--seed", type=int, required=True)
    ap.add_argument("--frames", type=int, default=5000)
    ap.add_argument("--out", default="-")
    ap.add_argument("--quit-ok-share", type=float, default=QUIT_OK_SHARE,
                    help="share of quit questions answered OK (0: the program is never quit)")
    args = ap.parse_args()
    text = generate(args.seed, args.frames, args.quit_ok_share)
    if args.out == "-":
        sys.stdout.write(text)
    else:
        with open(args.out, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
