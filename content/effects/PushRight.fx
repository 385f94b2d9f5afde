name = Push right
kind = push
direction = right
frames = 20
