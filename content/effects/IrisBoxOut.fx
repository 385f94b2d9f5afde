name = Box iris out
kind = iris-box
direction = out
frames = 24
