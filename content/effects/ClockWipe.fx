name = Clock wipe
kind = clock
direction = clockwise
frames = 24
