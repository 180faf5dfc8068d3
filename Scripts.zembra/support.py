"""Bootstrap script: run by the launcher in the "__main__" namespace before
the entry script, with `imputil` and `get_code` bound there and sys.path the
one-item list of the launcher's directory."""

# Native extension modules shipped beside the executable: dotted name ->
# (file name, (suffix, mode, kind)).
_extensions_mapping = {}  # rows written by the packer
