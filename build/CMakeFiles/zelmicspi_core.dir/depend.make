# Empty dependencies file for zelmicspi_core.
# This may be replaced when dependencies are built.
