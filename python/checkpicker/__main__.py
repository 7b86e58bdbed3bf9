"""`python -m checkpicker`: the command line."""

import sys

from checkpicker._cli import main

sys.exit(main())
