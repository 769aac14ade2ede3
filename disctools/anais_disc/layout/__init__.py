"""The disc maker that needs only Python: the image's name rules, the disc's root as a
reader sees it, and the image itself (pycdlib)."""
