name = Circle iris in
kind = iris-circle
direction = in
frames = 24
