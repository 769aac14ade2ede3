#!/bin/sh
# Checks the links of a disc folder (or of the content folder it is made from): the
# pages the buttons open (the settings file's sections; by default the sample disc's),
# every href and src with its exact letter case, every document link (arq=) by the menu's
# own rule; web and mail links are listed, other schemes under a warning. Each problem
# names the page, the line and the link. Then warns of what keeps readers from the pages
# (check_pages.py): low text contrast, pages without a language, pictures without a
# text; warnings do not fail the check.
#   tools/check_disc.sh [conference.toml] DISC_FOLDER
set -eu
/usr/bin/python3 "$(dirname "$0")/check_links.py" "$@"
for folder; do :; done
exec /usr/bin/python3 "$(dirname "$0")/check_pages.py" "$folder"
