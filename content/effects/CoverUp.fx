name = Cover up
kind = cover
direction = up
frames = 20
