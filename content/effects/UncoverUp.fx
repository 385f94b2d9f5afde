name = Uncover up
kind = uncover
direction = up
frames = 20
