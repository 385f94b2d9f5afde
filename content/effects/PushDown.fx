name = Push down
kind = push
direction = down
frames = 20
