# Empty dependencies file for zelmicspi.
# This may be replaced when dependencies are built.
