name = Cover down
kind = cover
direction = down
frames = 20
