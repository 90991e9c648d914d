#!/usr/bin/env bash
# Installing: cmake --install into a temporary prefix puts the programs, the
# demo game, the desktop entry and its icon in place; the installed velunar,
# with no --game and nothing in the registry, offers the installed demo and
# plays it (OK) or ends (Cancel). The desktop entry validates, and a window
# under Xvfb shows its icon and name (screenshot kept as desktop-entry.png in
# the scratch folder; E2E_KEEP keeps it for a look).
source "$(dirname "$0")/lib/common.bash"
LIB="$(dirname "$0")/lib"
P="$SCRATCH/prefix"
rc=0
cmake --install "$BUILD_DIR" --prefix "$P" > "$SCRATCH/install.txt" 2>&1 || rc=$?
expect_eq "$rc" 0 "cmake --install"
[ "$rc" -eq 0 ] || sed 's/^/    /' "$SCRATCH/install.txt" | tail -20
ICON="$P/share/icons/hicolor/256x256/apps/velunar.png"
DESKTOP="$P/share/applications/velunar.desktop"
for f in bin/velunar bin/arctool bin/fixtool; do
  [ -x "$P/$f" ] && pass || fail "$f is not installed"
done
for a in Script Pict Pict2 Bgm Se Voice; do
  cmp -s "$P/share/velunar/demo/$a.arc" "$BUILD_DIR/demo/$a.arc" && pass || fail "demo $a.arc not installed"
done
[ -f "$P/share/velunar/demo/Movie/velunar_OP.mpg" ] && pass || fail "the demo's movie is not installed"
[ ! -e "$P/share/velunar/demo/sys" ] && [ ! -e "$P/share/velunar/demo/save" ] && pass ||
  fail "the build tree's player files were installed with the demo"
[ -f "$DESKTOP" ] && pass || fail "no desktop entry"
size=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(33); print("%dx%d" % struct.unpack(">II", d[16:24]) if d[:8]==b"\x89PNG\r\n\x1a\n" else "not a PNG")' "$ICON" 2>&1 || true)
expect_eq "$size" 256x256 "the icon is a 256 x 256 PNG"
if command -v desktop-file-validate > /dev/null; then
  rc=0; desktop-file-validate "$DESKTOP" > "$SCRATCH/validate.txt" 2>&1 || rc=$?
  expect_eq "$rc:$(cat "$SCRATCH/validate.txt")" "0:" "desktop-file-validate"
else
  fail "desktop-file-validate is missing (tools/install-deps.sh installs desktop-file-utils)"
fi

# The installed program, no --game, an empty registry: the demo is offered.
rc=0
"$P/bin/velunar" --help > "$SCRATCH/help.txt" 2>&1 || rc=$?
expect_eq "$rc" 0 "--help"
rc=0
"$P/bin/velunar" --version > "$SCRATCH/version.txt" 2>&1 || rc=$?
expect_eq "$rc" 0 "--version"
for lib in SDL FreeType fontconfig vorbis mpg123 sndfile libavformat libavcodec libavutil libswscale libswresample "Dear ImGui"; do
  expect_line "$SCRATCH/version.txt" "^$lib [0-9A-Za-z]" "--version names $lib"
done

printf '60 key RETURN\n100 key RETURN\n140 key RETURN\n' > "$SCRATCH/in.txt"
rc=0
"$P/bin/velunar" --headless --virtual-clock --seed 1 --start main.txt --input "$SCRATCH/in.txt" \
  --quit-after 200 --trace "$SCRATCH/t.txt" > /dev/null 2> "$SCRATCH/err.txt" || rc=$?
expect_eq "$rc" 0 "the installed program plays the demo"
DEMO=$(cd "$P/share/velunar/demo" && pwd -P)
expect_line "$SCRATCH/t.txt" "^F0 MSGBOX 『ヴェルナール』 \| 『ヴェルナール』がインストールされていません。\\\\n一緒にインストールされたデモ（$DEMO/）を起動しますか？ -> OK$" "the installed demo is offered"
expect_line "$SCRATCH/t.txt" '^F[0-9]+ SCRIPT main\.txt' "the demo's script runs"
expect_line "$SCRATCH/t.txt" '^F[0-9]+ PAGE ' "the demo shows its pages"
[ -f "$DEMO/sys/system.dat" ] && pass || fail "the demo's system data was not written"

