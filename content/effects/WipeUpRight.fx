name = Wipe up and right
kind = wipe
direction = up-right
frames = 24
