"""The disc's pages get the script that lets their document links work in any browser
(browser_links.js); the content folder's own files stay as they are."""
import os
import re
from pathlib import Path

SCRIPT = Path(__file__).resolve().with_name("browser_links.js")
PAGE_ENDINGS = (".htm", ".html")
BODY_END = re.compile(rb"</body\s*>", re.IGNORECASE)


def with_script(page, script):
    """The page's bytes (any encoding) with the script before </body>, or at the end."""
    tag = b"<script>\n" + script + b"</script>\n"
    found = None
    for found in BODY_END.finditer(page):
        pass
    at = found.start() if found else len(page)
    return page[:at] + tag + page[at:]


def add_browser_links(folder, leave=()):
    """Every page below folder with a document link gets the script, but those named in
    `leave` (relative to folder, with '/'), which load it already; returns how many."""
    script = SCRIPT.read_bytes()
    changed = 0
    for parent, _, files in os.walk(folder):
        for name in files:
            relative = os.path.relpath(os.path.join(parent, name), folder).replace(os.sep, "/")
            if not name.lower().endswith(PAGE_ENDINGS) or relative in leave:
                continue
            path = Path(parent, name)
            page = path.read_bytes()
            if b"arq=" not in page:
                continue
            # A new file: the laid-out page may be a hard link to the content's.
            partial = path.with_name(name + ".part")
            partial.write_bytes(with_script(page, script))
            partial.replace(path)
            changed += 1
    return changed
