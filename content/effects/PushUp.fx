name = Push up
kind = push
direction = up
frames = 20
