#!/bin/sh
# Starts the proceedings menu from the disc's own folder, the program made for this
# computer's processor. Where there is none, or it does not start or ends in a fault
# (not runnable, GTK 3 missing, no display it can use, a crash), the disc's home page
# opens in the web browser, and the reader is told why; status 3 means the menu has done
# that itself.
cd "$(dirname "$0")" || exit 1
machine=$(uname -m)
case $machine in
x86_64 | amd64) program=anais ;;
aarch64 | arm64) program=anais-aarch64 ;;
*) program="" ;;
esac

# The reader's texts, in the disc's language: the disc maker writes these lines.
no_machine='O menu deste disco não tem programa para o processador deste computador (%s): ele funciona em PCs de 64 bits (x86_64) e em computadores ARM de 64 bits (aarch64), não nos de 32 bits (armv7, i386). As páginas do disco foram abertas no navegador de internet.'
no_run='O menu deste disco não pôde ser executado: esta cópia do disco perdeu a permissão de executar os programas, ou está numa unidade que não permite executá-los. Copie o disco de novo, ou execute sh autorun.sh a partir do próprio disco. As páginas do disco foram abertas no navegador de internet.'
no_gtk='O menu deste disco não pôde ser iniciado: falta neste computador a biblioteca GTK 3 (pacote libgtk-3-0 no Debian e no Ubuntu, gtk3 no Fedora). As páginas do disco foram abertas no navegador de internet.'
failed='O menu deste disco não pôde ser iniciado ou terminou por uma falha (estado %s). As páginas do disco foram abertas no navegador de internet.'

if [ -n "$program" ] && [ -e "./$program" ]; then
    "./$program"
    status=$?
    case $status in
    0 | 3) exit $status ;;
    esac
    case $status in
    126 | 127)
        # The loader lists the libraries it cannot find, without starting the program.
        if LD_TRACE_LOADED_OBJECTS=1 "./$program" 2>/dev/null | grep -q '=> not found'; then
            text=$no_gtk
        else
            text=$no_run
        fi ;;
    *) text=$(printf "$failed" "$status") ;;
    esac
else
    status=1
    text=$(printf "$no_machine" "$machine")
fi

echo "autorun.sh: $text" >&2
xdg-open "$PWD/html/index.htm" >/dev/null 2>&1 &
title="Anais"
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
