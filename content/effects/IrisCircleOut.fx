name = Circle iris out
kind = iris-circle
direction = out
frames = 24
