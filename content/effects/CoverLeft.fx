name = Cover left
kind = cover
direction = left
frames = 20
