# Empty dependencies file for quenvoSerial.
# This may be replaced when dependencies are built.
