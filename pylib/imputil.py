"""Import framework of the launcher (placeholder until the archive importer)."""
