#!/usr/bin/env bash
# Makes editors/screenshot.png, the README's picture of an editor with the packages: Neovim in
# a tmux pane with the Vim package and kastrel-lsp from build/, on a short source with two
# mistakes; the pane is captured with its colours, turned into HTML by aha and photographed by
# headless Chromium. Run from the top of the tree after building: editors/screenshot.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
.ci/install tmux aha neovim chromium

work=$(mktemp -d)
session=kastrel-screenshot-$$
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"' EXIT
cat >"$work/macros.txt" <<'SOURCE'
; Everyday macros for the palmtop, compiled with kastrel.

; Fn+F1 opens the appointment book and jumps to today.
{Fn+F1}="Today in the appointment book",{APPT}{Ctrl+Home}

; Fn+F2 types a signature block; a line end is the key name {ENTER}.
{Fn+F2}="Signature",Best regards,{ENTER}{ENTER}Jo Walker; Field Service{Entr}

; Fn+F4 selects the current line: keys with one modifier share one bracket.
{Fn+F4}="Select line",{Home}{Shift + End}{Shift+Right}

; Fn+F6 opens the phone book and then runs Fn+F2 of the macro file WORK.MAC.
{Fn+F6}="Phone book, then work macros",{PHONE}{<WORK.MAC>Fn+F2}
SOURCE
cat >"$work/init.lua" <<INIT
vim.opt.runtimepath:prepend("$root/editors/vim")
vim.cmd("filetype plugin on | syntax on | set number noswapfile termguicolors laststatus=2")
vim.g.kastrel_lsp_cmd = "$root/build/lsp/kastrel-lsp"
vim.cmd("hi NormalFloat guibg=#2a2a3a guifg=#e0e0e0")
INIT
tmux new-session -d -s "$session" -x 110 -y 20 "cd $work && nvim -u $work/init.lua -i NONE macros.txt"
sleep 3
tmux send-keys -t "$session" '7G' '$' 'h' ':lua vim.diagnostic.open_float()' Enter
sleep 1
tmux capture-pane -t "$session" -e -p >"$work/screen.ansi"
aha --black --title "Neovim with kastrel-lsp" <"$work/screen.ansi" >"$work/screen.html"
sed -i 's|<pre>|<pre style="font: 15px/1.25 monospace; margin: 8px">|' "$work/screen.html"
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1030,420 \
    --screenshot="$root/editors/screenshot.png" "file://$work/screen.html" 2>/dev/null
echo "editors/screenshot.png: $(stat -c %s editors/screenshot.png) bytes"
