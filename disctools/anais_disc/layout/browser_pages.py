"""The disc's pages get the script that lets their document links work in any browser
(browser_links.js); the content folder's own files stay as they are."""
import os
import re

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "browser_links.js")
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
    with open(SCRIPT, "rb") as f:
        script = f.read()
    changed = 0
    for parent, _, files in os.walk(folder):
        for name in files:
            relative = os.path.relpath(os.path.join(parent, name), folder).replace(os.sep, "/")
            if not name.lower().endswith(PAGE_ENDINGS) or relative in leave:
                continue
            path = os.path.join(parent, name)
            with open(path, "rb") as f:
                page = f.read()
            if b"arq=" not in page:
                continue
            # A new file: the laid-out page may be a hard link to the content's.
            partial = path + ".part"
            with open(partial, "wb") as f:
                f.write(with_script(page, script))
            os.replace(partial, path)
            changed += 1
    return changed
