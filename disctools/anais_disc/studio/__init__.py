"""The disc studio: the conference's disc made in a page of the organiser's own browser,
served on 127.0.0.1 to that browser alone."""
