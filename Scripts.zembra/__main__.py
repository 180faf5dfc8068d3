"""The editor's entry script: reads the command line, then runs the
application (C++, reached through the native module qorlapp built into the
executable) until its main window closes. Its output goes to the process's
standard streams.

    qorl [FILE]          starts the editor, opening FILE as Open would
    qorl --help          prints the usage and ends (status 0)
    qorl --version       prints the version and ends (status 0)

Any other option is refused with the usage on standard error and status 2.
"""
import sys

import qorlapp

USAGE = "usage: qorl [FILE]\n       qorl --help | --version\n"

HELP = (USAGE + "\n"
        "Starts the qorl sprite animation editor. FILE, a .sprite document, is\n"
        "opened at start as the Open command would; a file that cannot be read\n"
        "leaves the editor without a document.\n"
        "\n"
        "Plugins are found, in this order, in the \"plugins\" directory of the\n"
        "working directory, in $XDG_DATA_HOME/qorl/plugins (when XDG_DATA_HOME\n"
        "is unset: ~/.local/share/qorl/plugins), and beside the program.\n"
        "\n"
        "  --help       print this text and exit\n"
        "  --version    print the version and exit\n"
        "  --           end of options: what follows is a file name\n")


def _refuse(text):
    sys.stderr.write("qorl: %s\n%s" % (text, USAGE))
    sys.stderr.flush()
    raise SystemExit(2)


def parse_arguments(arguments):
    """The document to open (or None) from the words after the program
    name; --help and --version print and end the process."""
    files = []
    options_ended = False
    for word in arguments:
        if options_ended or word == "-" or not word.startswith("-"):
            files.append(word)
        elif word == "--":
            options_ended = True
        elif word in ("--help", "-h"):
            sys.stdout.write(HELP)
            raise SystemExit(0)
        elif word == "--version":
            sys.stdout.write("qorl %s\n" % qorlapp.__version__)
            raise SystemExit(0)
        else:
            _refuse("unknown option %r" % word)
    if len(files) > 1:
        _refuse("one document at a time, not %d" % len(files))
    return files[0] if files else None


def main():
    document = parse_arguments(sys.argv[1:])
    qorlapp.main(open_file=document)


if __name__ == "__main__":
    main()
