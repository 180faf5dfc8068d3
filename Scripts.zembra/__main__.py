"""The editor's entry script: runs the application (C++, reached through the
native module qorlapp built into the executable) until its main window
closes. Its output goes to the process's standard streams."""
import qorlapp


def main():
    qorlapp.main()


if __name__ == "__main__":
    main()
