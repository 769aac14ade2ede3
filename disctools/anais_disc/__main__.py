import sys

from .needs import require

# Before the maker's imports: a missing library is told with the command that installs it.
require("make_disc")

from .maker import main  # noqa: E402

sys.exit(main())
