name = Wipe up and left
kind = wipe
direction = up-left
frames = 24
