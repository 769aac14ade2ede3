"""The disc tools: a conference's disc made from its settings file and its content folder,
with no compiler, no root and no network (Python 3.8 and later, Pillow, pycdlib)."""
