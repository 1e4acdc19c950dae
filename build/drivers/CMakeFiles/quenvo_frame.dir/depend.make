# Empty dependencies file for quenvo_frame.
# This may be replaced when dependencies are built.
