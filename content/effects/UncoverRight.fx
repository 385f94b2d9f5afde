name = Uncover right
kind = uncover
direction = right
frames = 20
