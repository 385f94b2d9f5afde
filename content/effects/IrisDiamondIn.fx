name = Diamond iris in
kind = iris-diamond
direction = in
frames = 24
