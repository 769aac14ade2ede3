"""The preview sheet: the real program on a silent desktop, each section shown."""
