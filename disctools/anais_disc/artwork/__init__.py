"""The menu's artwork, drawn from a conference's settings file: pictures, icon, layout
and the program's messages."""