printf '0 answer cancel\n' > "$SCRATCH/cancel.txt"
rc=0
"$P/bin/velunar" --headless --virtual-clock --input "$SCRATCH/cancel.txt" --quit-after 50 \
  --trace "$SCRATCH/t-cancel.txt" > /dev/null 2>&1 || rc=$?
expect_eq "$rc" 1 "Cancel: nothing to play"
expect_line "$SCRATCH/t-cancel.txt" 'MSGBOX .*デモ.*-> CANCEL$' "Cancel answers the offer"
expect_no_line "$SCRATCH/t-cancel.txt" ' SCRIPT ' "Cancel plays nothing"

# The desktop entry's icon and name in a real window: a small Tk window reads
# the entry, shows the icon it names and the names, and takes a screenshot of
# the screen; the icon's opaque middle must be there pixel for pixel.
if ! python3 -c 'import tkinter' 2> /dev/null || ! command -v xwd > /dev/null; then
  fail "python3-tk or xwd is missing (tools/install-deps.sh installs python3-tk and x11-apps)"
elif start_xvfb; then
  rc=0
  timeout 60 python3 - "$DESKTOP" "$P/share/icons" "$SCRATCH/desktop-entry.png" > "$SCRATCH/viewer.txt" 2>&1 <<'PY' || rc=$?
import configparser, os, subprocess, sys, tkinter
desktop, icons, shot = sys.argv[1:4]
entry = configparser.RawConfigParser(strict=False)
entry.optionxform = str
entry.read(desktop, encoding="utf-8")
e = entry["Desktop Entry"]
icon = os.path.join(icons, "hicolor", "256x256", "apps", e["Icon"] + ".png")
root = tkinter.Tk()
root.geometry("900x300+0+0")
canvas = tkinter.Canvas(root, width=900, height=300, bg="#f0f0f0", highlightthickness=0, bd=0)
canvas.pack()
picture = tkinter.PhotoImage(file=icon)
canvas.create_image(20, 20, anchor="nw", image=picture)
canvas.create_text(300, 90, anchor="w", text=e["Name"], font=("DejaVu Sans", 28, "bold"))
canvas.create_text(300, 150, anchor="w", text=e.get("Name[ja]", ""), font=("IPAGothic", 24))
canvas.create_text(300, 210, anchor="w", text=e.get("Comment", ""), font=("DejaVu Sans", 10))
def grab():
    root.update()
    with open(shot, "wb") as out:
        xwd = subprocess.Popen(["xwd", "-root", "-silent"], stdout=subprocess.PIPE)
        pnm = subprocess.Popen(["xwdtopnm"], stdin=xwd.stdout, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        subprocess.run(["pnmtopng"], stdin=pnm.stdout, stdout=out, stderr=subprocess.DEVNULL, check=True)
    root.destroy()
root.after(800, grab)
root.mainloop()
PY
  stop_xvfb
  expect_eq "$rc" 0 "the desktop entry viewer ran"
  [ "$rc" -eq 0 ] || sed 's/^/    /' "$SCRATCH/viewer.txt"
  PYTHONPATH="$LIB" python3 - "$SCRATCH/desktop-entry.png" "$ICON" <<'PY' || fail "the screenshot does not show the icon"
import sys
from pixels import read_png
sw, sh, shot = read_png(sys.argv[1])
iw, ih, icon = read_png(sys.argv[2])
bad = sum(1 for y in range(64, 192) for x in range(64, 192) if shot[20 + y][20 + x] != icon[y][x])
print("screenshot %dx%d, icon pixels differing in the middle: %d" % (sw, sh, bad))
sys.exit(0 if bad == 0 else 1)
PY
else
  fail "no X server for the desktop entry's window"
fi
finish
