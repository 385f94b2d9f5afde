name = Uncover left
kind = uncover
direction = left
frames = 20
