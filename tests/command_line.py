"""Running the `checkpicker` command inside the test process."""

from checkpicker._cli import main


def run(capsys, *argv):
    """(exit status, standard output, standard error) of the command with these arguments."""
    try:
        status = main(list(argv))
    except SystemExit as exit_:
        status = exit_.code
    captured = capsys.readouterr()
    return status, captured.out, captured.err
