file(REMOVE_RECURSE
  "libquenvo_frame.a"
)
