name = Push left
kind = push
direction = left
frames = 20
