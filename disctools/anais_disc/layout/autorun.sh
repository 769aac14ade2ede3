#!/bin/sh
# Starts the proceedings menu from the disc's own folder. Where it does not start or
# ends in a fault (not runnable, a library such as GTK 3 missing, no display it can
# use, a crash), the disc's home page opens in the web browser, and the reader is told
# why; status 3 means the menu has done that itself.
cd "$(dirname "$0")" || exit 1
./anais
status=$?
case $status in
0 | 3) exit $status ;;
esac

xdg-open "$PWD/html/index.htm" >/dev/null 2>&1 &
title="Anais"
# The reader's texts, in the disc's language: the disc maker writes these two lines.
no_gtk='O menu deste disco não pôde ser iniciado: falta neste computador a biblioteca GTK 3 (pacote libgtk-3-0 no Debian e no Ubuntu, gtk3 no Fedora). As páginas do disco foram abertas no navegador de internet.'
failed='O menu deste disco não pôde ser iniciado ou terminou por uma falha (estado %s). As páginas do disco foram abertas no navegador de internet.'
case $status in
126 | 127) text=$no_gtk ;;
*) text=$(printf "$failed" "$status") ;;
esac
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
