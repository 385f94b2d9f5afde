name = Wipe down and right
kind = wipe
direction = down-right
frames = 24
