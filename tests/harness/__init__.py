"""What the end-to-end, Wine, portability and disc tests, the benchmarks and the preview
sheet share: processes and sandboxes, private X screens and desktops, pictures, sound,
the program under test and Wine sessions. Importable as `harness` with the repository's
tests/ folder on the path."""
