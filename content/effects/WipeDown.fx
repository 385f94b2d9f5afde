name = Wipe down
kind = wipe
direction = down
frames = 24
