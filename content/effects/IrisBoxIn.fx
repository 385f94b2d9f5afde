name = Box iris in
kind = iris-box
direction = in
frames = 24
