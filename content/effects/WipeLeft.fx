name = Wipe left
kind = wipe
direction = left
frames = 24
