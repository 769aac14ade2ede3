"""The proceedings' pages made from a paper table: the papers by session, an author index
and an offline search."""
