# Empty dependencies file for quenvoUSB.
# This may be replaced when dependencies are built.
