name = Soft wipe right
kind = wipe
direction = right
frames = 24
soft = 48
