name = Wipe down and left
kind = wipe
direction = down-left
frames = 24
