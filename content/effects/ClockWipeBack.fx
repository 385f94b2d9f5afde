name = Clock wipe anticlockwise
kind = clock
direction = anticlockwise
frames = 24
