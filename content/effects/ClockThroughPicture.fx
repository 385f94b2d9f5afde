name = Clock wipe through a picture
kind = clock
direction = clockwise
frames = 30
through = aux
