#!/bin/sh
# Starts the proceedings menu from the disc's own folder: the program finds its
# click sound as ./sons/Fx0003.wav, relative to the current directory. Where it cannot
# start at all (126, 127: not runnable, or a library such as GTK 3 missing), the disc's
# home page opens in the web browser, and the reader is told why.
cd "$(dirname "$0")" || exit 1
./anais
status=$?
case $status in
126 | 127) ;;
*) exit $status ;;
esac

xdg-open "$PWD/html/index.htm" >/dev/null 2>&1 &
title="Anais"
text="O menu deste disco não pôde ser iniciado: falta neste computador a biblioteca GTK 3 \
(pacote libgtk-3-0 no Debian e no Ubuntu, gtk3 no Fedora). As páginas do disco foram abertas \
no navegador de internet."
if command -v zenity >/dev/null 2>&1; then
    zenity --warning --title="$title" --text="$text"
elif command -v kdialog >/dev/null 2>&1; then
    kdialog --title "$title" --sorry "$text"
elif command -v notify-send >/dev/null 2>&1; then
    notify-send "$title" "$text"
elif command -v xmessage >/dev/null 2>&1; then
    xmessage -center "$text"
fi
exit $status
