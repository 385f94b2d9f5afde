name = Diamond iris out
kind = iris-diamond
direction = out
frames = 24
