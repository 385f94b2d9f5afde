name = Cover right
kind = cover
direction = right
frames = 20
