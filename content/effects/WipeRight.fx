name = Wipe right
kind = wipe
direction = right
frames = 24
