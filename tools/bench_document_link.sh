#!/usr/bin/env bash
# Time from a click on a document link to the word processor's start being requested,
# with LibreOffice at its Debian place: the program on the sample disc in a private X
# desktop of the test harness, the Mesa 01 link of livros.htm clicked CLICKS times
# through XTest, each start seen as the first process whose arguments name the document
# (polled from /proc). Nothing is cached between clicks, so each click searches the
# launcher's first place, which holds soffice. Then the same where no place holds the
# word processor (hidden in a private mount namespace; as root only): each click
# searches every place to the end and hands the document to the desktop's application
# for its type, a stand-in. Prints the figures; asserts nothing.
#
#   tools/bench_document_link.sh
#
# BUILD: the build folder (default build-bench-doclink); CLICKS: clicks (default 15).
set -euo pipefail

SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$SOURCE/build-bench-doclink}
CLICKS=${CLICKS:-15}

"$SOURCE/tools/install_packages.sh" build run test
if [[ ! -x /usr/lib/libreoffice/program/soffice ]]; then
  echo "bench_document_link.sh: no soffice in /usr/lib/libreoffice/program/" >&2
  exit 1
fi

cmake -S "$SOURCE" -B "$BUILD" -DANAIS_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target anais disc_folder >/dev/null

echo "Load before: $(cut -d' ' -f1-3 /proc/loadavg)  ($(nproc) CPUs)"
echo "== the word processor in the first place"
ANAIS_DISC=$BUILD/disc PYTHONPATH=$SOURCE/tests:$SOURCE/disctools python3 "$SOURCE/tools/bench/doclink_watch.py" "$CLICKS"
if [[ $(id -u) -eq 0 ]]; then
  echo "== no word processor in the places: the desktop's application"
  ANAIS_DISC=$BUILD/disc PYTHONPATH=$SOURCE/tests:$SOURCE/disctools python3 "$SOURCE/tools/bench/doclink_watch.py" --fallback "$CLICKS"
else
  echo "(the fallback to the desktop's application is timed as root only)"
fi
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)"
