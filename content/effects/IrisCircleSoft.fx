name = Soft circle iris
kind = iris-circle
direction = out
frames = 24
soft = 40
