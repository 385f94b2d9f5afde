name = Wipe up
kind = wipe
direction = up
frames = 24
