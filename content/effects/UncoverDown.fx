name = Uncover down
kind = uncover
direction = down
frames = 20
